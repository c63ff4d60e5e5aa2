// The generated spreadsheet PDFs converted to CSV by tolkdoc and read back by Python's csv
// module, against each workbook's cells and against pdftotext -layout in the same run.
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

TEST(CsvFilesTest, GeneratedSpreadsheetsReadBackCellForCell) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "tolkdoc or pdftotext missing";
  const struct {
    const char* name;
    double least;
  } sheets[] = {{"sheet-numeric-grid", 1.0},
                {"sheet-text-numbers", 0.97},
                {"sheet-dates", 0.97},
                {"sheet-two-pages", 0.97},
                {"sheet-two-tables", 0.97}};
  static const std::regex score(R"re(SCORE ours=(\S+) poppler=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  for (const auto& [name, least] : sheets) {
    SCOPED_TRACE(name);
    int status = 0;
    const std::string out = RunSheetCellsScript("csvcells.py", name, folder.Path(), status);
    ASSERT_EQ(status, 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, score)) << out;
    EXPECT_GE(std::stod(m[1]), least) << out;
    EXPECT_GE(std::stod(m[1]), std::stod(m[2])) << out;
    EXPECT_NE(out.find("NUMBERS quoted=0 grouped=0"), std::string::npos) << out;
    EXPECT_NE(out.find("PREVIEW same=1"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
