#pragma once
// A URL alias: the URL a source was asked for (U) and the chain of URLs it was redirected
// through (C, kept as read and written back unchanged). Its loader reads a referenced
// object first and binds it only when it is a dictionary.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_URL_Alias : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_URL_Alias, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<String> U;
};

}  // namespace Velmora::Mosk::Sarn
