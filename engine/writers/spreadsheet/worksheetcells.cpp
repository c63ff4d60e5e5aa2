/*
 * Turns the text of a recognised table cell into a worksheet cell in two steps. ApplyCellFormat
 * picks a number format and strips from the text what that format will draw itself;
 * AddCellToWorkbook takes text and format and stores a number, a date serial or plain text, then
 * font and rotation. The format "@" links the two: it forces a text cell, whatever the text looks
 * like. An empty format still allows a number, which then gets no cell format.
 */
#include "engine/writers/spreadsheet/worksheetcells.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>

#include "engine/base/bidiorder.h"
#include "engine/base/numbertext.h"
#include "engine/base/texthelpers.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

namespace Velmora::Tolk {
namespace {

bool SheetCellIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool SheetCellIsLetter(char16_t c) {
  // Created once, on the first call, so the answer does not depend on the process locale; if it
  // cannot be created, only ASCII letters count.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8) return iswalpha_l(static_cast<wint_t>(c), utf8) != 0;
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

bool HasDecimalComma(const std::u16string& text) {
  std::ptrdiff_t lastComma = -1, lastDigit = -1;
  int commas = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (SheetCellIsLetter(c) || c == u'.') return false;
    if (c == u',') {
      ++commas;
      lastComma = static_cast<std::ptrdiff_t>(i);
    } else if (SheetCellIsDigit(c)) {
      lastDigit = static_cast<std::ptrdiff_t>(i);
    }
  }
  // "12,5" has its last comma at 2 and last digit at 3, so it passes; in "1,234" they are at 1 and
  // 4, exactly three apart, which reads as a thousands group. "1,234,567" fails on its even number
  // of commas.
  return commas % 2 == 1 && lastDigit >= 0 && lastDigit != lastComma + 3;
}

// Edits the caller's text in place, but only once it has been classified as numeric; the early
// returns leave it as it was.
std::string PDF2Spreadsheet::ApplyCellFormat(std::u16string& text, std::int32_t dateSerial,
                                             const std::string& columnFormat, const CellFormatContext& context) {
  if (text.empty()) return {};
  if (!columnFormat.empty() && columnFormat != "D") return "@";
  if (ClassifyNumericText(text, false, 0, context.decimalComma) != 1) {
    // AddCellToWorkbook repeats these mode, option and serial tests before it stores a date, so
    // the two conditions must change together.
    if ((context.mode == 3 || context.mode == 4) && !context.dataAsTxt && dateSerial > 0)
      return context.dateOrder == 3 ? "dd/mm/yyyy" : "mm/dd/yyyy";
    return "@";
  }
  int digits = 0, decimals = 0, kind = 0;
  bool point = false, comma = false, percent = false;
  bool lastZero = false;  // the last digit after the point is a 0
  for (std::size_t i = 0; i < text.size();) {
    char16_t& c = text[i];
    // The number reader refuses a soft hyphen, so it becomes a plain minus here.
    if (c == u'\u00AD') c = u'-';
    if (SheetCellIsDigit(c)) {
      ++digits;
      if (point) {
        ++decimals;
        lastZero = c == u'0';
      }
    } else if (c == u',') {
      comma = true;
    } else if (c == u'.') {
      point = true;
    } else if (c == u'%') {
      percent = true;
    }
    const int currency = GetCurrencySymbolKind(c);
    if (currency != 0) kind = currency;
    // Erasing moves the next character to position i, so i advances only when nothing is removed.
    // "$ 1,234.50" leaves "1,234.50" and gives "$#,##0.00".
    if ((currency >= 1 && currency <= 4) || (currency == 0 && c == u' ')) {
      text.erase(i, 1);
    } else {
      ++i;
    }
  }
  if (percent || kind != 0) {
    std::string format;
    if (percent) format = point && decimals >= 1 ? "0." + std::string(std::min(decimals, 7), '0') + "%" : "0%";
    // A currency format replaces a percent format chosen just above.
    if (kind != 0) {
      static const char* const kWithPoint[] = {"$#,##0.00", "\xA3#,##0.00", "\xA5#,##0.00"};
      static const char* const kWithout[] = {"$#,##0", "\xA3#,##0", "\xA5#,##0", "E#,##0"};
      if (point) {
        format = kind >= 1 && kind <= 3 ? kWithPoint[kind - 1] : "@";
      } else {
        format = kind >= 1 && kind <= 4 ? kWithout[kind - 1] : "@";
      }
    }
    return format;
  }
  // A text such as "007" stays text, as a number would lose its leading zeros.
  if (!text.empty() && text[0] == u'0' && digits > 1 && !point) return "@";
  if (!point) return comma ? "#,##0" : "0";
  if (decimals >= 1 && decimals <= 3) return (comma ? "#,##0." : "0.") + std::string(decimals, '0');
  // More decimals show as they are without a format, but for trailing zeros ("0.4590"), which
  // only a format keeps; a double holds no more than 15 of them.
  if (decimals > 3 && lastZero) return (comma ? "#,##0." : "0.") + std::string(std::min(decimals, 15), '0');
  // Reached by "0.45678", for example: more than three decimals, the last not zero.
  return {};
}

void PDF2Spreadsheet::AddCellToWorkbook(CMiniExcel& sheet, std::int32_t row, std::int32_t column,
                                        const std::u16string& text, const std::string& format, std::int32_t size,
                                        std::int32_t style, const WorksheetCellInput& input) {
  std::int32_t height = WorksheetFontHeight(size);
  if (input.mode == 2) height = OdsFontHeight(input.hasToken ? &input.tokenFontSize : nullptr);
  const auto r = static_cast<std::uint32_t>(std::max(row, 0));
  // Columns count from 1 and the sheet's from 0; column 0 or less lands in the first one, while
  // the row is used as given.
  const auto c = static_cast<std::uint32_t>(std::max(column - 1, 0));
  CMiniExcel::Cell& cell = sheet.GetCell(r, c);
  const bool fontFound = input.hasToken && input.mode >= 2 && input.mode <= 4 && !input.font.name.empty();
  const std::uint32_t colour = fontFound ? input.font.colour : CMiniExcel::kAutomaticColour;

  bool number = false;
  if (format != "@" && ClassifyNumericText(text, false, 0, input.decimalComma) == 1) {
    std::string cleaned;
    for (const char16_t ch : text) {
      // Accounting negatives are rewritten: "(1,234.50)" becomes "-1234.50".
      if (GetCurrencySymbolKind(ch) > 0 || ch == u' ' || ch == u')' || ch == u',') continue;
      cleaned.push_back(ch == u'(' ? '-' : static_cast<char>(ch & 0xFF));
    }
    double value = 0;
    // A text the number reader refuses (a soft hyphen, a trailing minus) stays text.
    if (Str2Double(cleaned, value)) {
      number = true;
      cell.type = CMiniExcel::kNumber;
      cell.value = value;
      cell.text.clear();
      if (!format.empty()) sheet.SetCellFormat(r, c, format);
      sheet.SetCellFont(r, c, fontFound ? input.font.name : "Arial", height, style, colour);
    }
  }
  if (!number) {
    // The serial is stored as a number and only the format makes it show as a date; the cell's
    // text is dropped.
    if ((input.mode == 3 || input.mode == 4) && !input.dataAsTxt && input.hasToken && input.dateSerial > 0 &&
        format != "@") {
      cell.type = CMiniExcel::kNumber;
      cell.value = input.dateSerial;
      cell.text.clear();
      sheet.SetCellFormat(r, c, format);
    } else {
      cell.type = CMiniExcel::kText;
      cell.text = text;
      // Only text cells are reordered; numbers and dates keep their value.
      if (input.reverseRightToLeft) cell.text = ShownLineInReadingOrder(cell.text);
      cell.value = 0;
    }
    sheet.SetCellFont(r, c, fontFound ? input.font.name : "Times New Roman", height, style, colour);
  }
  if (input.rotateTokens && input.hasToken && input.rotation >= 1 && input.rotation <= 359)
    sheet.SetCellRotation(r, c, input.rotation);
}

}  // namespace Velmora::Tolk
