#pragma once
// A page's /SeparationInfo: the pages that together make the colour separations of one
// page, and the colorant of this one (a name or a string; at most one is set).
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Separation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Separation, DictionaryBase)
 public:
  SwapablePtr<Array<SwapablePtr<Dictionary_Page>>> Pages;
  SwapablePtr<Name> DeviceColorant_Name;
  SwapablePtr<String> DeviceColorant_String;
  SwapablePtr<Sarn::ColorSpace> ColorSpace;
};

}  // namespace Velmora::Mosk::Sarn
