#pragma once
// The Style dictionary of a CID font's descriptor: its Panose classification, carried as
// a string of any length.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_FontDescriptor_CIDFonts_Style : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_FontDescriptor_CIDFonts_Style, DictionaryBase)
 public:
  SwapablePtr<String> Panose;
};

}  // namespace Velmora::Mosk::Sarn
