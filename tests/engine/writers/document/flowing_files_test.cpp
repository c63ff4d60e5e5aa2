// Writer documents of one column analysed by the real pipeline, each page's paragraphs written by
// the flowing writer into the RTF frame, and the files read back by LibreOffice through
// writercheck: its words against the source's truth and pdftotext, and its lines placed where
// the source shows them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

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

FlowingFilesScores FlowingFilesCheck(const std::string& rtf, const std::string& source, const std::string& truth) {
  const std::string out = RunWriterCheck("--lines --truth " + Velmora::Testing::ShellQuote(truth) + " --source " +
                                         Velmora::Testing::ShellQuote(source) + " " + Velmora::Testing::ShellQuote(rtf));
  FlowingFilesScores scores;
  static const std::regex check(R"(^CHECK \S+ .*office=ok$)");
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) precision=\S+ order=(\S+)$)");
  static const std::regex lines(R"(^LINES \S+ placed=(\S+) lines=\d+$)");
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, check)) scores.opened = true;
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
  EXPECT_TRUE(scores.opened) << out;
  return scores;
}

}  // namespace

class FlowingFilesTest : public WriterEngineTest {};

TEST_F(FlowingFilesTest, WriterDocumentsReadBack) {
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const std::filesystem::path data = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";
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
    const FlowingFilesScores s = FlowingFilesCheck(rtf.string(), source, (data / (name + ".json")).string());
    EXPECT_GE(s.recall, 0.99);
    EXPECT_GE(s.recall, s.popplerRecall - 0.01);
    EXPECT_GE(s.order, 0.99);
    EXPECT_GE(s.order, s.popplerOrder - 0.01);
    EXPECT_GE(s.placed, 0.95);
    std::printf("FLOWING %s recall=%.4f order=%.4f pdftotext recall=%.4f order=%.4f placed=%.4f\n", name.c_str(),
                s.recall, s.order, s.popplerRecall, s.popplerOrder, s.placed);
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
}

}  // namespace Velmora::Tolk::Testing
