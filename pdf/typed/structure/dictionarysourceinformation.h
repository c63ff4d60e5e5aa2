#pragma once
// The source of a web-capture content set: its URL (a string or a URL alias), when it was
// captured and when it expires, how it was submitted, and the command that captured it.
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionaryurlalias.h"
#include "pdf/typed/structure/dictionarywebcapturecommand.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_SourceInformation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_SourceInformation, DictionaryBase)
 public:
  // AU: the URL as a string or as an alias; at most one is set.
  SwapablePtr<String> AU_String;
  SwapablePtr<Dictionary_URL_Alias> AU_Alias;
  SwapablePtr<Date> TS;    // time stamp
  SwapablePtr<Date> E;     // expiration
  SwapablePtr<Integer> S;  // submission type
  SwapablePtr<Dictionary_WebCapture_Command> C;
};

}  // namespace Velmora::Mosk::Sarn
