#pragma once
// The vector shapes page input records on a page: straight segments and filled polygons for
// the writers, and the opaque fills that hide text drawn before them. Plain records, copied by
// value.
#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/writers/bufferptr.h"

namespace Velmora::Tolk {

// One record of a page's shape list. A segment is one record of kind 0; a polygon is a header
// of kind 1 followed, in creation order, by its vertex records (kind 2, the last kind 3), all
// with the same order. Colours are 0x00BBGGRR.
struct Shape {
  enum Kind : std::int32_t { kSegment = 0, kPolygon = 1, kVertex = 2, kLastVertex = 3 };

  // Segment: its two ends in path order. Polygon header: its extent (x0 <= x1, y0 <= y1).
  // Vertex: x0 and y0 the vertex, x1 and y1 0. Twips, except in a page's z-order masks,
  // which keep the extent of the fill in page units.
  std::int32_t x0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y0 = 0;
  std::int32_t y1 = 0;
  // Stroke width in EMU.
  std::int32_t width = 0;
  std::int32_t kind = kSegment;
  // The colour; for a polygon header the number of vertex records that follow it.
  std::uint32_t colour = 0;
  // The drawing order of the painting operator.
  std::int32_t order = 0;

  bool operator==(const Shape&) const = default;
};

// The outline of a z-order mask: the points of the fill in page units, under the mask's order.
struct ZOrderOutline {
  std::int32_t order = 0;
  std::vector<Point> points;
};

// A part of a page that goes into the background picture as a picture of its own: page units,
// the drawing order of what made it, and, for the regions of recognised pages, the encoded
// picture with its kind.
struct BackgroundRegion {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t order = 0;
  BufferPtr picture;
  std::uint8_t flag1 = 0;
  std::uint8_t flag2 = 0;
  // 0 painted paths, 1 a picture zone of a recognised page.
  std::int32_t kind = 0;
};

// A painting operator whose lines are neither painted nor converted: the vertical line at x,
// the horizontal line at y (page units), or, with both negative, everything it paints.
struct LineSuppression {
  std::int32_t operatorIndex = -1;
  std::int32_t x = -1;
  std::int32_t y = -1;
};

}  // namespace Velmora::Tolk
