/*
 * Ties five keys of a collection to members, of which the schema and the sort are typed
 * dictionaries themselves.
 */
#include "pdf/typed/navigation/dictionarycollection.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Collection,
                  Key<&Self::Type>("Type"),
                  Key<&Self::Schema>("Schema"),
                  Key<&Self::D>("D"),
                  Key<&Self::View>("View"),
                  Key<&Self::Sort>("Sort"))

}  // namespace Velmora::Mosk::Sarn
