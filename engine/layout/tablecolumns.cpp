// Table column clustering: each table's left edges, centres and right edges are clustered into
// column lines as coarsely as they can be while no two of its tokens fall into one cell; the
// tolerance starts at the table's whole spread per cell and is made finer step by step.
#include "engine/layout/tablecolumns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// What the cell test needs of one table token: where it is looked up among the column lines
// (number tokens among the lines that carry a number) and its row's index.
struct CellProbe {
  std::int32_t centre;
  std::int32_t mode;
  std::int32_t row;
};

bool IsTableToken(const Token& t) { return t.kind == Token::kText && t.isSelected && !t.isParagraphLine; }

CellProbe ProbeOf(const Token& t, LineSorter* rows) {
  return {LayoutCoordinate((double(t.textRight) + t.left) * 0.5), t.isNumber ? 1 : 0,
          rows ? rows->GetClosestLineIndex(LayoutCoordinate(t.baseline), 0) : -1};
}

// A set of (row, column) pairs in place of one bit set per row: the same answer, with memory
// that follows the table's tokens rather than the page's rows times the table's columns.
bool CellConflict(LineSorter& columnLines, const std::vector<CellProbe>& probes) {
  std::unordered_set<std::uint64_t> taken;
  taken.reserve(probes.size());
  for (const CellProbe& probe : probes) {
    const std::int32_t column = columnLines.GetClosestLineIndex(probe.centre, probe.mode);
    const std::uint64_t cell =
        std::uint64_t{static_cast<std::uint32_t>(probe.row)} << 32 | static_cast<std::uint32_t>(column);
    if (!taken.insert(cell).second) return true;
  }
  return false;
}

std::int32_t SpreadTolerance(std::int64_t spread, double factor, std::int32_t cells) {
  const double scaled = std::trunc(static_cast<double>(spread) / factor);
  const auto whole = static_cast<std::int64_t>(std::min(scaled, 9.0e18));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      whole / cells, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Spread(const LineSorter& sorter) {
  return std::llabs(std::int64_t{sorter.maxInserted} - sorter.minInserted);
}

}  // namespace

bool Tokenizer::HasCellConflict(LineSorter& columnLines, std::int32_t tableIndex) {
  std::vector<CellProbe> probes;
  for (const Token* t = firstToken; t; t = t->next) {
    if (IsTableToken(*t) && t->blockIndex == tableIndex) probes.push_back(ProbeOf(*t, rows.get()));
  }
  return CellConflict(columnLines, probes);
}

void Tokenizer::ClusterTablesToMaximumWithoutConflicts(bool isSpreadsheetMode) {
  std::size_t tables = 0;
  while (tables < tableColumns.size() && tableColumns[tables]) ++tables;
  if (tables == 0) return;
  // The largest row of each block and the probes of each table, found in one walk each: a page
  // may hold thousands of tables.
  std::unordered_map<std::int32_t, std::int32_t> cellsOf;
  if (rows) {
    for (const Line& row : *rows->lines) {
      auto [at, fresh] = cellsOf.emplace(row.blockIndex, row.count);
      if (!fresh) at->second = std::max(at->second, row.count);
    }
  }
  std::vector<std::vector<CellProbe>> probes(tables);
  for (const Token* t = firstToken; t; t = t->next) {
    if (IsTableToken(*t) && t->blockIndex >= 0 && static_cast<std::size_t>(t->blockIndex) < tables) {
      probes[static_cast<std::size_t>(t->blockIndex)].push_back(ProbeOf(*t, rows.get()));
    }
  }
  for (std::size_t i = 0; i < tables; ++i) {
    TableColumns& set = *tableColumns[i];
    const auto found = cellsOf.find(static_cast<std::int32_t>(i));
    const std::int32_t cells = found == cellsOf.end() ? 0 : found->second;
    double factor = 1.0;
    std::int32_t attempts = 0;
    std::unique_ptr<LineSorter> columns;
    while (true) {
      ++attempts;
      columns = std::make_unique<LineSorter>(isSpreadsheetMode);
      LineSorter centres(isSpreadsheetMode), rights(isSpreadsheetMode);
      columns->Merge(set.left.get());
      centres.Merge(set.centre.get());
      rights.Merge(set.right.get());
      if (cells != 0) {
        columns->MergeCloseLines(SpreadTolerance(Spread(*columns), factor, cells));
        centres.MergeCloseLines(SpreadTolerance(Spread(centres), factor, cells));
        rights.MergeCloseLines(SpreadTolerance(Spread(rights), factor, cells));
        columns->Merge(&centres);
        columns->Merge(&rights);
        columns->MergeCloseLines(SpreadTolerance(Spread(*columns), factor, cells));
      }
      if (!CellConflict(*columns, probes[i]) || factor > 19.99) break;
      factor += 0.2;
    }
    set.left = std::move(columns);
    set.clusterAttempts = attempts;
    set.clusterFactor = factor;
  }
}

}  // namespace Velmora::Tolk
