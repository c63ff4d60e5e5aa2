#include "engine/layout/occupancygrid.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/limits.h"

namespace Velmora::Tolk {

OccupancyGrid::OccupancyGrid(std::int32_t height_, std::int32_t width_)
    : width(width_), height(height_), minX(width_), maxX(0), minY(height_), maxY(0) {
  if (width < 0 || height < 0) return;
  // Five spare cells each way keep the marks one or two cells past the last column or row
  // inside the array.
  const std::int64_t count = (std::int64_t{width} + 5) * (std::int64_t{height} + 5);
  if (count > Limits::kMaxGridCells) return;
  stride = height + 5;
  cells.assign(static_cast<std::size_t>(count), kEmpty);
}

std::int32_t OccupancyGrid::GetCell(std::int32_t x, std::int32_t y) const {
  if (cells.empty() || x < 0 || y < 0 || x >= width + 5 || y >= stride) return 0;
  return cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(y)];
}

void OccupancyGrid::MarkCells(std::uint16_t code, std::int32_t lastRow, std::int32_t left,
                              std::int32_t firstRow, std::int32_t right) {
  if (cells.empty()) return;
  if (left < 0 || left > width || firstRow < 0 || firstRow > height || right < 0 || right > width ||
      lastRow < 0 || lastRow > height)
    return;
  minX = std::min(minX, left);
  maxX = std::max(maxX, right + 1);
  minY = std::min(minY, firstRow);
  maxY = std::max(maxY, lastRow + 1);
  const auto value = static_cast<std::uint8_t>(code == u' ' ? kSpace : kGlyph);
  for (std::int32_t x = left; x <= right + 1; ++x)
    for (std::int32_t y = firstRow; y <= lastRow + 1; ++y) At(x, y) = value;
}

void OccupancyGrid::MarkColumnGaps(std::int32_t minBands) {
  if (cells.empty() || minX > maxX || minY > maxY) return;

  // Rows without a glyph cell are blank bands; space cells do not count as glyphs here. The
  // cells are stored column by column, so every pass walks down the columns.
  std::vector<std::uint8_t> rowHasGlyph(static_cast<std::size_t>(maxY - minY + 1), 0);
  for (std::int32_t x = minX; x <= maxX; ++x)
    for (std::int32_t y = minY; y <= maxY; ++y)
      if (At(x, y) == kGlyph) rowHasGlyph[static_cast<std::size_t>(y - minY)] = 1;
  for (std::int32_t x = minX; x <= maxX; ++x)
    for (std::int32_t y = minY; y <= maxY; ++y)
      if (!rowHasGlyph[static_cast<std::size_t>(y - minY)]) At(x, y) = kBlankRow;

  // Runs of space cells that reach across several blank bands are channels between columns
  // too: they are emptied, so the gap walk below can see through them.
  {
    bool inBand = false;
    std::int32_t bands = 0;
    for (std::int32_t x = minX; x <= maxX; ++x) {
      bool open = false;
      std::int32_t start = 0;
      for (std::int32_t y = minY; y <= maxY; ++y) {
        const std::int32_t cell = At(x, y);
        if (!open) {
          if (cell == kSpace) {
            open = true;
            start = y;
            bands = 0;
          }
        } else if (cell == kBlankRow && !inBand) {
          ++bands;
          inBand = true;
        }
        if (open && (cell == kGlyph || cell == kEmpty || y == maxY)) {
          if (y - start > height / 2 && bands > minBands) {
            for (std::int32_t r = start; r <= y; ++r) {
              std::uint8_t& c = At(x, r);
              if (c != kBlankRow && c != kGlyph) c = kEmpty;
            }
          }
          bands = 0;
          open = false;
        }
        if (cell != kBlankRow) inBand = false;
      }
    }
  }

  for (std::int32_t x = minX; x <= maxX; ++x)
    for (std::int32_t y = minY; y <= maxY; ++y)
      if (At(x, y) == kSpace) At(x, y) = kGlyph;

  // Vertical runs of empty cells that are long and cross more than `minBands` blank bands
  // become gaps; a tall blank band (more than a 25th of the page) ends a run.
  {
    bool inBand = false;
    std::int32_t bands = 0;
    std::int32_t bandRows = 0;
    const double minLength = height / 2.5;
    for (std::int32_t x = minX; x <= maxX; ++x) {
      bool open = false;
      std::int32_t start = 0;
      for (std::int32_t y = minY; y <= maxY; ++y) {
        const std::int32_t cell = At(x, y);
        if (!open && cell == kEmpty) {
          open = true;
          start = y;
          bands = 0;
        }
        bool close = false;
        std::int32_t end = y;
        if (cell == kBlankRow && inBand) {
          ++bandRows;
          if (bandRows > height / 25) close = open;
        }
        if (open && cell == kBlankRow && !inBand) {
          ++bands;
          bandRows = 0;
          inBand = true;
        }
        if (open && cell == kGlyph) {
          // The run ends above the glyph: the glyph's own cell stays.
          close = true;
          end = y - 1;
        }
        if (open && y == maxY) close = true;
        if (close) {
          if (y - start > minLength && bands > minBands)
            for (std::int32_t r = start; r <= end; ++r) At(x, r) = kGap;
          bands = 0;
          open = false;
        }
        if (cell != kBlankRow) inBand = false;
      }
    }
  }
}

bool OccupancyGrid::IsGapOnLeft(std::int32_t x, std::int32_t y) const {
  if (cells.empty() || x > width || y > height || x < 5) return false;
  if (minX > maxX || minY > maxY) return false;
  const std::int32_t row = std::clamp(y + 1, minY, maxY);
  for (std::int32_t step = 1; step <= 5; ++step) {
    const std::int32_t column = std::clamp(x - step, minX, maxX);
    const std::int32_t cell = GetCell(column, row);
    if (cell == kGap) return true;
    if (cell == kGlyph || cell == kBlankRow) return false;
  }
  return false;
}

}  // namespace Velmora::Tolk
