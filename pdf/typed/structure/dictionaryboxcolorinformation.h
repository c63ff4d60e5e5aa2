#pragma once
// A page's /BoxColorInfo: how a viewer draws each boundary box, one style per box, always
// written in the order CropBox, BleedBox, TrimBox, ArtBox.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/structure/dictionaryboxstyle.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_BoxColorInformation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_BoxColorInformation, DictionaryBase)
 public:
  SwapablePtr<Dictionary_BoxStyle> CropBox;
  SwapablePtr<Dictionary_BoxStyle> BleedBox;
  SwapablePtr<Dictionary_BoxStyle> TrimBox;
  SwapablePtr<Dictionary_BoxStyle> ArtBox;
};

}  // namespace Velmora::Mosk::Sarn
