/*
 * Builds a sparse worksheet in memory, with number formats and fonts kept once in shared tables
 * that cells point to by index. GetCell is what makes cells; the setters go through ExistingCell
 * and throw for a cell that was not made first. Format and font setters look for an equal entry,
 * append one if there is none, and leave the cell alone when the table is full.
 */
#include "engine/writers/spreadsheet/cminiexcel.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

CMiniExcel::CMiniExcel(bool colourFonts) : colourFonts(colourFonts), formats{"General"} {
  // Fills indices 0 to 3, so that the default font index 0 of a new cell is valid and the first
  // font added gets index 4.
  fonts.assign(kFirstCellFont, Font{"Arial", 200, 0, kAutomaticColour});
}

// Rows have their own lengths: asking an empty sheet for (2, 3) makes three rows, of which only
// the last has cells, four of them. Growth can move rows and cells, so a reference from an earlier
// call must not be kept across this one.
CMiniExcel::Cell& CMiniExcel::GetCell(std::uint32_t row, std::uint32_t column) {
  if (rows.size() <= row) {
    rows.resize(std::size_t{row} + 1);
  }
  auto& cells = rows[row];
  if (cells.size() <= column) {
    cells.resize(std::size_t{column} + 1);
  }
  return cells[column];
}

CMiniExcel::Cell& CMiniExcel::ExistingCell(std::uint32_t row, std::uint32_t column) {
  if (row >= rows.size() || column >= rows[row].size()) {
    throw Error("Velmora::Tolk::CMiniExcel::ExistingCell", ERR_WRONG_PARAM, __LINE__, row,
                "the cell has not been created");
  }
  return rows[row][column];
}

void CMiniExcel::SetCellFormat(std::uint32_t row, std::uint32_t column, const std::string& format) {
  if (format.empty()) {
    return;
  }
  Cell& cell = ExistingCell(row, column);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (formats[i] == format) {
      cell.formatIndex = static_cast<std::int32_t>(i);
      return;
    }
  }
  // With a limit of 255 the highest index is 254, which the BIFF2 writer can still store in one
  // byte after adding 1 to a font.
  if (static_cast<std::int64_t>(formats.size()) >= tableLimit) {
    return;
  }
  formats.push_back(format);
  cell.formatIndex = static_cast<std::int32_t>(formats.size() - 1);
}

void CMiniExcel::SetCellFont(std::uint32_t row, std::uint32_t column, const std::string& name, std::int32_t height,
                             std::int32_t style, std::uint32_t colour) {
  if (name.empty()) {
    return;
  }
  Cell& cell = ExistingCell(row, column);
  // The default fonts are not searched, so a cell font equal to them still gets an entry of its
  // own.
  for (std::size_t i = kFirstCellFont; i < fonts.size(); ++i) {
    const Font& font = fonts[i];
    // Without colourFonts, fonts that differ only in colour share one entry, stored with the
    // automatic colour.
    if (font.name == name && font.height == height && font.style == style &&
        (!colourFonts || font.colour == colour)) {
      cell.fontIndex = static_cast<std::int32_t>(i);
      return;
    }
  }
  if (static_cast<std::int64_t>(fonts.size()) >= tableLimit) {
    return;
  }
  Font font{name, height, style, kAutomaticColour};
  if (colourFonts) {
    font.colour = colour;
  }
  fonts.push_back(std::move(font));
  cell.fontIndex = static_cast<std::int32_t>(fonts.size() - 1);
}

void CMiniExcel::SetCellRotation(std::uint32_t row, std::uint32_t column, std::int32_t degrees) {
  ExistingCell(row, column).rotation = degrees;
}

}  // namespace Velmora::Tolk
