#pragma once
// A coarse map of a page, one cell per page unit, on which every upright glyph marks the cells
// along its baseline. Closed with MarkColumnGaps, it shows the vertical channels of empty cells
// between text columns, so the token builder can end a token at a column gap.
#include <cstdint>
#include <vector>

namespace Velmora::Tolk {

class OccupancyGrid {
 public:
  enum Cell : std::int32_t { kEmpty = 0, kGlyph = 1, kGap = 2, kBlankRow = 3, kSpace = 4 };

  // A page of `height` × `width` page units, truncated. A page of more than
  // Limits::kMaxGridCells cells (or a negative size) gets no cells: nothing is marked on it and
  // it shows no gap.
  OccupancyGrid(std::int32_t height, std::int32_t width);

  // Marks rows firstRow to lastRow + 1 and columns left to right + 1: with kSpace for a space,
  // else kGlyph. A glyph reaching outside the page is not marked.
  void MarkCells(std::uint16_t code, std::int32_t lastRow, std::int32_t left, std::int32_t firstRow,
                 std::int32_t right);
  // Turns the long vertical channels of empty cells that cross more than `minBands` blank bands
  // into gap cells.
  void MarkColumnGaps(std::int32_t minBands);
  // True when a gap cell lies within five units left of (x, y + 1) before any glyph or blank row.
  bool IsGapOnLeft(std::int32_t x, std::int32_t y) const;

  bool HasCells() const { return !cells.empty(); }
  // The cell's value; 0 outside the grid.
  std::int32_t GetCell(std::int32_t x, std::int32_t y) const;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t minX = 0;
  std::int32_t maxX = 0;
  std::int32_t minY = 0;
  std::int32_t maxY = 0;
  // Cells per column: the cells are stored column by column, as the gap passes walk them.
  std::int32_t stride = 0;
  // One byte a cell, a Cell value.
  std::vector<std::uint8_t> cells;

 private:
  std::uint8_t& At(std::int32_t x, std::int32_t y) {
    return cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(stride) +
                 static_cast<std::size_t>(y)];
  }
};

}  // namespace Velmora::Tolk
