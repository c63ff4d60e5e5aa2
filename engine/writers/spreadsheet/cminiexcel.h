#pragma once
// The in-memory worksheet that a spreadsheet conversion fills and the worksheet file writers
// read: a grid of rows and cells plus two shared tables, the number-format strings and the
// fonts, which cells refer to by index.
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class CMiniExcel {
 public:
  struct Font {
    std::string name;  // UTF-8
    std::int32_t height = 200;  // 1/20 point
    std::int32_t style = 0;     // bit 0 bold, bit 1 italic
    std::uint32_t colour = kAutomaticColour;  // 0x00RRGGBB
  };

  struct Cell {
    std::int32_t row = 0;     // stamped by the BIFF2 writer just before the cell is written
    std::int32_t column = 0;  // stamped together with `row`
    std::uint8_t attributes[3] = {0, 0, 0};
    std::u16string text;
    double value = 0.0;
    std::int32_t type = kEmpty;
    std::int32_t formatIndex = 0;
    std::int32_t fontIndex = 0;
    std::int32_t styleIndex = 0;  // filled by each writer for its own purpose
    std::int32_t rotation = 0;    // degrees, 1 to 359; 0 none
  };

  static constexpr std::int32_t kEmpty = 0;
  static constexpr std::int32_t kNumber = 1;
  static constexpr std::int32_t kText = 2;
  static constexpr std::uint32_t kAutomaticColour = 0xFF000000u;
  // The first font index a cell can get through SetCellFont: 0 to 3 are the default fonts.
  static constexpr std::int32_t kFirstCellFont = 4;

  // With `colourFonts`, a font's colour tells it apart from others and is stored.
  explicit CMiniExcel(bool colourFonts);

  // Creates the missing rows and cells up to (row, column) first.
  Cell& GetCell(std::uint32_t row, std::uint32_t column);

  // These expect the cell to exist. A format or font that does not fit under `tableLimit` is not
  // recorded and the cell keeps its index; an empty format or name changes nothing.
  void SetCellFormat(std::uint32_t row, std::uint32_t column, const std::string& format);
  void SetCellFont(std::uint32_t row, std::uint32_t column, const std::string& name, std::int32_t height,
                   std::int32_t style, std::uint32_t colour);
  void SetCellRotation(std::uint32_t row, std::uint32_t column, std::int32_t degrees);

  // Writes the model as a single-sheet BIFF2 (Excel 2.1) file (files/biff2.cpp). An empty path:
  // ERR_WRONG_PARAM; something at the path or a file that cannot be made: ERR_FILE_CREATE; a
  // failed write: ERR_FILE_IO, and nothing stays at the path. Font names and labels are
  // written in Windows-1252 ("?" for what it lacks), labels cut to 255 bytes. Stamps every
  // written cell's row, column and style index, and marks a cell with an extended format in
  // its first attribute byte.
  void SaveToExcel21File(const std::u16string& path);

  std::vector<std::vector<Cell>> rows;
  bool colourFonts = false;
  std::int32_t columnCount = 0;
  // At least `columnCount` widths in 1/256 of a character, owned by the driver.
  const std::int32_t* columnWidths = nullptr;
  std::vector<std::string> formats;
  std::vector<Font> fonts;
  std::int32_t tableLimit = 255;
  // Set once the message about rows beyond the BIFF2 limit has been put in the sheet.
  bool rowLimitNoted = false;

 private:
  Cell& ExistingCell(std::uint32_t row, std::uint32_t column);
};

}  // namespace Velmora::Tolk
