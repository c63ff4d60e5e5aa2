// The worksheet branch of the spreadsheet writer: cells of the pages go into the worksheet
// model with their formats, fonts and column widths, and the model becomes the XLSX package,
// the ODS package or the BIFF2 file.
#include <algorithm>

#include "engine/base/encoding.h"
#include "engine/base/file.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "engine/writers/spreadsheet/tokengrid.h"
#include "engine/writers/spreadsheet/worksheetcells.h"

namespace Velmora::Tolk {

// Begins a new worksheet: a fresh model replaces any earlier one, and the widths start again at
// 160. PutWorksheetCell and FinishWorksheet do nothing without the model made here.
void PDF2Spreadsheet::StartWorksheet() {
  excelNewVersion = false;
  columnOffset = rowOffset = 0;
  // The package formats tell fonts apart by colour too and hold more of them than BIFF2.
  const bool package = mode >= 2 && mode <= 4;
  sheet = std::make_unique<CMiniExcel>(package);
  if (package) sheet->tableLimit = 5000;
  columnWidthTable.fill(160);
  maxColumn = 0;
}

// Widens the column's entry so that it fits the longest text noted for it. With font size 10 the
// unit is 20, so a text of 12 characters asks for 20 * 13 = 260, and no text can ask for more than
// 30 * 20 = 600. A size of 5 or less keeps the unit of an earlier token.
void PDF2Spreadsheet::NoteWorksheetColumn(const Token& token, std::int32_t column) {
  const double s = GridFontSize(token);
  if (s > 5 && s < 40) {
    widthUnit = static_cast<std::int32_t>(2 * s + 0.5);
  } else if (s >= 40) {
    widthUnit = 80;
  }
  // Columns past 256 count as 256 here and get no width of their own, which keeps the table index
  // within 0 to 255.
  maxColumn = std::max(maxColumn, std::min(column, 256));
  if (column >= 1 && column <= 256) {
    std::int32_t& width = columnWidthTable[static_cast<std::size_t>(column - 1)];
    width = std::max(width,
                     std::min(30 * widthUnit, widthUnit * (static_cast<std::int32_t>(token.text.size()) + 1)));
  }
}

std::string PDF2Spreadsheet::WorksheetCellFormat(const std::u16string& text, const Token* token) const {
  std::string columnFormat;
  if (token != nullptr && document->IsCustSpreadsheetModeEnabled()) {
    const std::int32_t section = SectionOf(*token);
    const VertLine* line = section >= 0 ? ColumnLine(section, token->columnIndex - 1) : nullptr;
    // A token in custom mode whose column has no line gets "D"; outside that mode the column
    // format stays empty.
    columnFormat = line ? ColumnTypeEnumToStr(line->ColumnType) : "D";
  }
  CellFormatContext context;
  context.mode = mode;
  context.decimalComma = decimalComma;
  context.dataAsTxt = document->GetOptions().GetDataAsTxt();
  context.dateOrder = document->dateOrder;
  // The formatting gets a copy, because callers need only the format string and keep their own
  // text.
  std::u16string copy = text;
  return ApplyCellFormat(copy, token ? token->dateSerial : -1, columnFormat, context);
}

void PDF2Spreadsheet::PutWorksheetCell(std::int32_t row, std::int32_t column, const std::u16string& text,
                                       const std::string& format, const Token* token, bool styled) {
  if (!sheet || text.empty()) return;
  const Options& options = document->GetOptions();
  WorksheetCellInput input;
  input.mode = mode;
  input.decimalComma = decimalComma;
  input.dataAsTxt = options.GetDataAsTxt();
  input.rotateTokens = options.GetRotTokensToExcel();
  // A PDF page shows its lines left to right; a text file's lines are in reading order already.
  input.reverseRightToLeft =
      options.GetReverseArabicInExcel() && document->GetDocumentKind() != Document::kTextDocument;
  std::int32_t style = 0;
  if (token != nullptr) {
    input.hasToken = true;
    input.tokenFontSize = GridFontSize(*token);
    input.dateSerial = token->dateSerial;
    input.rotation = token->rotation;
    // The font of the token's first character stands for the whole cell; a negative index means
    // that it has none.
    if (!token->charFonts.empty() && token->charFonts.front() >= 0) {
      const FontDataPtr font =
          document->GetFontTracker().GetFont(static_cast<std::uint32_t>(token->charFonts.front()));
      if (font) {
        input.font.name = U16ToU8(font->name);
        input.font.colour = font->colour & 0xFFFFFF;
        const std::size_t bold = font->name.find(u"Bold");
        // The word must follow something else in the name, so a font whose name begins with it
        // does not count as bold.
        const bool isBold = bold != std::u16string::npos && bold > 0;
        if (styled && isBold) style = 1;
        // Only the ODS cell styles carry italics.
        const std::size_t italic = font->name.find(u"Italic");
        // Style values: 0 plain, 1 bold, 2 italic, 3 both.
        if (styled && mode == 2 && italic != std::u16string::npos && italic > 0) style = isBold ? 3 : 2;
      }
    }
  }
  std::u16string cellText = text;
  // The search starts at the second character, so a percent sign that opens the format does not
  // trigger the conversion.
  if (format.find('%', 1) != std::string::npos) PercentTextToValueText(cellText, text, format);
  AddCellToWorkbook(*sheet, row, column, cellText, format, widthUnit, style, input);
}

void PDF2Spreadsheet::FinishWorksheet(const std::u16string& path) {
  if (!sheet) return;
  if (sheet->rows.empty()) {
    WorksheetCellInput input;
    input.mode = mode;
    AddCellToWorkbook(*sheet, sheetRowOffset + 2, 1, u"No conversion content found in the original document.", "@", 30,
                      0, input);
  }
  // The table is scaled in place, so an untouched column goes from 160 to 2080. StartWorksheet
  // must refill it before the next sheet.
  for (std::int32_t& width : columnWidthTable) width *= 13;
  if (maxColumn >= 1) {
    sheet->columnCount = maxColumn;
    // The model gets a pointer into this object's own table, which must stay unchanged until the
    // file is written.
    sheet->columnWidths = columnWidthTable.data();
  }
  if (mode == 2) {
    OOoCalcHelper(sheet.get()).WriteODS(path);
  } else if (mode == 4) {
    OOoCalcHelper helper(sheet.get());
    helper.wrapText = wrapText;
    helper.WriteToExcel2007(path);
  } else if (mode == 3) {
    // Excel turns the XLSX into its older format; the XLSX goes once Excel is done with it.
    const std::u16string workbook = GetTempFilePath(u"int", u"xlsx");
    // Declared outside the block so that it lives until ResaveWithExcel has returned.
    FileAutoRemove remover;
    {
      OOoCalcHelper helper(sheet.get());
      helper.wrapText = wrapText;
      helper.WriteToExcel2007(workbook);
    }
    remover.Attach(workbook);
    sheet.reset();
    ResaveWithExcel(workbook, path);
    return;
  } else {
    sheet->SaveToExcel21File(path);
  }
  sheet.reset();
}

}  // namespace Velmora::Tolk
