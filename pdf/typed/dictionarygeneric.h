#pragma once
// A typed dictionary that models no key: every entry is carried over as it was read, in
// its order. It stands for dictionaries the library reads without a class of their own.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Generic : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Generic, DictionaryBase)
 public:
  Dictionary_Generic() = default;
};

}  // namespace Velmora::Mosk::Sarn
