#pragma once
// The spreadsheet writer: turns the tables of the selected pages into one cell grid. Per page
// the driver draws and analyses the page, repairs the cell grid the analysis left on the tokens
// (tokengrid.h) and places every token in a row and column of the output.
//
// Writer modes: 1 CSV (a file, or the CSV preview text when the path is empty), 2 ODS, 3 XLSX
// re-saved by Excel, 4 XLSX, 5 Excel through automation, 6 the table preview; any other mode
// a BIFF2 worksheet file. The CSV file, both previews, the XLSX and ODS packages and the BIFF2
// file are written here; Excel builds and saves the workbook of mode 5 and re-saves mode 3's XLSX.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/file.h"
#include "engine/document/writerentries.h"
#include "engine/writers/document/automation/officeapps.h"

namespace Velmora::Tolk {

class CMiniExcel;
struct CellFormatContext;
class Document;
class Page;
class ProgressMonitorWrapper;
class Section;
struct VertLine;
class Token;
class Tokenizer;
struct WorksheetCellInput;

class PDF2Spreadsheet : public SpreadsheetWriter {
 public:
  // A null document: ERR_WRONG_PARAM.
  explicit PDF2Spreadsheet(Document* document);
  ~PDF2Spreadsheet() override;
  PDF2Spreadsheet(const PDF2Spreadsheet&) = delete;
  PDF2Spreadsheet& operator=(const PDF2Spreadsheet&) = delete;

  // Converts the selected pages from `pageWindow.first` (0: the first selected page) up to
  // `pageWindow.last` (0: the last one). An existing output path: ERR_FILE_SAVE before anything
  // is made; nothing selected: ERR_NO_SELECTION (outside custom spreadsheet mode, which then
  // converts nothing); a CSV file that cannot be made: ERR_FILE_OPEN; a failed write or close:
  // ERR_FILE_IO; a cancel: ERR_ABORTED. A failure leaves no output file. Excel (modes 3 and 5)
  // not installed: ERR_MS_OFFICE_MISSING; older than 8: ERR_MS_OFFICE_OLD; its save failing:
  // ERR_FILE_SAVE; any other refused call: ERR_UNKNOWN. After a failure the Excel this
  // conversion started has been told to quit.
  void Conversion_Excel_Auto21(ProgressMonitor* progress, const std::u16string& outputPath,
                               std::u16string& previewText, PreviewTable& previewTable, std::int32_t mode,
                               PageInterval pageWindow, bool recalculate, SectionSet& sectionFilter) override;

  // The extension of the Excel output as the installed Excel saves it ("xlsx" without one).
  static std::u16string GetMSExcelAutoDefDocExtension();

  // Fills `pages` with the pages that have a selection and starts the preview afresh. Nothing
  // selected: false in custom spreadsheet mode, ERR_NO_SELECTION outside it.
  bool CollectSelectedPages();
  // The page structure and the cell paragraphs of the current page's `analyser` (`owner` as
  // BuildParagraphs takes it), its rotated text included when the options say so.
  Token* BuildCellParagraphs(Tokenizer& analyser, const std::shared_ptr<Page>& owner);
  // Makes page `number` current, drawn and analysed afresh with its selection marked.
  void PreparePage(std::int32_t number);
  // With options EliminateRepeatedChars and EliminateRepeatedForExcelOnly on, deselects the
  // current page's tokens of repeated filler characters; runs of '=' stay with keepEqualSigns.
  void HideRepeatedCharTokens(bool keepEqualSigns);
  // Turns the margins of a section of the current page into skipped columns: the given edges,
  // or those of the selected content in the section's band.
  void AddSkippedEdgeColumns(std::uint32_t section, bool useGivenEdges, std::int32_t givenLeft,
                             std::int32_t givenRight);

  // One CSV cell into the file, or into the preview text when no file is open. A text with ',',
  // '"', CR or LF is quoted, as is any with forceQuote; a number loses its grouping commas.
  void WriteCsvCell(std::int32_t row, std::int32_t column, const std::u16string& text, bool forceQuote);
  // One cell of the table preview; its first row stays empty.
  void AddPreviewCell(PreviewTable& table, std::int32_t row, std::int32_t column, const std::u16string& text);
  // The number format of a cell for the worksheet files: "@", a number, percent, currency or
  // (XLSX only) date format, or "" when none is decided. A number text loses its blanks and its
  // "$", pound, yen and euro signs, and a soft hyphen becomes "-". `columnFormat` is "D", "@",
  // "-" or "" outside custom mode.
  static std::string ApplyCellFormat(std::u16string& text, std::int32_t dateSerial, const std::string& columnFormat,
                                     const CellFormatContext& context);
  // Puts one cell at model row `row`, column `column` − 1: a number when the text is one (and
  // the format is not "@"), a date serial in the XLSX modes, else text. `size` in half points,
  // `style` bit 0 bold, bit 1 italic. A number the cleaned text does not read as becomes a text
  // cell.
  static void AddCellToWorkbook(CMiniExcel& sheet, std::int32_t row, std::int32_t column, const std::u16string& text,
                                const std::string& format, std::int32_t size, std::int32_t style,
                                const WorksheetCellInput& input);

  // The recalculation state kept across the pages of one call: the last page of the range whose
  // lines are done, and the page that asked for deferred alignment (-1 for none).
  struct ColumnRecalculation {
    std::uint32_t lastRangePage = 0;
    std::int64_t deferredPage = -1;
  };
  // The driver with the recalculation flag (sectioncolumns_driver.cpp): the column lines of the
  // sections in `sectionFilter` (all when empty) of the first page of each page range.
  void RecalculateColumnLines(ProgressMonitor* progress, PageInterval pageWindow, const SectionSet& sectionFilter);
  // The current page's sections; false when the call is to end (an OCR page whose lines are not
  // to be calculated).
  bool RecalculatePageSections(ColumnRecalculation& state, const SectionSet& sectionFilter);
  // Lines the current page's first line `u` up with `p`, the second line of its first section,
  // through the range's even-pages shift; nothing when they lie 201 or more apart.
  void AlignRangePages(std::int32_t u, std::int32_t p);

  // Places the cells of the current page's cell list.
  void PlacePageCells(Token* first, PreviewTable& table);

  // Called with the bytes of every write into the CSV file before they go; a test makes a write
  // fail by throwing from it.
  static inline std::function<void(const std::string&)> csvWriteHookForTesting;

  FileAutoRemove outputFile;
  std::unique_ptr<File> csvStream;
  std::string csvPreview;
  bool excelNewVersion = false;
  std::int32_t columnOffset = 0;
  std::int32_t rowOffset = 0;
  Document* document = nullptr;
  std::shared_ptr<Page> page;
  std::int32_t pageNumber = 0;
  std::int32_t rowCount = 0;
  std::u16string fontName;
  bool decimalComma = false;
  std::int32_t mode = 0;
  bool inCustomRow = false;
  std::int32_t previewRow = 0;
  std::int32_t previewColumn = 0;
  std::int32_t sheetRowOffset = 0;

  // Selected page numbers in selection order, and the first and last of them.
  std::vector<std::uint32_t> pages;
  // Output row of the next custom row.
  std::int32_t nextTableRow = 0;

  // The worksheet outputs (pdf2spreadsheet_worksheet.cpp): the model, the column widths in
  // units of `widthUnit` per character, the widest column used, whether custom rows asked the
  // package for wrapped cells, and the token of the cell being written.
  std::unique_ptr<CMiniExcel> sheet;
  std::array<std::int32_t, 256> columnWidthTable{};
  std::int32_t maxColumn = 0;
  std::int32_t widthUnit = 20;
  bool wrapText = false;
  const Token* cellToken = nullptr;
  void StartWorksheet();
  // Widens output column `column` for the token's text, in the unit of its font size.
  void NoteWorksheetColumn(const Token& token, std::int32_t column);
  // The number format the worksheet gives `text` of `token` (null: none), under the column
  // type of the token's section in custom spreadsheet mode.
  std::string WorksheetCellFormat(const std::u16string& text, const Token* token) const;
  // One cell into the model with `format`, in the font of the token's first character (the
  // default face without a token); `styled` makes a bold font's cell bold.
  void PutWorksheetCell(std::int32_t row, std::int32_t column, const std::u16string& text,
                        const std::string& format, const Token* token, bool styled);
  // The placeholder cell of an empty result, the column widths, and the package at `path`.
  void FinishWorksheet(const std::u16string& path);

  // Excel through automation (pdf2spreadsheet_excel.cpp). The A1 name of a cell, offsets
  // added; from column 27 on two letters.
  std::u16string GetExcelCellName(std::int32_t column, std::int32_t row) const;
  // Excel started with a new workbook, its first worksheet in use. No Excel:
  // ERR_MS_OFFICE_MISSING; older than 8: ERR_MS_OFFICE_OLD.
  void StartExcel();
  // The worksheet of the current page ("Page <n>"), the next one of the workbook or one added
  // after its last; without a name when a single worksheet overflows.
  void StartExcelPageWorksheet();
  void StartExcelOverflowWorksheet();
  // Worksheet `sheetNumber` in use, added after the last one when the workbook has fewer.
  void UseExcelWorksheet();
  // The cell `cell` of the worksheet in use becomes the range in use, turned by `rotation`
  // with option RotTokensToExcel.
  void SetExcelRange(const std::u16string& cell, std::int32_t rotation);
  // An Excel cell: its number format decided from the text, its value and, with option
  // ExcelFonts, its number format from the digits and its fonts (`fontIndices` one per
  // character, may be null; a custom-row cell takes the first character's font alone). The
  // text loses its blanks and currency signs when it is a number.
  void ApplyCellFormat(ExcelRange& range, std::u16string& text, const std::int32_t* fontIndices,
                       std::int32_t dateSerial, const std::string& columnFormat, bool customRowCell);
  // The number format a number text's digits ask for ("0.00", "#,##0.0", a currency prefix),
  // retried once with ',' for '.' when Excel refuses it.
  void SetExcelNumberFormat(const std::u16string& text, ExcelRange& range, std::int32_t kind);
  // The column widths, the first cell selected, and the workbook saved under `path` (Excel
  // quit) or, with an empty path, left open in a visible Excel. A failed save: ERR_FILE_SAVE.
  void FinishExcel(const std::u16string& path);
  // Opens `workbook` in Excel and saves it under `path` in the Excel 97-2003 format.
  void ResaveWithExcel(const std::u16string& workbook, const std::u16string& path);
  void ReleaseExcel();

  ExcelApplication excel;
  ExcelWorkbooks excelWorkbooks;
  ExcelWorkbook excelWorkbook;
  ExcelSheets excelSheets;
  ExcelWorksheet excelWorksheet;
  ExcelRange excelRange;
  // The 1-based number of the next worksheet to use.
  std::int32_t sheetNumber = 1;

 private:
  // A buffered cell of a custom row.
  struct CustomCell {
    std::u16string text;
    std::int32_t font = 0;
    std::string format = "D";
    const Token* token = nullptr;  // the first token of the cell
  };
  struct CustomRow {
    std::array<CustomCell, 100> cells;
    std::int32_t columns = 0;
    std::int32_t section = -1;
  };

  void Convert(ProgressMonitor* progress, const std::u16string& outputPath, std::u16string& previewText,
               PreviewTable& previewTable, PageInterval pageWindow, bool recalculate);
  void OpenCsv(const std::u16string& path);
  void CloseCsv(std::u16string& previewText);
  void PutCsvBytes(const std::string& bytes);
  void ClearCustomRow();
  // Writes the buffered custom row at nextTableRow; `bySection` applies its section's column
  // types.
  void FlushCustomRow(PreviewTable& table, bool bySection);
  // One cell into the mode's output; `buffered` is the custom-row cell it comes from.
  void WriteCell(PreviewTable& table, std::int32_t row, std::int32_t column, const std::u16string& text,
                 bool quote, const CustomCell* buffered = nullptr);
  // One cell into Excel at `row`, `column` (exchanged with option ExcelTableUnfold), with the
  // characters' fonts `fonts` (may be null); `buffered` is the custom-row cell it comes from.
  void WriteExcelCell(std::int32_t row, std::int32_t column, std::u16string text, const CustomCell* buffered,
                      const std::vector<std::int32_t>* fonts);
  // The column line of `section` at `index`; null past the section's list.
  const VertLine* ColumnLine(std::int32_t section, std::int32_t index) const;
  std::int32_t SectionOf(const Token& token) const;

  CustomRow customRow_;
  // The font index of each character of the cell text being written to Excel.
  std::vector<std::int32_t> cellFonts_;
};

// The UTF-8 bytes of a cell text; an unpaired surrogate becomes U+FFFD.
std::string CellTextToUtf8(const std::u16string& text);

}  // namespace Velmora::Tolk
