#pragma once
// A 3D reference dictionary: the dictionary form of an annotation's /3DD, naming the 3D
// stream. Its loader binds a reference only when it leads to a dictionary, so a /3DD that
// is the stream itself never gives one.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_Reference : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_Reference, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Name> Type;
  SwapablePtr<Stream> ThreeDD;
};

}  // namespace Velmora::Mosk::Sarn
