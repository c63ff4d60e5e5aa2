// Excel through automation: the workbook started in Excel, a worksheet per page, every cell
// set call by call with its value, number format and fonts, the column widths tidied and the
// workbook saved (or left open for the user); and the re-save of an XLSX file in the Excel
// 97-2003 format.
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/filesystem.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/section.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

namespace Velmora::Tolk {

namespace {

// Drives a running Excel through COM calls to build, fill and save a workbook. StartExcel must
// come first, as it obtains the application, workbook and worksheet objects that the other steps
// share. WriteExcelCell then turns a row and column into a cell name, points excelRange at it and
// lets ApplyCellFormat set the format, value and fonts. FinishExcel tidies the columns, saves the
// workbook or hands it to the user, and releases the objects. ResaveWithExcel is a separate path
// that starts its own Excel.
constexpr const char* kExcelDriver = "Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21";

// The number a version text starts with ("12.0" gives 12.0).
double ExcelVersionNumber(const std::u16string& text) {
  const std::string narrow = U16ToU8(text);
  return std::strtod(narrow.c_str(), nullptr);
}

bool ExcelIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// What the scan of a number text found.
struct ExcelNumberScan {
  std::int32_t digits = 0;
  std::int32_t decimals = 0;
  bool point = false;
  bool comma = false;
  bool percent = false;
  bool parenthesis = false;
  // Zero means no currency sign was seen; with several signs the last one counts.
  std::int32_t kind = 0;
};

// Scans a number text, taking out its blanks and the four currency signs; a soft hyphen
// becomes a minus.
ExcelNumberScan ExcelScanNumber(std::u16string& text) {
  ExcelNumberScan scan;
  for (std::size_t i = 0; i < text.size();) {
    char16_t& c = text[i];
    if (c == u'\u00AD') c = u'-';
    if (ExcelIsDigit(c)) {
      ++scan.digits;
      if (scan.point) ++scan.decimals;
    }
    if (c == u',') scan.comma = true;
    if (c == u'.') scan.point = true;
    if (c == u'%') scan.percent = true;
    if (c == u'(') scan.parenthesis = true;
    const int kind = GetCurrencySymbolKind(c);
    if (kind != 0) scan.kind = kind;
    // Signs of kinds 1 to 4 are taken out of the text but remembered in `kind`, so the number
    // format can show them again. Other currency signs stay in the text. After an erase the index
    // stays put, because the next character has moved into its place.
    if ((kind >= 1 && kind <= 4) || (kind == 0 && (c == u' ' || c == u'\t'))) {
      text.erase(i, 1);
    } else {
      ++i;
    }
  }
  return scan;
}

// The font of a cell or of one character: name, underline, size and colour.
void ExcelSetFont(ExcelFont font, const FontData& data) {
  font.SetName(data.name);
  font.SetUnderline(Variant::I2(data.isUnderlined ? 2 : -4142));
  // Scales the size by five sixths, cuts off the fraction and keeps at least 8: size 20 gives 16,
  // and size 9 gives 8.
  font.SetSize(Variant::I2(static_cast<std::int16_t>(std::max(data.size * 0.83333, 8.0))));
  const std::uint32_t red = (data.colour >> 16) & 0xFF, green = (data.colour >> 8) & 0xFF, blue = data.colour & 0xFF;
  const bool white = red > 250 && green > 250 && blue > 250;
  // Excel wants red in the lowest byte, so 0xFF8000 is passed as 0x0080FF. Nearly white text
  // becomes black, as it would not show on a white sheet.
  font.SetColor(Variant::I4(white ? 0 : static_cast<std::int32_t>(red | (green << 8) | (blue << 16))));
}

}  // namespace

// Builds a name such as "AZ12" with at most two column letters. Column 27 gives "AA" and column 52
// gives "AZ"; subtracting one before dividing keeps 52 from moving on to "B". The row is never
// below 1, whatever the offset.
std::u16string PDF2Spreadsheet::GetExcelCellName(std::int32_t column, std::int32_t row) const {
  const std::int32_t c = column + columnOffset;
  const std::int32_t r = std::max(row + rowOffset, 1);
  std::u16string name;
  if (c >= 27) {
    name.push_back(static_cast<char16_t>(64 + (c - 1) / 26));
    name.push_back(static_cast<char16_t>(65 + (c - 1) % 26));
  } else {
    name.push_back(static_cast<char16_t>(64 + c));
  }
  return name + U8ToU16(std::to_string(r));
}

void PDF2Spreadsheet::StartExcel() {
  if (!excel.Create()) throw Error(kExcelDriver, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Excel is not installed");
  const auto version = static_cast<std::int32_t>(ExcelVersionNumber(excel.GetVersion()));
  if (version < 8) throw Error(kExcelDriver, ERR_MS_OFFICE_OLD, __LINE__, version, "Microsoft Excel is too old");
  excelNewVersion = version != 8;
  excelWorkbooks = excel.Workbooks();
  excelWorkbook = excelWorkbooks.Add();
  excelSheets = excelWorkbook.Sheets();
  excelWorksheet = excelSheets.Item(1);
  columnOffset = rowOffset = 0;
  sheetNumber = 1;
}

// Uses the worksheets the workbook already has before adding new ones at the end, since the number
// a new workbook starts with depends on the user's Excel settings.
void PDF2Spreadsheet::UseExcelWorksheet() {
  const std::int32_t count = excelSheets.Count();
  if (count >= sheetNumber) {
    excelWorksheet = excelSheets.Item(static_cast<std::int16_t>(sheetNumber));
  } else {
    ExcelWorksheet last = excelSheets.Item(static_cast<std::int16_t>(count));
    excelWorksheet = excelSheets.AddAfter(last);
  }
}

void PDF2Spreadsheet::StartExcelPageWorksheet() {
  UseExcelWorksheet();
  // Here sheetNumber is the next worksheet to take, so it is raised after use.
  // StartExcelOverflowWorksheet treats it as the current one and raises it first, so that the
  // sheet being filled is not taken again.
  ++sheetNumber;
  sheetRowOffset = 1;
  excelWorksheet.SetName(u"Page " + U8ToU16(std::to_string(pageNumber)));
}

void PDF2Spreadsheet::StartExcelOverflowWorksheet() {
  ++sheetNumber;
  UseExcelWorksheet();
}

void PDF2Spreadsheet::SetExcelRange(const std::u16string& cell, std::int32_t rotation) {
  excelRange = excelWorksheet.Range(cell, cell);
  if (document->GetOptions().GetRotTokensToExcel() && rotation != 0) excelRange.SetOrientation(Variant::I4(rotation));
}

// Sets the number format ahead of the value wherever the text must survive as written, because
// Excel interprets a value as it is assigned. `text` is changed on the way: currency signs and
// blanks are removed from numbers and the reading order may be turned. The font list needs one
// entry per character, or just one for a custom row cell.
void PDF2Spreadsheet::ApplyCellFormat(ExcelRange& range, std::u16string& text, const std::int32_t* fontIndices,
                                      std::int32_t dateSerial, const std::string& columnFormat, bool customRowCell) {
  if (text.empty()) return;
  const Options& options = document->GetOptions();
  const bool dataAsText = options.GetDataAsTxt();
  const bool dayFirst = document->dateOrder == 3;
  ExcelNumberScan scan;
  // A column with a type of its own skips the number scan, so `scan` keeps its zero defaults in
  // the steps below.
  if (!columnFormat.empty() && columnFormat != "D") {
    if (dataAsText) range.SetNumberFormat(u"@");
  } else if (ClassifyNumericText(text, false, 0, decimalComma) != 1) {
    if (dataAsText) {
      range.SetNumberFormat(u"@");
    } else if (dateSerial > 0 && dayFirst) {
      range.SetNumberFormat(u"dd/mm/yyyy");
    }
  } else {
    scan = ExcelScanNumber(text);
    if (scan.percent || scan.kind != 0) {
      // Percentages and currencies get their formats from the digits below.
    } else if (!text.empty() && text.front() == u'0' && scan.digits > 1 && !scan.point) {
      // A number with leading zeros, such as "00123", is kept as text, because Excel would
      // otherwise store 123.
      range.SetNumberFormat(u"@");
    } else if (!scan.point) {
      range.SetNumberFormat(scan.comma ? u"#,##0" : u"0");
    }
  }

  // A PDF page shows its lines left to right; a text file's lines are in reading order already.
  if (options.GetReverseArabicInExcel() && document->GetDocumentKind() != Document::kTextDocument)
    text = ShownLineInReadingOrder(text);
  // Without the font option the cell gets its value and whatever format was set above, and nothing
  // more.
  if (!options.GetExcelFonts()) {
    range.SetValue(Variant::Bstr(text));
    return;
  }
  double date = 0;
  // A day-first date is passed as a date value and not as text, so Excel cannot read 03/04 as 4
  // March. Text that does not parse is stored unchanged as text.
  if (columnFormat != "@" && dateSerial > 0 && dayFirst && !dataAsText) {
    if (ParseDayMonthYearDate(text.data(), text.size(), date)) {
      range.SetValue(Variant::Date(date));
    } else {
      range.SetNumberFormat(u"@");
      range.SetValue(Variant::Bstr(text));
    }
  } else {
    range.SetValue(Variant::Bstr(text));
  }
  if (columnFormat.empty() || columnFormat == "D") {
    // Excel reads a number in parentheses as negative and would show a minus, so these formats
    // bring the parentheses back: "(1,250)" gets #,##0_);(#,##0).
    if (options.GetNumFormatExcelBrackets() && scan.parenthesis && scan.kind == 0 && !scan.percent) {
      range.SetNumberFormat(scan.point   ? (scan.comma ? u"#,##0.00_);(#,##0.00)" : u"0.00_);(0.00)")
                            : scan.comma ? u"#,##0_);(#,##0)"
                                         : u"0_);(0)");
    } else {
      SetExcelNumberFormat(text, range, scan.kind);
    }
  }
  if (!fontIndices || (customRowCell && fontIndices[0] == 0)) return;
  FontTracker& fonts = document->GetFontTracker();
  const auto fontOf = [&](std::int32_t index) -> FontDataPtr {
    return index >= 0 ? fonts.GetFont(static_cast<std::uint32_t>(index)) : FontDataPtr();
  };
  if (const FontDataPtr first = fontOf(fontIndices[0])) {
    // PlacePageCells compares fontName with "Courier New" when it looks for trailing minus signs.
    fontName = first->name;
    ExcelSetFont(range.Font(), *first);
  }
  // A custom row cell passes a pointer to a single index, so the loop below would read past it.
  if (customRowCell) return;
  for (std::size_t i = 1; i < text.size(); ++i) {
    // Only characters whose font differs from the first are set one by one, which spares a call
    // into Excel for each of the others. Characters counts from 1, hence the + 1.
    if (fontIndices[i] == fontIndices[0]) continue;
    if (const FontDataPtr own = fontOf(fontIndices[i]))
      ExcelSetFont(range.Characters(static_cast<std::int32_t>(i) + 1, 1).Font(), *own);
  }
}

// Builds a format with as many decimals as the text shows. It is applied only to currencies and to
// numbers whose last decimal is zero: "12.50" gets 0.00 because Excel would show 12.5, while
// "12.5" needs no format.
void PDF2Spreadsheet::SetExcelNumberFormat(const std::u16string& text, ExcelRange& range, std::int32_t kind) {
  if (ClassifyNumericText(text, false, 0, document->GetOptions().GetEuropNumbers()) != 1) return;
  std::u16string format = u"0.";
  bool passedPoint = false, lastZero = false, dollar = false, comma = false;
  for (const char16_t c : text) {
    if (c == u'.') {
      passedPoint = true;
    } else if (passedPoint && ExcelIsDigit(c)) {
      format += u"0";
      lastZero = c == u'0';
    }
    if (c == u'$') dollar = true;
    if (c == u',') comma = true;
  }
  if (comma) format = u"#,##" + format;
  const bool currency = kind >= 1 && kind <= 4;
  if (currency) {
    // A whole amount would otherwise keep the bare point of "0.". With kind 2, "1,250" gets the
    // pound prefix and #,##0.
    if (!passedPoint && format.back() == u'.') format.pop_back();
    static const char16_t* const kPrefixes[] = {u"[$$-809]", u"[$\u00A3-809]", u"[$\u00A5-809]", u"[$\u20AC-809]"};
    format = kPrefixes[kind - 1] + format;
  }
  if (!currency && !(passedPoint && lastZero && text.back() != u'%' && !dollar)) return;
  try {
    range.SetNumberFormat(format);
  } catch (const DispatchException&) {
    // An Excel whose locale takes ',' for the decimal point.
    for (char16_t& c : format) {
      if (c == u'.') c = u',';
    }
    // A second refusal is not caught here and passes to the caller.
    range.SetNumberFormat(format);
  }
}

void PDF2Spreadsheet::WriteExcelCell(std::int32_t row, std::int32_t column, std::u16string text,
                                     const CustomCell* buffered, const std::vector<std::int32_t>* fonts) {
  const bool unfold = document->GetOptions().GetExcelTableUnfold();
  // Unfolding swaps row and column in the cell name. Buffered rows are written unswapped.
  const bool byRow = buffered != nullptr || !unfold;
  SetExcelRange(byRow ? GetExcelCellName(column, row) : GetExcelCellName(row, column),
                buffered || !cellToken ? 0 : cellToken->rotation);
  if (buffered) {
    const std::int32_t font = buffered->font;
    ApplyCellFormat(excelRange, text, &font, 0, buffered->format, true);
    return;
  }
  std::string columnFormat;
  if (cellToken && document->IsCustSpreadsheetModeEnabled()) {
    const std::int32_t section = SectionOf(*cellToken);
    const VertLine* line = section >= 0 ? ColumnLine(section, cellToken->columnIndex - 1) : nullptr;
    columnFormat = line ? ColumnTypeEnumToStr(line->ColumnType) : "D";
  }
  // The fonts are used only if the list covers the whole text, because ApplyCellFormat indexes it
  // by character.
  const bool withFonts = fonts && fonts->size() >= text.size() && !fonts->empty();
  ApplyCellFormat(excelRange, text, withFonts ? fonts->data() : nullptr, cellToken ? cellToken->dateSerial : -1,
                  columnFormat, false);
}

void PDF2Spreadsheet::FinishExcel(const std::u16string& path) {
  if (document->GetOptions().GetExcelSpacing()) {
    excelWorksheet.Columns().AutoFit();
    const std::int32_t count = excelWorksheet.UsedRange().Count();
    // Looks at no more than the first 30 columns. One that AutoFit made wider than 30 is cut back
    // to 30 with wrapping off, so long text does not stretch the sheet or its rows.
    for (std::int32_t k = 1; k <= std::min(count, 30); ++k) {
      const std::u16string cell = GetExcelCellName(k, 1);
      ExcelRange column = excelWorksheet.Range(cell, cell).EntireColumn();
      if (column.GetColumnWidth() > 30.0) {
        column.SetColumnWidth(Variant::I2(30));
        column.SetWrapText(Variant::I2(0));
      }
    }
  } else {
    excelWorksheet.SetStandardWidth(20.0);
  }
  excelWorksheet.Activate();
  excelWorksheet.Range(u"A1", u"A1").Select();
  if (path.empty()) {
    // The workbook stays open in a visible Excel that the user now owns.
    excel.SetVisible();
    excel.SetUserControl();
    ReleaseExcel();
    return;
  }
  try {
    const std::int32_t version = static_cast<std::int32_t>(ExcelVersionNumber(excel.GetVersion()));
    // From version 12 on the workbook is saved as XLSX (51), and before that in Excel's normal
    // binary format (-4143).
    excelWorkbook.SaveAs(path, version >= 12 ? 51 : -4143);
    excelWorkbook.Close();
    excel.Quit();
  } catch (const std::bad_alloc&) {
    // Running out of memory is passed on as it is, so that it is not reported as a failed save.
    throw;
  } catch (...) {
    try {
      // A failure to close is swallowed, so that the save error below is the one the caller sees.
      excelWorkbook.Close();
    } catch (...) {
    }
    throw Error(kExcelDriver, ERR_FILE_SAVE, __LINE__, 0, "Microsoft Excel could not save the workbook");
  }
  ReleaseExcel();
}

void PDF2Spreadsheet::ResaveWithExcel(const std::u16string& workbook, const std::u16string& path) {
  if (!excel.Create()) throw Error(kExcelDriver, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Excel is not installed");
  excelWorkbooks = excel.Workbooks();
  excelWorkbook = excelWorkbooks.Open(workbook);
  // Format 56 is the Excel 97-2003 workbook. The result goes to `path`, and the workbook opened is
  // closed without being written back.
  excelWorkbook.SaveAs(path, 56);
  excelWorkbook.Close();
  excel.Quit();
  ReleaseExcel();
}

// Releases the objects from the innermost outwards with the application last, as a reference still
// held can keep the Excel process alive after Quit.
void PDF2Spreadsheet::ReleaseExcel() {
  excelRange.Release();
  excelWorksheet.Release();
  excelSheets.Release();
  excelWorkbook.Release();
  excelWorkbooks.Release();
  excel.Release();
}

}  // namespace Velmora::Tolk
