/*
 * Maps a group's keys to members; /Intent appears twice, as one name and as an array.
 */
#include "pdf/typed/structure/dictionaryocgroup.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OC_Group, Key<&Self::Type>("Type"), Key<&Self::Name>("Name"),
                  Key<&Self::Intent_Name>("Intent", kCheck), Key<&Self::Intent_Array>("Intent", kCheck),
                  Key<&Self::Usage>("Usage"))

}  // namespace Velmora::Mosk::Sarn
