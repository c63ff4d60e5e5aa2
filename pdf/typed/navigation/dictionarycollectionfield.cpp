/*
 * Ties six keys of a schema column to members of the same names, with no fixed value among them.
 */
#include "pdf/typed/navigation/dictionarycollectionfield.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CollectionField,
                  Key<&Self::Type>("Type"),
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::N>("N"),
                  Key<&Self::O>("O"),
                  Key<&Self::V>("V"),
                  Key<&Self::E>("E"))

}  // namespace Velmora::Mosk::Sarn
