/*
 * Maps the separation keys; /DeviceColorant has a row for a name and one for a string, both with
 * kCheck.
 */
#include "pdf/typed/structure/dictionaryseparation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Separation, Key<&Self::Pages>("Pages"),
                  Key<&Self::DeviceColorant_Name>("DeviceColorant", kCheck),
                  Key<&Self::DeviceColorant_String>("DeviceColorant", kCheck), Key<&Self::ColorSpace>("ColorSpace"))

}  // namespace Velmora::Mosk::Sarn
