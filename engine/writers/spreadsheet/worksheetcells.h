#pragma once
// What the spreadsheet writer's cell format decision and worksheet cell writer
// (PDF2Spreadsheet::ApplyCellFormat, PDF2Spreadsheet::AddCellToWorkbook) take of the conversion.
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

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
  bool reverseRightToLeft = false;  // option ReverseArabicInExcel
  bool hasToken = false;
  double tokenFontSize = 0;         // points
  std::int32_t dateSerial = -1;     // the token's
  std::int32_t rotation = 0;        // the token's, degrees
  WorksheetCellFont font;           // looked up for the token in modes 2 to 4
};

}  // namespace Velmora::Tolk
