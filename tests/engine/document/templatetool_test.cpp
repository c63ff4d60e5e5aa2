// Templates through tolkdoc: a template loaded, saved and loaded again gives the same page ranges
// of a plain-text document; and, once page input and the spreadsheet writer convert, a structure saved
// as a template and applied to a fresh document of the same file gives an equal workbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/officeconvert.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

std::string TplToolRun(const std::string& arguments, int* status) {
  return RunCommand(ShellQuote(QUARLIN_TOLKDOC) + " " + arguments, status);
}

void TplToolWrite(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(TemplateToolTest, LoadSaveAndLoadAgain) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  Velmora::Testing::ScratchFolder folder;
  // Enough lines for several pages.
  std::string lines;
  for (int i = 1; i <= 400; ++i) lines += "line " + std::to_string(i) + "\n";
  TplToolWrite(folder / "lines.txt", lines);
  const std::string file = (folder / "lines.txt").string();
  int status = -1;
  const std::string pages = TplToolRun(ShellQuote(file), &status);
  ASSERT_EQ(status, 0) << pages;
  ASSERT_EQ(pages.rfind("PAGES ", 0), 0u) << pages;
  const std::size_t count = std::stoul(pages.substr(6));
  ASSERT_GE(count, 3u) << pages;

  // Page 1 a table, pages 2 and 3 one table range, the rest without tables.
  const auto table = [](int top) {
    return "<Section><PosTop>" + std::to_string(top) +
           "</PosTop><VertLine><Pos>0</Pos></VertLine><VertLine><Pos>200</Pos></VertLine></Section>";
  };
  TplToolWrite(folder / "in.tolkt",
               "<Tolk Version=\"8.0\"><Spreadsheet><PageGroup><PageRange>-1</PageRange>" + table(0) +
                   "</PageGroup><PageGroup><PageRange>2-3</PageRange>" + table(0) + table(300) +
                   "</PageGroup><PageGroup><PageRange>4-</PageRange>"
                   "<Section><VertLine><ColumnType>Skip</ColumnType></VertLine></Section></PageGroup>"
                   "</Spreadsheet></Tolk>");
  std::string expected = "RANGE 1 1 1\nRANGE 2 3 2\n";
  if (count > 3) expected += "RANGE 4 " + std::to_string(count) + " 1\n";
  const std::string saved = (folder / "out.tolkt").string();
  EXPECT_EQ(TplToolRun("--template " + ShellQuote(folder / "in.tolkt") + " --save-template " +
                           ShellQuote(saved) + " " + ShellQuote(file),
                       &status),
            expected);
  EXPECT_EQ(TplToolRun("--template " + ShellQuote(saved) + " " + ShellQuote(file), &status), expected);
  EXPECT_EQ(status, 0);

  // Grouping 0 makes every page a skipped range of its own; saved, they are one group.
  const std::string skipped = (folder / "skipped.tolkt").string();
  const std::string own =
      TplToolRun("--custom 0 --save-template " + ShellQuote(skipped) + " " + ShellQuote(file), &status);
  EXPECT_EQ(own.substr(0, 24), "RANGE 1 1 1\nRANGE 2 2 1\n");
  EXPECT_EQ(TplToolRun("--template " + ShellQuote(skipped) + " " + ShellQuote(file), &status),
            "RANGE 1 " + std::to_string(count) + " 1\n");

  TplToolWrite(folder / "bad.tolkt", "<Tolk Version=\"8.0\"><Spreadsheet><PageGroup/></Spreadsheet></Tolk>");
  const std::string bad =
      TplToolRun("--template " + ShellQuote(folder / "bad.tolkt") + " " + ShellQuote(file), &status);
  EXPECT_EQ(status, 1) << bad;
  EXPECT_EQ(bad.rfind("ERROR ", 0), 0u) << bad;
}

// The cells of every sheet of an XLSX, one "sheet!cell=value" line each, read by openpyxl.
std::string TplToolCells(const std::filesystem::path& xlsx) {
  return RunCommand("/usr/bin/python3 -c " +
                    ShellQuote("import sys, openpyxl\n"
                               "book = openpyxl.load_workbook(sys.argv[1])\n"
                               "for sheet in book.worksheets:\n"
                               "    for row in sheet.iter_rows():\n"
                               "        for cell in row:\n"
                               "            if cell.value is not None:\n"
                               "                print(f'{sheet.title}!{cell.coordinate}={cell.value!r}')\n") +
                    " " + ShellQuote(xlsx));
}

// The first sheet of each XLSX `names` (in `folder`) as LibreOffice Calc writes it as CSV, all of
// them from one LibreOffice start.
std::vector<std::string> TplToolCalcCsv(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  Velmora::Testing::OfficeConversion conversion{"csv", folder / "csv", {}};
  for (const std::string& name : names) conversion.files.push_back(folder / (name + ".xlsx"));
  Velmora::Testing::OfficeConvert({conversion});
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::ifstream in(folder / "csv" / (name + ".csv"), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST(TemplateToolTest, TemplateAppliedToAFreshDocumentGivesEqualCells) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  const std::string file = DocumentFixture("table-plain.pdf");
  Velmora::Testing::ScratchFolder folder;
  const std::string saved = (folder / "table.tolkt").string();
  int status = -1;
  const std::string first =
      TplToolRun("--custom 2 --save-template " + ShellQuote(saved) + " --to MSExcel2007 " +
                     ShellQuote(folder / "first.xlsx") + " " + ShellQuote(file),
                 &status);
  // Page input (rotation detection) and the spreadsheet writer come later.
  if (first.find("ERR_NOT_IMPLEMENTED") != std::string::npos)
    GTEST_SKIP() << "no spreadsheet output yet: " << first;
  ASSERT_EQ(status, 0) << first;
  if (RunCommand("/usr/bin/python3 -c 'import openpyxl' && echo yes") != "yes\n")
    GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string second = TplToolRun("--template " + ShellQuote(saved) + " --to MSExcel2007 " +
                                            ShellQuote(folder / "second.xlsx") + " " + ShellQuote(file),
                                        &status);
  ASSERT_EQ(status, 0) << second;
  const std::string cells = TplToolCells(folder / "first.xlsx");
  EXPECT_FALSE(cells.empty());
  EXPECT_EQ(TplToolCells(folder / "second.xlsx"), cells);
  if (HaveTool("soffice")) {
    const std::vector<std::string> csv = TplToolCalcCsv(folder.Path(), {"first", "second"});
    EXPECT_FALSE(csv[0].empty());
    EXPECT_EQ(csv[1], csv[0]);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
