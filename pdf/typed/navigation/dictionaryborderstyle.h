#pragma once
// The border style (/BS) of an annotation or widget: width in points, style and dash
// pattern. The annotation layer reads and sets the members directly, and makes a new one
// (width 1, solid) for an annotation that has none.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_BorderStyle : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_BorderStyle, DictionaryBase)
 public:
  enum Style : std::uint8_t { kSolid = 0, kDashed, kBeveled, kInset, kUnderline };

  Dictionary_BorderStyle() = default;

  double W = 1.0;
  // A Style; another number stops SaveSerialize with ERR_INCONSISTENCY.
  std::uint8_t S = kSolid;
  // The dash array, written whatever the style.
  List<double> D;
};

}  // namespace Velmora::Mosk::Sarn
