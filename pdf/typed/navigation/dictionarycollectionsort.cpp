/*
 * S and A may each hold a single value or an array, so each key is listed twice, once per member
 * type.
 */
#include "pdf/typed/navigation/dictionarycollectionsort.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CollectionSort,
                  Key<&Self::Type>("Type"),
                  Key<&Self::S_Name>("S", kCheck),
                  Key<&Self::S_Array>("S", kCheck),
                  Key<&Self::A_Boolean>("A", kCheck),
                  Key<&Self::A_Array>("A", kCheck))

}  // namespace Velmora::Mosk::Sarn
