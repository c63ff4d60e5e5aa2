#pragma once
// One application's data in a page-piece dictionary: when it was last changed, and its
// private data, kept unparsed whatever its kind.
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_ApplicationData : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_ApplicationData, DictionaryBase)
 public:
  SwapablePtr<Date> LastModified;
  SwapablePtr<Stub> Private;
};

}  // namespace Velmora::Mosk::Sarn
