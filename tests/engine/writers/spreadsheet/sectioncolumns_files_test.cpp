// The column-line recalculation over generated table PDFs whose column edges the fixture
// generator knows: the lines found lie in the true gaps, the margins are skipped columns, and a
// CSV conversion through the lines reads back the table's cells at least as well as pdftotext
// -layout in the same run; and a two-page range whose even page stands 20 points left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/document/pdfdocument.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "pdf/dal/document.h"
#include "pdf/library/startup.h"
#include "pdf/io/file.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

class SectionColumnsFilesTest : public WriterEngineTest {};

TEST_F(SectionColumnsFilesTest, LinesInTheTrueGapsOfGeneratedTables) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "tolkdoc or pdftotext missing";
  const struct {
    const char* name;
    double least;
    int missingLines;  // gaps left without a line by design
  } tables[] = {{"table-ruled", 1.0, 0},
                {"table-unruled", 1.0, 0},
                // The column of "TOTAL" labels joins its left neighbour.
                {"table-total", 0.97, 1},
                {"table-debit-credit", 0.97, 0},
                {"table-heading-rules", 0.97, 0}};
  static const std::regex gaps(R"re(GAPS ok=(\d) lines=(\d+) gaps=(\d+))re");
  static const std::regex score(R"re(SCORE ours=(\S+) poppler=(\S+))re");
  Velmora::Testing::ScratchFolder folder;
  for (const auto& table : tables) {
    SCOPED_TRACE(table.name);
    int status = 0;
    const std::string out = RunSheetCellsScript("customcolumns.py", table.name, folder.Path(), status);
    ASSERT_EQ(status, 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, gaps)) << out;
    EXPECT_EQ(m[1], "1") << out;
    EXPECT_EQ(std::stoi(m[2]) + table.missingLines, std::stoi(m[3])) << out;
    EXPECT_NE(out.find("EDGES ok=1"), std::string::npos) << out;
    ASSERT_TRUE(std::regex_search(out, m, score)) << out;
    EXPECT_GE(std::stod(m[1]), table.least) << out;
    EXPECT_GE(std::stod(m[1]), std::stod(m[2])) << out;
    std::printf("COLUMNS %s %s\n", table.name, out.substr(0, out.find('\n')).c_str());
  }
}

TEST_F(SectionColumnsFilesTest, EvenPageShiftedByMirroredMargins) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const std::filesystem::path data = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";
  const std::string source = (data / "table-mirrored.pdf").string();
  const std::filesystem::path csv = Path("mirrored.csv");
  std::int32_t shift = 0;
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(Options{}, pdf, 0, nullptr);
    document.SelectAllPages();
    document.CreateCSStructs(2);
    ASSERT_EQ(document.GetPageRange(1), (PageRange{1, 2}));
    Page::CSData& record = *document.GetPage(1)->csData;
    // No header or footer bands: every row of both pages is a table row.
    record.props.UseHeader = record.props.UseFooter = false;
    // The deferred alignment makes the second page line its table up with the first's.
    record.deferredAlignment = true;
    document.RecalculateVertLines({1, 2}, 0, false, nullptr);
    record.deferredAlignment = false;
    shift = record.props.ShiftEvenPages;
    document.UpdateSelectionAfterCSEdit(1);
    document.ConvertToCSV(U8ToU16(csv.string()), nullptr);
  } catch (const Error& e) {
    FAIL() << e.ToString();
  } catch (const Mosk::Error& e) {
    FAIL() << e.ToString();
  }
  EXPECT_EQ(std::abs(shift), 20);
  const std::string out = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
      Velmora::Testing::ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools/customcolumns.py") +
      " --score " + Velmora::Testing::ShellQuote(data / "table-mirrored.json") + " " +
      Velmora::Testing::ShellQuote(source) + " " + Velmora::Testing::ShellQuote(csv));
  static const std::regex score(R"re(SCORE ours=(\S+) poppler=(\S+))re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, score)) << out;
  // Page 2 is placed in the odd page's columns, the words at its shifted left table edge (the
  // short "drift", at 53.8, ends left of the unshifted edge) included.
  EXPECT_EQ(std::stod(m[1]), 1.0) << out;
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
