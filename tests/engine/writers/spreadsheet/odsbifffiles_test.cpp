// The generated spreadsheet PDFs converted to ODS and BIFF2 by tolkdoc: the ODS read back by
// python3-odf against each workbook's cells and pdftotext -layout in the same run, the BIFF2
// file read by python3-xlrd against openpyxl's reading of the XLSX of the same pages, and
// LibreOffice's CSV of both against our CSV.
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

TEST(OdsBiffFilesTest, GeneratedSpreadsheetsReadBackCellForCell) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::ExitsWith("/usr/bin/python3 -c 'import openpyxl, odf, xlrd' 2>/dev/null"))
    GTEST_SKIP() << "tolkdoc, pdftotext, openpyxl, python3-odf or python3-xlrd missing";
  static const std::regex biff(R"re(BIFF same=(\S+))re");
  static const std::regex office(R"re(SOFFICE ods=(\S+) xls=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  for (const char* name : kWorkbookFixtures) {
    SCOPED_TRACE(name);
    std::string out;
    ASSERT_NO_FATAL_FAILURE(CheckWorkbookCells("odsbiffcells.py", name, folder.Path(), out));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, biff)) << out;
    EXPECT_EQ(std::stod(m[1]), 1.0) << out;
    ASSERT_TRUE(std::regex_search(out, m, office)) << out;
    if (std::stod(m[1]) >= 0) {
      EXPECT_EQ(std::stod(m[1]), 1.0) << out;
      EXPECT_EQ(std::stod(m[2]), 1.0) << out;
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
