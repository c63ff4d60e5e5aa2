#pragma once
// The reference dictionary of a reference XObject: the file, the page in it (by number or
// by label) and the file's identifiers.
#include "pdf/typed/array.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Reference : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Reference, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Filespec> F;
  // Page is read into both: a number fills PageNumber, a string PageLabel.
  SwapablePtr<Integer> PageNumber;
  SwapablePtr<TextString> PageLabel;
  SwapablePtr<Array<SwapablePtr<ByteString>>> ID;
};

}  // namespace Velmora::Mosk::Sarn
