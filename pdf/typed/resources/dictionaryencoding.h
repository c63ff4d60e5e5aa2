#pragma once
// A font's encoding dictionary: a base encoding and the differences laid over it. The
// names are carried, not checked; the font layer interprets them.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/arrayfontencodingdifferences.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Encoding : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Encoding, DictionaryBase)
 public:
  // A reference is always fetched first and bound only when it names a dictionary.
  static constexpr bool kAlwaysCheck = true;

  Dictionary_Encoding() = default;

  SwapablePtr<Name> Type;  // written as read, not forced to Encoding
  SwapablePtr<Name> BaseEncoding;
  SwapablePtr<Array_Font_Encoding_Differences> Differences;
};

}  // namespace Velmora::Mosk::Sarn
