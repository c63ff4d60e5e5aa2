#pragma once
// The web-capture information of a document (the catalog's SpiderInfo): the version of the
// web-capture data and the commands that retrieved its content. Nothing here fetches or
// sends anything: URLs, request headers and posted data are only carried.
#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/number.h"
#include "pdf/typed/structure/dictionarywebcapturecommand.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_WebCapture_Information : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_WebCapture_Information, DictionaryBase)
 public:
  SwapablePtr<Number> V;
  SwapablePtr<Array<SwapablePtr<Dictionary_WebCapture_Command>>> C;
};

}  // namespace Velmora::Mosk::Sarn
