// Column paragraphs of generated Writer pages and of a real two-column paper, through pdflayout
// -doc and -text: the records and their column positions, the words of every column after the
// relinking, the reading order against the truth and against pdftotext in the same run, and
// the pages that must give no record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

// An empty pdflayout path counts as a missing tool. The tests skip in that case, so a machine
// without the tools reports no failure.
bool ColumnFilesToolsPresent() {
  return Velmora::Testing::HaveTool("pdftotext") &&
         !std::string(Velmora::Testing::Paths::PdfLayout()).empty();
}

std::string ColumnFilesFixture(const std::string& name) {
  return (fs::path(QUARLIN_TEST_DATA_DIR) / "layout" / name).string();
}

// Empty lines are kept as items, but a newline at the very end adds none.
std::vector<std::string> ColumnFilesLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Any run of blanks or line breaks separates two words, so texts that differ only in how they are
// broken into lines give equal lists.
std::vector<std::string> ColumnFilesWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// One entry of the reading order. Record and column count from 1, and the zeros remain when no COL
// line follows the entry, which means that it belongs to no record.
struct ColumnFilesEntry {
  std::string text;
  int record = 0, column = 0, mark = 0;
};

struct ColumnFilesPage {
  // Per record, its column lefts in twips.
  std::vector<std::vector<int>> records;
  // In the order in which the tool prints them, which the tests take as the reading order.
  std::vector<ColumnFilesEntry> entries;
};

// pdflayout -doc's pages: the COLPAR records, and the SEQ entries with their COL lines.
std::vector<ColumnFilesPage> ColumnFilesDoc(const std::string& file, const std::string& options = "") {
  int status = 0;
  const std::string out = RunCommand(
      ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -doc " + options + " " + ShellQuote(file),
      &status);
  // A fatal assertion cannot be used in a function that returns a value, so a failed run is
  // reported here and the output is still parsed.
  EXPECT_EQ(status, 0) << out;
  // The greedy group runs to the last quote that still allows a match, so quotes inside the text
  // are kept. The optional HEADER or FOOTER after it does not get into the text.
  static const std::regex seq(R"re(^SEQ -?\d+ -?\d+ [PT]-?\d+ align=-?\d+ "(.*)"( HEADER| FOOTER)?$)re");
  static const std::regex colpar(R"re(^COLPAR (\d+) (.*)$)re");
  static const std::regex col(R"re(^COL (\d+) (\d+) (\d+)$)re");
  std::vector<ColumnFilesPage> pages;
  for (const std::string& line : ColumnFilesLines(out)) {
    std::smatch m;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // test for the prefix.
    if (line.rfind("PAGE ", 0) == 0) {
      pages.emplace_back();
    } else if (pages.empty()) {
      // Lines before the first PAGE have no page to go to, and back() below needs at least one.
      continue;
    } else if (std::regex_match(line, m, colpar)) {
      std::vector<int> lefts;
      // The columns are separated by commas and only the number before the colon is kept:
      // "1430:4360,6430:4360" gives 1430 and 6430.
      std::istringstream in(m.str(2));
      std::string column;
      while (std::getline(in, column, ',')) lefts.push_back(std::stoi(column.substr(0, column.find(':'))));
      pages.back().records.push_back(lefts);
      // The record has just been added, so the size is the number it must carry: records count 1,
      // 2 and so on, starting again on each page.
      EXPECT_EQ(std::stoi(m[1]), static_cast<int>(pages.back().records.size())) << line;
    } else if (std::regex_match(line, m, seq)) {
      // The entry starts outside any record; a COL line that follows fills in the rest.
      pages.back().entries.push_back({m[1], 0, 0, 0});
    } else if (std::regex_match(line, m, col) && !pages.back().entries.empty()) {
      // A COL line describes the SEQ entry printed before it, so the order of the output lines
      // matters. A COL line ahead of the first entry of a page is passed over.
      ColumnFilesEntry& e = pages.back().entries.back();
      e.record = std::stoi(m[1]);
      e.column = std::stoi(m[2]);
      e.mark = std::stoi(m[3]);
    }
  }
  return pages;
}

// A truth's list as one line per item: "column_words" as "<page> <column> <words>", and
// "column_lefts" as one number a line.
std::vector<std::string> ColumnFilesTruth(const std::string& truth, const std::string& key) {
  // Pages and columns are printed counting from 0. For "tables" each table row becomes one line
  // with its cells separated by blanks, and the rows of all tables follow each other without a
  // break.
  const std::string script =
      "import json,sys\n"
      "t=json.load(open(sys.argv[1]))\n"
      "if sys.argv[2]=='column_words':\n"
      "  [print(p,c,' '.join(w)) for p,page in enumerate(t['column_words']) for c,w in enumerate(page)]\n"
      "elif sys.argv[2]=='tables':\n"
      "  [print(' '.join(r)) for table in t['tables'] for r in table]\n"
      "else:\n"
      "  [print(v) for v in t[sys.argv[2]]]\n";
  return ColumnFilesLines(
      RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(truth) + " " + key));
}

// The scores stay at -1 when no ORDER line was read. That is below every limit used here, so a
// comparison without a result fails the test and cannot pass as a good one.
struct ColumnFilesOrder {
  double ours = -1, poppler = -1;
};

ColumnFilesOrder ColumnFilesCompareOrder(const std::string& truth, const std::string& pdf) {
  const std::string compare = (fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/layoutcompare.py").string();
  int status = 0;
  const std::string out = RunCommand("/usr/bin/python3 " + ShellQuote(compare) + " --pdflayout " +
                                         ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " --order " +
                                         ShellQuote(truth) + " " + ShellQuote(pdf),
                                     &status);
  static const std::regex order(R"re(^ORDER .* order_ours=(\S+) order_poppler=(\S+) .*$)re");
  ColumnFilesOrder result;
  for (const std::string& line : ColumnFilesLines(out)) {
    std::smatch m;
    // Other output of the script is skipped; if several lines matched, the last one would count.
    if (std::regex_match(line, m, order)) result = {std::stod(m[1]), std::stod(m[2])};
  }
  EXPECT_EQ(status, 0) << out;
  return result;
}

TEST(ColumnParagraphsFilesTest, WriterColumnsFoundAndRelinked) {
  if (!ColumnFilesToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  for (const char* name : {"columns-two", "columns-three", "columns-rule"}) {
    SCOPED_TRACE(name);
    const std::string truth = ColumnFilesFixture(std::string(name) + ".json");
    const std::vector<std::string> lefts = ColumnFilesTruth(truth, "column_lefts");
    const std::vector<std::string> columnWords = ColumnFilesTruth(truth, "column_words");
    const auto pages = ColumnFilesDoc(ColumnFilesFixture(std::string(name) + ".pdf"));
    // The truth has one line for each column of each page. This equality makes the index p *
    // lefts.size() + c below valid for all pages.
    ASSERT_EQ(pages.size() * lefts.size(), columnWords.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const ColumnFilesPage& page = pages[p];
      ASSERT_EQ(page.records.size(), 1u);
      ASSERT_EQ(page.records[0].size(), lefts.size());
      for (std::size_t c = 0; c < lefts.size(); ++c) {
        // The truth is in points and the record in twips, 20 to a point. A left of 72 points
        // becomes 1440, and anything from 1410 to 1470 passes, which is 1.5 points either way.
        EXPECT_LE(std::abs(page.records[0][c] - std::lround(std::stod(lefts[c]) * 20)), 30)
            << "column " << c + 1;
      }
      // Column by column: the entries of the record in one run, their columns rising, and
      // each column's words those of the source.
      std::vector<std::string> words(lefts.size());
      // 0 means that no entry of the record has come yet, since columns count from 1.
      int lastColumn = 0;
      bool ended = false;
      for (const ColumnFilesEntry& e : page.entries) {
        if (e.record == 0) {
          // Entries ahead of the record do no harm. The first outside entry after the record has
          // begun closes it, and any record entry after that fails the check below.
          ended = ended || lastColumn > 0;
          continue;
        }
        EXPECT_FALSE(ended) << "the record's entries stand together: " << e.text;
        EXPECT_GE(e.column, lastColumn) << e.text;
        lastColumn = e.column;
        // Both limits are fatal because the column is used as an index into words two lines
        // further down.
        ASSERT_GE(e.column, 1);
        ASSERT_LE(e.column, static_cast<int>(lefts.size()));
        words[e.column - 1] += (words[e.column - 1].empty() ? "" : " ") + e.text;
      }
      for (std::size_t c = 0; c < lefts.size(); ++c) {
        // The truth runs page by page with the columns inside: for two columns, the first column
        // of the second page is item 1 * 2 + 0 = 2.
        const std::string& expected = columnWords[p * lefts.size() + c];
        // This cuts off the page and column numbers. In "0 1 The" the search from index 2 finds
        // the blank at 3, and the words start at 4. It relies on a page number of one digit, so on
        // at most ten pages.
        EXPECT_EQ(ColumnFilesWords(words[c]), ColumnFilesWords(expected.substr(expected.find(' ', 2) + 1)))
            << "column " << c + 1;
      }
    }
    const ColumnFilesOrder order =
        ColumnFilesCompareOrder(truth, ColumnFilesFixture(std::string(name) + ".pdf"));
    EXPECT_GE(order.ours, 0.97);
    // The order may fall behind the one from pdftotext by no more than 0.01, in addition to the
    // fixed limit above.
    EXPECT_GE(order.ours, order.poppler - 0.01);
  }
}

// The last case reads a file that gives one record on each page in the test above, so there only
// the option can be the reason that none appears.
TEST(ColumnParagraphsFilesTest, PagesWithoutColumns) {
  if (!ColumnFilesToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  struct Case {
    const char* file;
    const char* options;
  } const cases[] = {
      {"single-column-1.pdf", ""},
      {"paragraphs-table.pdf", ""},
      {"columns-two.pdf", "-opt NoColPars=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.options);
    const auto pages = ColumnFilesDoc(ColumnFilesFixture(c.file), c.options);
    // Without a page the loop below would check nothing and the case would pass.
    ASSERT_FALSE(pages.empty());
    for (const ColumnFilesPage& page : pages) {
      EXPECT_TRUE(page.records.empty());
      // The page must still have its entries; a page that lost its text would otherwise count as
      // one without columns.
      EXPECT_FALSE(page.entries.empty());
      for (const ColumnFilesEntry& e : page.entries) EXPECT_EQ(e.record, 0) << e.text;
    }
  }
}

TEST(ColumnParagraphsFilesTest, NewsletterHeadingAndTableStayOut) {
  if (!ColumnFilesToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const std::string truth = ColumnFilesFixture("columns-newsletter.json");
  const auto pages = ColumnFilesDoc(ColumnFilesFixture("columns-newsletter.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  const ColumnFilesPage& page = pages[0];
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_EQ(page.records[0].size(), 2u);
  // The heading: the first entry, alone and outside the record; the table's cells outside too.
  ASSERT_FALSE(page.entries.empty());
  EXPECT_EQ(page.entries.front().record, 0);
  // Mark 1 stands on the first entry of a stretch.
  EXPECT_EQ(page.entries[1].mark, 1) << "the stretch starts right after the heading";
  std::vector<std::string> cells;
  for (const std::string& row : ColumnFilesTruth(truth, "tables")) {
    for (const std::string& w : ColumnFilesWords(row)) cells.push_back(w);
  }
  // With no cells the limit on found would be 0 and the check at the end would hold for any
  // output.
  ASSERT_FALSE(cells.empty());
  std::size_t found = 0;
  for (const ColumnFilesEntry& e : page.entries) {
    for (const std::string& w : ColumnFilesWords(e.text)) {
      // Only words outside the record count. Each occurrence is counted, and so is a word of the
      // heading if it is equal to a word of a cell.
      if (std::find(cells.begin(), cells.end(), w) != cells.end() && e.record == 0) ++found;
    }
    if (e.record != 0) {
      for (const std::string& w : ColumnFilesWords(e.text)) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(w[0])))
            << "a table number in the stretch: " << e.text;
      }
    }
  }
  // Nine tenths in whole numbers, rounded down: with 55 cell words the limit is 49.
  EXPECT_GE(found, cells.size() * 9 / 10);
  const ColumnFilesOrder order = ColumnFilesCompareOrder(truth, ColumnFilesFixture("columns-newsletter.pdf"));
  EXPECT_GE(order.ours, 0.97);
}

// Words with a line-end hyphen joined to the next word, as pdftotext joins them.
std::vector<std::string> ColumnFilesJoinedWords(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& w : ColumnFilesWords(text)) {
    // The split into words loses the line ends, so any word ending in a hyphen is joined to the
    // next, even inside a line. A hyphen standing alone is left as it is.
    if (!out.empty() && out.back().size() > 1 && out.back().back() == '-') {
      out.back().pop_back();
      // The joined word can itself end in a hyphen and then takes the next one too: "ab-", "cd-",
      // "ef" becomes "abcdef".
      out.back() += w;
    } else {
      out.push_back(w);
    }
  }
  return out;
}

// The longest common subsequence of two word lists over the first one's length.
double ColumnFilesOrderScore(const std::vector<std::string>& truth, const std::vector<std::string>& words) {
  // An empty truth scores 0, which also avoids the division by zero at the end.
  if (truth.empty()) return 0;
  // Two rows are enough for the table: row[j] is the best match of the truth so far with the first
  // j words. Element 0 stays 0 in both and stands for no words at all.
  std::vector<int> row(words.size() + 1, 0), next(words.size() + 1, 0);
  for (const std::string& t : truth) {
    for (std::size_t j = 0; j < words.size(); ++j) {
      // With truth a b c and words a c b the rows become 1 1 1, then 1 1 2, then 1 2 2. The result
      // is 2 of 3, about 0.67.
      next[j + 1] = t == words[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
    }
    // The old values left in next do no harm, because each element from 1 on is written before it
    // is read.
    std::swap(row, next);
  }
  // Only truth words that are missing or out of order lower the score. Extra words in the other
  // list cost nothing.
  return static_cast<double>(row.back()) / static_cast<double>(truth.size());
}

TEST(ColumnParagraphsFilesTest, TwoColumnPaper) {
  const std::string file = (fs::path(QUARLIN_CORPUS_DIR) / "samples" / "multicolumn.pdf").string();
  if (!fs::exists(file)) GTEST_SKIP() << "corpus absent";
  if (!ColumnFilesToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const auto pages = ColumnFilesDoc(file);
  // The loop below reads the first two pages by index. The third page is only counted, and nothing
  // is asked of its records.
  ASSERT_EQ(pages.size(), 3u);
  // The two full body pages: one stretch of two columns each.
  for (std::size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    ASSERT_EQ(pages[p].records.size(), 1u);
    EXPECT_EQ(pages[p].records[0].size(), 2u);
  }
  // pdftotext's default order as the reference. It reads the paragraph that continues at the
  // top of page 1's right column before the abstract of the left column, which costs this
  // measure about 9 points that the column order does not lose.
  const std::vector<std::string> reference =
      ColumnFilesJoinedWords(RunCommand("pdftotext " + ShellQuote(file) + " -"));
  // Both texts go through the same joining, so a word divided at a line end in one and whole in
  // the other does not count as a difference.
  const std::vector<std::string> ours = ColumnFilesJoinedWords(
      RunCommand(ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -text " + ShellQuote(file)));
  EXPECT_GE(ColumnFilesOrderScore(reference, ours), 0.88);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
