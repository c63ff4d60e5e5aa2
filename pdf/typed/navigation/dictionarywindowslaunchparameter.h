#pragma once
// The Win entry of a launch action: the application or document to start, its default
// directory, the operation and its parameters. The values are only carried from reading to
// saving; nothing here starts or opens anything.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_WindowsLaunchParameter : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_WindowsLaunchParameter, DictionaryBase)
 public:
  // Every member empty; the caller making a new launch action sets them.
  Dictionary_WindowsLaunchParameter() = default;

  SwapablePtr<ByteString> F;
  SwapablePtr<ByteString> D;
  SwapablePtr<String> O;
  SwapablePtr<ByteString> P;
};

}  // namespace Velmora::Mosk::Sarn
