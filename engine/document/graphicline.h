#pragma once
// The straight line segments page input finds on a page and the ruled tables built from them.
// Plain records, copied by value; page coordinates in points.
#include <cstdint>
#include <vector>

namespace Velmora::Tolk {

struct GraphicLine {
  // For a horizontal line the x of its two ends and its y; for a vertical one the y of its
  // ends and its x. Normally start <= end, but readers that need it take the smaller.
  double start = 0;
  double end = 0;
  double position = 0;
  // Carried along with the line; nothing here reads it.
  double reserved = -1.0;
  // In a page's lists the drawing operator the line came from; in a table's lists the line's
  // index in the page's list, or minus the index of the horizontal line a made-up vertical
  // line stands for (always negative then).
  std::int32_t index = -1;
  std::uint32_t colour = 0;
};

struct GraphicLineTable {
  // Readers skip a table that is not active.
  bool active = true;
  // Carried along; the table grid does not change it.
  bool secondFlag = true;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::int32_t lastHorLine = 0;
  std::int32_t lastVertLine = 0;
  // Top border first, bottom last; the lines of one row boundary by start.
  std::vector<GraphicLine> horLines;
  // Left border first, right last; the lines of one column boundary by start.
  std::vector<GraphicLine> vertLines;
  // Rounded y of each row boundary (rows + 1) and x of each column boundary (columns + 1).
  std::vector<std::int32_t> rowBounds;
  std::vector<std::int32_t> colBounds;
  // Per line, the index in rowBounds or colBounds of the boundary it lies on.
  std::vector<std::int32_t> rowOfHorLine;
  std::vector<std::int32_t> colOfVertLine;
};

}  // namespace Velmora::Tolk
