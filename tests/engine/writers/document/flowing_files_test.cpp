// Writer documents of one column analysed by the real pipeline, each page's paragraphs written by
// the flowing writer into the RTF frame, and the files read back by LibreOffice through
// writercheck: its words against the source's truth and pdftotext, and its lines placed where
// the source shows them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "engine/document/pdfdocument.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// The page text as the page walk will write it: the document sequence of the page, paragraph
// by paragraph through the flowing writer.
void FlowingFilesWritePage(PDF2Document& w) {
  w.WriteRtfFirstParagraphMark();
  w.WriteRtfPageBookmark();
  if (w.page->tokenizer) {
    Tokenizer& analyser = *w.page->tokenizer;
    analyser.BuildPageStructure(false, true);
    Token* head = analyser.BuildParagraphsForDocument(true, w.page);
    const auto flows = [](const Token& t) {
      return t.isParagraphLine && t.kind == Token::kText && t.columnParagraphIndex <= 0 && t.gridTableIndex < 0;
    };
    for (Token* t = head; t; t = t->next) {
      if (flows(*t) && !t->isBlank && t->isSelected) {
        w.firstTokenWritten = t;
        break;
      }
    }
    for (Token* t = head; t;) {
      if (!flows(*t)) {
        t = t->next;
        continue;
      }
      w.currentParagraphGroup = t->blockIndex;
      w.paragraphBounds = {};
      CalcParagraphBounds(w.paragraphBounds, t);
      Token* last = w.WriteFlowingParagraph(t, w.variant, 0, 0, false);
      t = last ? last->next : nullptr;
    }
  }
  w.WriteRtfSectionBreak();
}

struct FlowingFilesScores {
  bool opened = false;
  double recall = -1, order = -1, popplerRecall = -1, popplerOrder = -1, placed = -1;
};

struct FlowingFilesCase {
  std::string name, rtf, source, truth;
};

// All the RTF files checked in one writercheck run (one LibreOffice start), each against its
// own source and truth; the scores in the cases' order.
std::vector<FlowingFilesScores> FlowingFilesCheck(const std::vector<FlowingFilesCase>& cases) {
  std::string arguments = "--lines";
  for (const FlowingFilesCase& c : cases)
    arguments += " --truth " + Velmora::Testing::ShellQuote(c.truth) + " --source " +
                 Velmora::Testing::ShellQuote(c.source) + " " + Velmora::Testing::ShellQuote(c.rtf);
  const std::string out = RunWriterCheck(arguments);
  std::vector<FlowingFilesScores> all(cases.size());
  static const std::regex check(R"(^CHECK \S+ .*$)");
  static const std::regex opened(R"(^CHECK \S+ .*office=ok$)");
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) precision=\S+ order=(\S+)$)");
  static const std::regex lines(R"(^LINES \S+ placed=(\S+) lines=\d+$)");
  // Each file's lines start with its CHECK line; the peers' lines of its source follow them.
  std::size_t at = 0;
  bool first = true;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, check)) {
      if (!first) ++at;
      first = false;
      if (at >= all.size()) break;
      all[at].opened = std::regex_match(line, opened);
    }
    if (first) continue;
    FlowingFilesScores& scores = all[at];
    if (std::regex_match(line, m, lines)) scores.placed = std::stod(m[1]);
    if (std::regex_match(line, m, text)) {
      if (m[1] == "pdftotext") {
        scores.popplerRecall = std::stod(m[2]);
        scores.popplerOrder = std::stod(m[3]);
      } else if (m[1] != "pdftotext-layout") {
        scores.recall = std::stod(m[2]);
        scores.order = std::stod(m[3]);
      }
    }
  }
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_TRUE(all[k].opened) << cases[k].name << "\n" << out;
  return all;
}

}  // namespace

class FlowingFilesTest : public WriterEngineTest {};

TEST_F(FlowingFilesTest, WriterDocumentsReadBack) {
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  const std::filesystem::path data = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";
  std::vector<FlowingFilesCase> cases;
  for (const std::string name : {"single-column-1", "single-column-2", "single-column-3", "alignments"}) {
    SCOPED_TRACE(name);
    const std::string source = (data / (name + ".pdf")).string();
    const std::filesystem::path rtf = Path(name + ".rtf");
    try {
      auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                       Mosk::DAL::DocumentOptions{});
      PDF::Document document(Options{}, pdf, 0, nullptr);
      document.SelectAllPages();
      RecordingSteps steps({{"writePageText", FlowingFilesWritePage}});
      PDF2Document(&document, 0, U8ToU16(rtf.string()), nullptr);
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
      continue;
    } catch (const Mosk::Error& e) {
      ADD_FAILURE() << e.ToString();
      continue;
    }
    cases.push_back({name, rtf.string(), source, (data / (name + ".json")).string()});
  }
  const std::vector<FlowingFilesScores> scores = FlowingFilesCheck(cases);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const FlowingFilesScores& s = scores[k];
    EXPECT_GE(s.recall, 0.99);
    EXPECT_GE(s.recall, s.popplerRecall - 0.01);
    EXPECT_GE(s.order, 0.99);
    EXPECT_GE(s.order, s.popplerOrder - 0.01);
    EXPECT_GE(s.placed, 0.95);
    std::printf("FLOWING %s recall=%.4f order=%.4f pdftotext recall=%.4f order=%.4f placed=%.4f\n",
                cases[k].name.c_str(), s.recall, s.order, s.popplerRecall, s.popplerOrder, s.placed);
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
}

}  // namespace Velmora::Tolk::Testing
