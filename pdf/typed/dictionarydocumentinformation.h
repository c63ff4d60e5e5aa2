#pragma once
// The document information dictionary (the trailer's /Info, an article thread's /I): six
// descriptive texts, the creation and modification dates and the trapping state. Every key
// is read leniently: a value of the wrong kind leaves its member at its default, and an
// empty text counts as absent. There is no /Type.
#include <cstdint>

#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_DocumentInformation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_DocumentInformation, DictionaryBase)
 public:
  enum TrappedState : std::int32_t { kTrapped = 0, kNotTrapped = 1, kTrappedUnknown = 2 };

  // Held by value: never shared, never loaded lazily.
  TextString Title;
  TextString Author;
  TextString Subject;
  TextString Keywords;
  TextString Creator;
  TextString Producer;
  SwapablePtr<Date> CreationDate;
  SwapablePtr<Date> ModDate;
  // /True, /False; any other value (and /Unknown) is unknown and not written.
  std::int32_t Trapped = kTrappedUnknown;
};

}  // namespace Velmora::Mosk::Sarn
