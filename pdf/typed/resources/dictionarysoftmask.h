#pragma once
// A soft-mask dictionary (Type Mask) of a graphics state: the mask is taken from the alpha
// or the luminosity of a transparency group, over a backdrop colour and through a
// transfer function. Its loaders always test the target: a dictionary whose Type is absent
// or Mask.
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_SoftMask : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_SoftMask, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  static constexpr std::int32_t kAlpha = 0;
  static constexpr std::int32_t kLuminosity = 1;

  // S: required, Alpha or Luminosity. Another value is written without S.
  std::int32_t MaskKind = kAlpha;
  // G: required; a value that is no form leaves it empty (and is kept as read).
  SwapablePtr<Stream_XObject_Form> Group;
  SwapablePtr<Array<SwapablePtr<Number>>> BackdropColor;  // BC
  // TR is read into both: a function, or a name (Identity or any other, kept as stored).
  // When both are set the name is written.
  SwapablePtr<Function> TransferFunction;
  SwapablePtr<Sarn::Name> TransferName;
};

}  // namespace Velmora::Mosk::Sarn
