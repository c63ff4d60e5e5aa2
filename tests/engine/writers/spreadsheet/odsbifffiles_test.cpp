// The generated spreadsheet PDFs converted to ODS and BIFF2 by tolkdoc: the ODS read back by
// python3-odf against each workbook's cells and pdftotext -layout in the same run, the BIFF2
// file read by python3-xlrd against openpyxl's reading of the XLSX of the same pages, and
// LibreOffice's CSV of both against our CSV.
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

TEST(OdsBiffFilesTest, GeneratedSpreadsheetsReadBackCellForCell) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::PythonImports("import openpyxl, odf, xlrd"))
    GTEST_SKIP() << "tolkdoc, pdftotext, openpyxl, python3-odf or python3-xlrd missing";
  static const std::regex biff(R"re(BIFF same=(\S+))re");
  static const std::regex office(R"re(SOFFICE ods=(\S+) xls=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  const std::vector<std::string> names(std::begin(kWorkbookFixtures), std::end(kWorkbookFixtures));
  std::vector<std::string> out;
  ASSERT_NO_FATAL_FAILURE(CheckWorkbooksCells("odsbiffcells.py", names, folder.Path(), out));
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    std::smatch m;
    if (!std::regex_search(out[k], m, biff)) {
      ADD_FAILURE() << out[k];
      continue;
    }
    EXPECT_EQ(std::stod(m[1]), 1.0) << out[k];
    if (!std::regex_search(out[k], m, office)) {
      ADD_FAILURE() << out[k];
      continue;
    }
    if (std::stod(m[1]) >= 0) {
      EXPECT_EQ(std::stod(m[1]), 1.0) << out[k];
      EXPECT_EQ(std::stod(m[2]), 1.0) << out[k];
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
