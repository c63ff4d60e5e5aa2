#pragma once
// A slideshow: an alternate presentation of the document (a value of the name dictionary's
// AlternatePresentations tree). Its Resources name tree is kept as read and written back
// unchanged.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Slideshow : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Slideshow, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
  SwapablePtr<ByteString> StartResource;  // the name of the first resource shown
};

}  // namespace Velmora::Mosk::Sarn
