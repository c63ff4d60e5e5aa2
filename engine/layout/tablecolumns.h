#pragma once
// The column lines of one table of a page: the left edges, centres and right edges of the
// table's tokens, each in a sorter of its own, until the clustering of the page structure
// replaces the left-edge sorter by the table's column lines.
#include <cstdint>
#include <memory>

#include "engine/layout/linesorter.h"

namespace Velmora::Tolk {

struct TableColumns {
  explicit TableColumns(bool isSpreadsheetMode)
      : left(std::make_unique<LineSorter>(isSpreadsheetMode)),
        centre(std::make_unique<LineSorter>(isSpreadsheetMode)),
        right(std::make_unique<LineSorter>(isSpreadsheetMode)) {}

  // After clustering: the table's column lines.
  std::unique_ptr<LineSorter> left;
  std::unique_ptr<LineSorter> centre;
  std::unique_ptr<LineSorter> right;
  // What the clustering took: its candidates and the factor of the one it kept (0 before).
  std::int32_t clusterAttempts = 0;
  double clusterFactor = 0;
};

}  // namespace Velmora::Tolk
