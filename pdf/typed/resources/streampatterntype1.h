#pragma once
// A tiling pattern (PatternType 1): a stream whose data is the content stream of one
// pattern cell, with the cell's bounding box, the steps between cells, the cell's
// resources and the matrix into the default space of the pattern's parent. Every key but
// Matrix is required; PaintType and TilingType must be in their ranges.
//
// Its loader resolves a reference at once and binds it only to a stream whose Type is
// absent or Pattern (PatternType is checked when the pattern is built). The resource
// dictionary offers each Pattern entry to this loader first: what is a stream is a tiling
// pattern.
#include <array>
#include <cstdint>

#include "pdf/geometry/matrix.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Stream_Pattern_Type1 : public StreamBase {
  SARN_TYPED_CLASS(Stream_Pattern_Type1, StreamBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  static constexpr std::int32_t kColoured = 0;    // PaintType 1
  static constexpr std::int32_t kUncoloured = 1;  // PaintType 2

  std::int32_t PaintCode = kColoured;
  std::int32_t TilingCode = 0;  // TilingType minus 1
  // As stored: not normalised.
  std::array<double, 4> BBox{0, 0, 0, 0};
  double XStep = 0;
  double YStep = 0;
  SwapablePtr<Dictionary_Resource> Resources;
  // Written only when it is not exactly the identity.
  Mosk::Matrix Matrix;
};

}  // namespace Velmora::Mosk::Sarn
