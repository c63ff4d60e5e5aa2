#pragma once
// Writes the worksheet model of a spreadsheet conversion as an Office Open XML workbook: a ZIP
// package of fixed text templates with the cells, shared strings, styles and column widths
// put in. "Sheet1" holds the data, "Sheet2" and "Sheet3" are empty. The same object writes the
// model as an OpenDocument spreadsheet instead (oocalchelper_ods.cpp), whose automatic styles
// (one per column, one number style per format, one cell style per font and format pair) all
// live in content.xml.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/archive.h"

namespace Velmora::Tolk {

class CMiniExcel;
class FileAutoRemove;

class OOoCalcHelper {
 public:
  // The model is not owned.
  explicit OOoCalcHelper(CMiniExcel* worksheet);
  ~OOoCalcHelper();
  OOoCalcHelper(const OOoCalcHelper&) = delete;
  OOoCalcHelper& operator=(const OOoCalcHelper&) = delete;

  // Writes the whole package. An empty path: ERR_WRONG_PARAM before anything is made; the
  // archive's ERR_FILE_CREATE and ERR_FILE_IO pass through, and after a failure the archive is
  // closed and nothing stays at the path. Sets every written cell's styleIndex.
  void WriteToExcel2007(const std::u16string& path);

  // Writes the OpenDocument spreadsheet: "mimetype" (stored), "content.xml" and the manifest
  // naming these. An empty path: ERR_WRONG_PARAM before anything is made; a cell whose font or
  // format index lies outside the model's tables: ERR_INCONSISTENCY. The archive's
  // ERR_FILE_CREATE and ERR_FILE_IO pass through; after a failure the archive is closed and
  // nothing stays at the path. The model is not changed.
  void WriteODS(const std::u16string& path);

  // The number of the cell style ("ce" + number) of a cell in these font and format indexes,
  // made on first use together with the declaration of its face name. Needs the font merge map.
  std::int32_t GetCellStyleNumberAndHandleFonts(std::int32_t fontIndex, std::int32_t formatIndex);

  // Called with the name of every package entry once it is open; a test makes the archive fail
  // at that entry by throwing from it.
  static inline std::function<void(const std::u16string&)> entryHookForTesting;

  std::vector<std::unique_ptr<std::pair<std::int32_t, std::int32_t>>> cellStyles;  // ODS
  std::vector<std::string> fontFaces;                                              // ODS
  std::vector<std::int32_t> canonicalFont;                                          // ODS
  CMiniExcel* worksheet = nullptr;
  bool wrapText = false;
  ArchiveHandle archive = nullptr;

 private:
  struct XlsxStyle {
    std::int32_t formatIndex;
    std::int32_t fontIndex;
    std::int32_t rotation;
    bool operator==(const XlsxStyle&) const = default;
  };

  void BeginEntry(const char16_t* name);
  void EndEntry(std::string& text);
  // Closes the finished package and keeps its file (`partial` lets it go).
  void FinishArchive(FileAutoRemove& partial);
  // After a failure: closes the package, if one is open, swallowing what the close throws.
  void AbandonArchive() noexcept;
  std::size_t CollectCellStyles(std::vector<XlsxStyle>& styles);
  void BuildFontMergeMap();
  void WriteOdsContent();
  void WriteOdsStyles(std::string& text);
  void WriteOdsRows(std::string& text);
  void WriteSheet1(const std::vector<XlsxStyle>& styles);
  void WriteSharedStrings(std::size_t textCells);
  void WriteStyles(const std::vector<XlsxStyle>& styles);

  // The positions of `cellStyles` by (representative font, format), so that a large sheet
  // does not search the list for every cell.
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> cellStyleIndex;
};

// SpreadsheetML's textRotation for a rotation in degrees: 1 to 90 as they are, 270 to 359 as
// 90 + (360 - degrees), 91 to 180 as 90, 181 to 269 as 180; 0 for none.
std::int32_t XlsxTextRotation(std::int32_t degrees);
// The format code of a stored number-format string: a leading "$", pound or yen byte becomes a
// currency code, a leading "E" the euro's.
std::u16string XlsxFormatCode(const std::string& format);
// Whether a font colour is left to the reader's default: the automatic colour, black, or white
// and the colours too near it to show.
bool SheetColourIsAutomatic(std::uint32_t colour);
// The shortest text that reads back as the same double.
std::string XlsxNumberText(double value);

// What an ODS number style makes of a stored format string: percentage when it holds "%",
// else currency when it holds "$", else a plain number; grouping with "#,##"; the "0"s before
// the first "." count as integer digits, those after it as decimal places.
struct OdsNumberStyle {
  enum Kind { kNumber, kCurrency, kPercentage } kind = kNumber;
  bool grouping = false;
  std::int32_t integerDigits = 0;
  std::int32_t decimalPlaces = 0;
};
OdsNumberStyle OdsAnalyseFormat(const std::string& format);
// A column width stored in the model as ODS text: width / 2000 inches, at most 2.2, with six
// decimals and "in" (2080 gives "1.040000in").
std::string OdsColumnWidth(std::int32_t width);

}  // namespace Velmora::Tolk
