#pragma once
// The group attributes of a form or a page. The only group kind is the transparency
// group, with its blending colour space and its isolated and knockout flags.
#include <cstdint>

#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_GroupAttributes : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_GroupAttributes, DictionaryBase)
 public:
  static constexpr std::int32_t kNone = 0;
  static constexpr std::int32_t kTransparency = 1;

  // From S, which is required and must be Transparency; S, CS, I and K are written only
  // for a transparency group.
  std::int32_t GroupKind = kNone;
  SwapablePtr<ColorSpace> CS;
  SwapablePtr<Boolean> I;
  SwapablePtr<Boolean> K;
};

}  // namespace Velmora::Mosk::Sarn
