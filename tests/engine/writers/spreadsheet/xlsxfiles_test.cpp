// The generated spreadsheet PDFs converted to XLSX by tolkdoc and read back by openpyxl, against
// each workbook's cells, pdftotext -layout in the same run, and LibreOffice's CSV of the XLSX
// against our CSV of the same pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {
namespace {

TEST(XlsxFilesTest, GeneratedSpreadsheetsReadBackCellForCell) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::PythonImports("import openpyxl"))
    GTEST_SKIP() << "tolkdoc, pdftotext or openpyxl missing";
  static const std::regex office(R"re(SOFFICE same=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  const std::vector<std::string> names(std::begin(kWorkbookFixtures), std::end(kWorkbookFixtures));
  std::vector<std::string> out;
  ASSERT_NO_FATAL_FAILURE(CheckWorkbooksCells("xlsxcells.py", names, folder.Path(), out));
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    std::smatch m;
    if (!std::regex_search(out[k], m, office)) {
      ADD_FAILURE() << out[k];
      continue;
    }
    if (std::stod(m[1]) >= 0) {
      EXPECT_EQ(std::stod(m[1]), 1.0) << out[k];
    }
  }
}

// A Calc table (tests/fixtures/make_sheetruns.py) whose cells hold numbers grouped by spaces, values
// with their shares in brackets, numbers with words, and numbers shown with trailing zeros: each
// run stays one cell, in the XLSX and the CSV, and the XLSX keeps the shown decimals in the
// cell's number format.
TEST(XlsxFilesTest, SpacedRunsStayOneCellAndDecimalsKeepTheirFormat) {
  if (std::string(QUARLIN_TOLKDOC).empty() ||
      !Velmora::Testing::PythonImports("import openpyxl"))
    GTEST_SKIP() << "tolkdoc or openpyxl missing";
  Velmora::Testing::ScratchFolder folder;
  int status = 0;
  const std::string out = RunSheetCellsScript("sheetvalues.py", "sheet-runs", folder.Path(), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("CELLS 30 WRONG 0\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
