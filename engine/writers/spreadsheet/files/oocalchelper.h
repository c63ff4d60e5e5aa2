#pragma once
// Writes the worksheet model of a spreadsheet conversion as an Office Open XML workbook: a ZIP
// package of fixed text templates with the cells, shared strings, styles and column widths
// put in. "Sheet1" holds the data, "Sheet2" and "Sheet3" are empty.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/archive.h"

namespace Velmora::Tolk {

class CMiniExcel;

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
  std::size_t CollectCellStyles(std::vector<XlsxStyle>& styles);
  void WriteSheet1(const std::vector<XlsxStyle>& styles);
  void WriteSharedStrings(std::size_t textCells);
  void WriteStyles(const std::vector<XlsxStyle>& styles);
};

// SpreadsheetML's textRotation for a rotation in degrees: 1 to 90 as they are, 270 to 359 as
// 90 + (360 - degrees), 91 to 180 as 90, 181 to 269 as 180; 0 for none.
std::int32_t XlsxTextRotation(std::int32_t degrees);
// The format code of a stored number-format string: a leading "$", pound or yen byte becomes a
// currency code, a leading "E" the euro's.
std::u16string XlsxFormatCode(const std::string& format);
// The shortest text that reads back as the same double.
std::string XlsxNumberText(double value);

}  // namespace Velmora::Tolk
