#pragma once
// One output intent: the output condition a document is prepared for, with the ICC
// profile of its device. Neither /Type nor /S is tested; both are written only as read.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_PDF_X_OutputIntent : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_PDF_X_OutputIntent, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S;  // GTS_PDFX, GTS_PDFA1 ...
  SwapablePtr<String> OutputCondition;
  SwapablePtr<String> OutputConditionIdentifier;
  SwapablePtr<String> RegistryName;
  SwapablePtr<TextString> Info;
  // The profile as a plain stream: its data and every entry of its dictionary.
  SwapablePtr<Stream> DestOutputProfile;
};

}  // namespace Velmora::Mosk::Sarn
