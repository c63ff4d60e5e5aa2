// The generated spreadsheet PDFs converted to XLSX by tolkdoc and read back by openpyxl, against
// each workbook's cells, pdftotext -layout in the same run, and LibreOffice's CSV of the XLSX
// against our CSV of the same pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {
namespace {

TEST(XlsxFilesTest, GeneratedSpreadsheetsReadBackCellForCell) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::ExitsWith("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null"))
    GTEST_SKIP() << "tolkdoc, pdftotext or openpyxl missing";
  static const std::regex office(R"re(SOFFICE same=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  for (const char* name : kWorkbookFixtures) {
    SCOPED_TRACE(name);
    std::string out;
    ASSERT_NO_FATAL_FAILURE(CheckWorkbookCells("xlsxcells.py", name, folder.Path(), out));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, office)) << out;
    if (std::stod(m[1]) >= 0) {
      EXPECT_EQ(std::stod(m[1]), 1.0) << out;
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
