#pragma once
// A web-capture command: the URL a capture started from, how deep and with which flags it
// followed links, the data it posted (a string or a stream), its content type and request
// headers, and its settings. All of it is only carried, never fetched or sent.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionarywebcapturecommandsettings.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_WebCapture_Command : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_WebCapture_Command, DictionaryBase)
 public:
  SwapablePtr<String> URL;
  SwapablePtr<Integer> L;  // levels
  SwapablePtr<Integer> F;  // flags
  // P: the posted data as a string or as a stream; at most one is set.
  SwapablePtr<String> P_String;
  SwapablePtr<Stream> P_Stream;
  SwapablePtr<String> CT;  // content type
  SwapablePtr<String> H;   // request headers
  SwapablePtr<Dictionary_WebCapture_CommandSettings> S;
};

}  // namespace Velmora::Mosk::Sarn
