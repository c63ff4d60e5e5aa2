#pragma once
// The Mac entry of an embedded file's parameters: file type, creator and resource fork.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MacOS_FileInformation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MacOS_FileInformation, DictionaryBase)
 public:
  SwapablePtr<Integer> Subtype;
  SwapablePtr<Integer> Creator;
  SwapablePtr<Stream> ResFork;
};

}  // namespace Velmora::Mosk::Sarn
