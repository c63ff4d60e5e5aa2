// The page structure of generated PDFs, through pdflayout -lines and -tables: the tables of
// spreadsheets against the cells they are known to hold (and against pdftotext -layout on the
// same files), the blocks of a Writer page and the rows of single-column Writer pages against
// pdftotext. Every page of the shared corpus is built in the page walk of the corpus checks
// (tests/pdf/dal/pagewalk_corpus_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

bool StructureToolsPresent() {
  return Velmora::Testing::HaveTool("pdftotext") &&
         !std::string(Velmora::Testing::Paths::PdfLayout()).empty();
}

std::string StructureFixture(const std::string& name) {
  return (fs::path(QUARLIN_TEST_DATA_DIR) / "layout" / name).string();
}

std::string StructureLayout(const std::string& options, const std::string& file, int* status = nullptr) {
  return RunCommand(ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " " + options + " " + ShellQuote(file),
                    status);
}

std::vector<std::string> StructureLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::string Collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct StructureRow {
  int y;
  char kind;
  int block;
  std::string text;
};

std::vector<StructureRow> StructureRows(const std::string& out) {
  static const std::regex row(R"re(^ROW \d+ y=(-?\d+) x=\S+ ([PT])(-?\d+) fill=\S+ "(.*)"$)re");
  std::vector<StructureRow> rows;
  for (const std::string& line : StructureLines(out)) {
    std::smatch m;
    if (std::regex_match(line, m, row)) rows.push_back({std::stoi(m[1]), m.str(2)[0], std::stoi(m[3]), m[4]});
  }
  return rows;
}

// The tables of every generated spreadsheet, in spreadsheet mode, against their truth and
// against pdftotext -layout's runs in the same run.
TEST(PageStructureFilesTest, SpreadsheetCellsMatchTheirTruth) {
  if (!StructureToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const std::string compare = (fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/layoutcompare.py").string();
  const struct {
    const char* name;
    double least;
  } sheets[] = {{"sheet-numeric-grid", 1.0},
                {"sheet-text-numbers", 0.97},
                {"sheet-dates", 0.97},
                {"sheet-two-pages", 0.97},
                {"sheet-two-tables", 0.97}};
  static const std::regex cells(R"re(^CELLS \S+ (\d+) cells_ours=(\S+) cells_poppler=(\S+)$)re");
  for (const auto& [name, least] : sheets) {
    SCOPED_TRACE(name);
    int status = 0;
    const std::string out =
        RunCommand("/usr/bin/python3 " + ShellQuote(compare) + " --pdflayout " +
                       ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " --cells " +
                       ShellQuote(StructureFixture(std::string(name) + ".json")) + " --spreadsheet " +
                       ShellQuote(StructureFixture(std::string(name) + ".pdf")),
                   &status);
    ASSERT_EQ(status, 0) << out;
    int pages = 0;
    for (const std::string& line : StructureLines(out)) {
      std::smatch m;
      if (!std::regex_match(line, m, cells)) continue;
      ++pages;
      const double ours = std::stod(m[2]), poppler = std::stod(m[3]);
      EXPECT_GE(ours, least) << line;
      EXPECT_GE(ours, poppler) << line;
    }
    EXPECT_GT(pages, 0) << out;
  }
}

// The numeric grid is one table of 21 rows, clustered into six columns without two tokens in a
// cell, and its numbers are right-aligned.
TEST(PageStructureFilesTest, NumericGridIsOneRightAlignedTable) {
  if (!StructureToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const std::string out =
      StructureLayout("-spreadsheet -tables -tokens", StructureFixture("sheet-numeric-grid.pdf"));
  static const std::regex cell(R"re(^CELL (\d+) (\d+) (\d+) align=(\d) "(.*)"$)re");
  int tokens = 0, cellCount = 0;
  std::vector<std::string> tables;
  for (const std::string& line : StructureLines(out)) {
    if (line.rfind("TABLE ", 0) == 0) tables.push_back(line);
    if (line.rfind("TOKEN ", 0) == 0) ++tokens;
    std::smatch m;
    if (!std::regex_match(line, m, cell)) continue;
    ++cellCount;
    // Two tokens in one cell would show as one cell of two words.
    EXPECT_EQ(m.str(5).find(' '), std::string::npos) << line;
    if (std::stoi(m[2]) > 1) {
      EXPECT_EQ(m.str(4), "3") << line;
    }
  }
  EXPECT_EQ(tables, std::vector<std::string>{"TABLE 0 rows=21 cols=6"});
  EXPECT_EQ(cellCount, 21 * 6);
  EXPECT_EQ(tokens, cellCount);
}

// A Writer page with a paragraph, a borderless table and a closing paragraph.
TEST(PageStructureFilesTest, WriterParagraphTableParagraph) {
  if (!StructureToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const std::string out = StructureLayout("-lines -tokens", StructureFixture("paragraphs-table.pdf"));
  const std::vector<StructureRow> rows = StructureRows(out);
  ASSERT_FALSE(rows.empty()) << out;
  std::vector<std::string> blocks;
  for (const StructureRow& row : rows) {
    const std::string block = row.kind + std::to_string(row.block);
    if (blocks.empty() || blocks.back() != block) blocks.push_back(block);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"P0", "T0", "P1"}));
  // Each token to its row (the nearest baseline): rows of a single token are paragraph rows.
  std::map<std::size_t, int> tokensOf;
  for (const std::string& line : StructureLines(out)) {
    if (line.rfind("TOKEN ", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    double x0, top, x1, baseline;
    fields >> x0 >> top >> x1 >> baseline;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (std::fabs(rows[i].y - baseline) < std::fabs(rows[nearest].y - baseline)) nearest = i;
    }
    ++tokensOf[nearest];
  }
  int single = 0;
  for (const auto& [row, count] : tokensOf) {
    if (count != 1) continue;
    ++single;
    EXPECT_EQ(rows[row].kind, 'P') << rows[row].text;
  }
  EXPECT_GT(single, 0);
}

// Rows of single-column Writer pages against pdftotext: the text of each row is the matching
// -layout line (runs of spaces collapsed), and there are as many rows as -bbox-layout lines.
TEST(PageStructureFilesTest, WriterRowsMatchPoppler) {
  if (!StructureToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  int lines = 0, equal = 0;
  for (const char* name : {"single-column-1.pdf", "single-column-2.pdf", "single-column-3.pdf"}) {
    SCOPED_TRACE(name);
    const std::string file = StructureFixture(name);
    const std::vector<StructureRow> rows = StructureRows(StructureLayout("-lines", file));
    std::vector<std::string> poppler;
    for (std::string line : StructureLines(RunCommand("pdftotext -layout " + ShellQuote(file) + " -"))) {
      if (!line.empty() && line[0] == '\f') line.erase(0, 1);
      line = Collapsed(line);
      if (!line.empty() && line[0] == ' ') line.erase(0, 1);
      if (!line.empty()) poppler.push_back(line);
    }
    const std::string bbox = RunCommand("pdftotext -bbox-layout " + ShellQuote(file) + " -");
    std::size_t bboxLines = 0;
    for (std::size_t at = bbox.find("<line"); at != std::string::npos; at = bbox.find("<line", at + 1))
      ++bboxLines;
    EXPECT_EQ(rows.size(), bboxLines);
    for (std::size_t i = 0; i < poppler.size(); ++i) {
      ++lines;
      if (i < rows.size() && Collapsed(rows[i].text) == poppler[i]) {
        ++equal;
      } else {
        ADD_FAILURE() << "line " << i + 1 << ": " << poppler[i];
      }
    }
  }
  EXPECT_GT(lines, 40);
  EXPECT_GE(equal, 0.99 * lines);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
