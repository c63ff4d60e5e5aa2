#pragma once
// The RF dictionary of a filespec dictionary: for each file name, the related files as an
// array of names and embedded file streams. The alternation of name and stream is not
// enforced; every element is one entry of either kind (or neither, written back as null).
#include "pdf/typed/array2.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/streamfile.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_RelatedFiles : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_RelatedFiles, DictionaryBase)
 public:
  using Files = Array2<SwapablePtr<String>, SwapablePtr<Stream_File>>;

  SwapablePtr<Files> F;
  SwapablePtr<Files> UF;
  SwapablePtr<Files> DOS;
  SwapablePtr<Files> Mac;
  SwapablePtr<Files> Unix;
};

}  // namespace Velmora::Mosk::Sarn
