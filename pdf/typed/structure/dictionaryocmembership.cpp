/*
 * Maps the membership keys; the two /OCGs rows separate a lone group from an array.
 */
#include "pdf/typed/structure/dictionaryocmembership.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OC_Membership, Key<&Self::Type>("Type"), Key<&Self::OCGs_Group>("OCGs", kCheck),
                  Key<&Self::OCGs_Array>("OCGs", kCheck), Key<&Self::P>("P"), Key<&Self::VE>("VE"))

}  // namespace Velmora::Mosk::Sarn
