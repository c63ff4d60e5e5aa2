#pragma once
// Deciding the number format of a worksheet cell from its text, and putting the cell with its
// value, format, font and rotation into the worksheet model (XLSX, ODS and BIFF2 outputs).
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

class CMiniExcel;

// True for a text with no letter, no ".", an odd number of "," and a digit that does not stand
// 3 places after the last "," ("12,5", "0,25"; not "1,234").
bool HasDecimalComma(const std::u16string& text);

// What the file-writer format decision needs of the conversion.
struct CellFormatContext {
  std::int32_t mode = 4;          // writer mode: 3 and 4 XLSX, 2 ODS, other BIFF2
  bool decimalComma = false;
  bool dataAsTxt = false;         // option DataAsTxt
  std::int32_t dateOrder = 2;     // 2 month/day/year, 3 day/month/year
};

// The number format of a cell for the worksheet files: "@", a number, percent, currency or (XLSX
// only) date format, or "" when none is decided. A number text loses its blanks and its "$",
// pound, yen and euro signs, and a soft hyphen becomes "-". `columnFormat` is "D", "@", "-"
// or "" outside custom mode.
std::string DecideFileCellFormat(std::u16string& text, std::int32_t dateSerial, const std::string& columnFormat,
                                 const CellFormatContext& context);

// The cell's font, as the document's font data gives it; an empty name uses the default face.
struct WorksheetCellFont {
  std::string name;  // UTF-8
  std::uint32_t colour = 0xFF000000u;
};

struct WorksheetCellInput {
  std::int32_t mode = 4;
  bool decimalComma = false;
  bool dataAsTxt = false;           // option DataAsTxt
  bool rotateTokens = false;        // option RotTokensToExcel
  bool hasToken = false;
  double tokenFontSize = 0;         // points
  std::int32_t dateSerial = -1;     // the token's
  std::int32_t rotation = 0;        // the token's, degrees
  WorksheetCellFont font;           // looked up for the token in modes 2 to 4
};

// Puts one cell at model row `row`, column `column` − 1: a number when the text is one (and the
// format is not "@"), a date serial in the XLSX modes, else text. `size` in half points, `style`
// bit 0 bold, bit 1 italic. A number the cleaned text does not read as becomes a text cell.
void AddCellToWorksheet(CMiniExcel& sheet, std::int32_t row, std::int32_t column, const std::u16string& text,
                        const std::string& format, std::int32_t size, std::int32_t style,
                        const WorksheetCellInput& input);

}  // namespace Velmora::Tolk
