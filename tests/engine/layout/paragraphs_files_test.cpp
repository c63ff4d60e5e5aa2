// The paragraph sequence of generated PDFs and of the shared corpus, through pdflayout -seq,
// -doc and -text: reading order and paragraph starts of Writer pages against their truth and
// against pdftotext in the same run, the alignments written in the source, headers and footers.
// Every corpus page is sequenced in the page walk of the corpus checks
// (tests/pdf/dal/pagewalk_corpus_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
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

bool SequenceToolsPresent() {
  return Velmora::Testing::HaveTool("pdftotext") && !std::string(Velmora::Testing::Paths::PdfLayout()).empty();
}

std::string SequenceFixture(const std::string& name) {
  return (fs::path(QUARLIN_TEST_DATA_DIR) / "layout" / name).string();
}

std::string SequenceLayout(const std::string& options, const std::string& file, int* status = nullptr) {
  return RunCommand(ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " " + options + " " + ShellQuote(file),
                    status);
}

std::vector<std::string> SequenceLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

struct SequenceOrder {
  double ours = -1, poppler = -1, f1Ours = -1, f1Poppler = -1;
};

// layoutcompare --order over (truth, PDF) pairs in one run (pdflayout starts once per mode for
// all of them): each PDF's ORDER line, by the PDF's path.
std::map<std::string, SequenceOrder> SequenceCompareOrders(const std::vector<std::pair<std::string, std::string>>& pairs,
                                                           std::string& out) {
  const std::string compare = (fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/layoutcompare.py").string();
  std::string command =
      "/usr/bin/python3 " + ShellQuote(compare) + " --pdflayout " + ShellQuote(Velmora::Testing::Paths::PdfLayout());
  for (const auto& [truth, pdf] : pairs) command += " --order " + ShellQuote(truth) + " " + ShellQuote(pdf);
  int status = 0;
  out = RunCommand(command, &status);
  EXPECT_EQ(status, 0) << out;
  static const std::regex order(
      R"re(^ORDER (.*) order_ours=(\S+) order_poppler=(\S+) para_f1_ours=(\S+) para_f1_poppler=(\S+)$)re");
  std::map<std::string, SequenceOrder> results;
  for (const std::string& line : SequenceLines(out)) {
    std::smatch m;
    if (std::regex_match(line, m, order))
      results[m[1]] = {std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
  }
  return results;
}

SequenceOrder SequenceCompareOrder(const std::string& truth, const std::string& pdf) {
  std::string out;
  const std::map<std::string, SequenceOrder> results = SequenceCompareOrders({{truth, pdf}}, out);
  const auto found = results.find(pdf);
  const SequenceOrder result = found == results.end() ? SequenceOrder{} : found->second;
  EXPECT_GE(result.ours, 0) << out;
  return result;
}

TEST(ParagraphsFilesTest, RunningTextOrderAndParagraphs) {
  if (!SequenceToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  for (const char* name : {"single-column-1", "single-column-2", "single-column-3", "alignments"}) {
    SCOPED_TRACE(name);
    const SequenceOrder r =
        SequenceCompareOrder(SequenceFixture(std::string(name) + ".json"), SequenceFixture(std::string(name) + ".pdf"));
    EXPECT_GE(r.ours, 0.99);
    EXPECT_GE(r.ours, r.poppler - 0.005);
    EXPECT_GE(r.f1Ours, 0.9);
    EXPECT_GE(r.f1Ours, r.f1Poppler - 0.05);
  }
}

// "SEQ <line> <col> <P|T><block> align=<a> "<text>"" with HEADER or FOOTER after.
struct SequenceEntry {
  int line, column;
  std::string block;
  int alignment;
  std::string text;
  std::string mark;
};

std::vector<std::vector<SequenceEntry>> SequencePages(const std::string& out) {
  static const std::regex seq(R"re(^SEQ (-?\d+) (-?\d+) ([PT]-?\d+) align=(-?\d+) "(.*)"( HEADER| FOOTER)?$)re");
  std::vector<std::vector<SequenceEntry>> pages;
  for (const std::string& line : SequenceLines(out)) {
    if (line.rfind("PAGE ", 0) == 0) pages.emplace_back();
    std::smatch m;
    if (!pages.empty() && std::regex_match(line, m, seq))
      pages.back().push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], std::stoi(m[4]), m[5], m.str(6)});
  }
  return pages;
}

TEST(ParagraphsFilesTest, AlignmentsAsWritten) {
  if (!SequenceToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const auto pages = SequencePages(SequenceLayout("-doc", SequenceFixture("alignments.pdf")));
  ASSERT_EQ(pages.size(), 1u);
  // Per paragraph block in order: left, centred, right, justified, and the two-line one left.
  std::vector<std::pair<std::string, int>> blocks;
  std::map<std::string, int> lines;
  for (const SequenceEntry& e : pages[0]) {
    if (blocks.empty() || blocks.back().first != e.block) blocks.push_back({e.block, e.alignment});
    EXPECT_EQ(e.alignment, blocks.back().second) << e.text;
    ++lines[e.block];
  }
  const std::vector<int> expected = {1, 2, 3, 4, 1};
  ASSERT_EQ(blocks.size(), expected.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(blocks[k].second, expected[k]) << blocks[k].first;
    EXPECT_GE(lines[blocks[k].first], k + 1 < blocks.size() ? 3 : 2) << blocks[k].first;
  }
}

TEST(ParagraphsFilesTest, HeaderAndFooterOnEveryPage) {
  if (!SequenceToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  const std::string file = SequenceFixture("header-footer.pdf");
  const std::string bands = "-opt AddHeader=true -opt AddFooter=true -opt HeaderSize=50 -opt FooterSize=50";
  const auto pages = SequencePages(SequenceLayout("-doc " + bands, file));
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<std::string> headers, footers;
    for (const SequenceEntry& e : pages[p]) {
      if (e.mark == " HEADER") headers.push_back(e.text);
      if (e.mark == " FOOTER") footers.push_back(e.text);
    }
    EXPECT_EQ(headers, std::vector<std::string>{"ACME Report"});
    EXPECT_EQ(footers, std::vector<std::string>{"Page " + std::to_string(p + 1)});
  }
  // Without the bands nothing is marked.
  for (const auto& page : SequencePages(SequenceLayout("-doc", file))) {
    for (const SequenceEntry& e : page) EXPECT_EQ(e.mark, "") << e.text;
  }
}

std::vector<fs::path> SequenceCorpusFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Corpus text files whose order falls short of pdftotext's for a reason the layout rules give,
// not a fault of the sequence; each is compared all the same, but not held to the limit.
const std::map<std::string, std::string>& SequenceOrderExceptions() {
  static const std::map<std::string, std::string> exceptions = {
      {"PDFBOX-3042-003177-p2.pdf",
       "justified lines set without space glyphs, many words 0.14 to 0.167 em apart: where a "
       "word's first two letters do not touch, the space limit of token creation is 0.168 em, so "
       "such words make one token"},
      {"PDFBOX-3110-poems-beads.pdf",
       "stanzas set in two columns side by side, which the page structure reads as table rows: the "
       "sequence runs line by line across them and no column paragraph is found there"},
      {"PDFBOX-3110-poems-beads-cropbox.pdf", "the same poems as PDFBOX-3110-poems-beads.pdf"},
      {"PDFBOX-5002.pdf",
       "a 20 pt title whose baseline lies 4 pt below that of the 10 pt line beside it: rows cluster "
       "baselines within 3 pt, so the higher line comes first"},
  };
  return exceptions;
}

// The corpus's text files against the text extracted beside them: our order is not more than
// 0.02 below pdftotext's on the same file.
TEST(ParagraphsFilesTest, CorpusTextOrder) {
  const fs::path folder = fs::path(QUARLIN_CORPUS_DIR) / "text";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  if (!SequenceToolsPresent()) GTEST_SKIP() << "pdftotext or pdflayout missing";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const fs::path& pdf : SequenceCorpusFiles(folder)) {
    const fs::path truth = pdf.string() + ".txt";
    if (fs::exists(truth)) pairs.emplace_back(truth.string(), pdf.string());
  }
  std::string out;
  const std::map<std::string, SequenceOrder> results = SequenceCompareOrders(pairs, out);
  int compared = 0;
  for (const auto& [truth, file] : pairs) {
    const fs::path pdf = file;
    SCOPED_TRACE(pdf.filename().string());
    const auto found = results.find(file);
    const SequenceOrder r = found == results.end() ? SequenceOrder{} : found->second;
    EXPECT_GE(r.ours, 0) << out;
    const auto exception = SequenceOrderExceptions().find(pdf.filename().string());
    if (exception == SequenceOrderExceptions().end()) {
      EXPECT_GE(r.ours, r.poppler - 0.02);
    } else if (r.ours < r.poppler - 0.02) {
      std::cout << "[ NOTE     ] " << pdf.filename().string() << " order " << r.ours << " against pdftotext's "
                << r.poppler << ": " << exception->second << "\n";
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
