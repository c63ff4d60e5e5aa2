// Writer and Ghostscript pages converted to RTF through the page walk and read back by
// LibreOffice: the single-column documents through tolkdoc against their truth and pdftotext,
// headers and footers in LibreOffice's master pages, a photo behind the text, a page stacked on
// itself, turned words, and a 200-inch page whose background picture stays within the pixel cap.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/limits.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

const std::filesystem::path kPageTextData = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";

std::string PageTextFilesScript(const std::string& arguments) {
  const std::string script =
      (std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" / "document" / "pagetext_check.py")
          .string();
  return Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(script) + " " + arguments);
}

// Converts the layout fixture `name` to RTF at `rtf` with `options`; `step` (if any) runs around
// the real background step. Answers the RTF text, empty after a failure.
std::string PageTextFilesConvert(const std::string& name, const std::filesystem::path& rtf, const Options& options,
                                 const std::function<void(PDF2Document&)>& afterBackground = {}) {
  const std::string source = (kPageTextData / (name + ".pdf")).string();
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    PageSteps steps = DefaultPageSteps();
    if (afterBackground) {
      steps.placeBackground = [afterBackground](PDF2Document& w) {
        w.PlaceBackground();
        afterBackground(w);
      };
    }
    const PageSteps previous = SetPageSteps(steps);
    try {
      PDF2Document(&document, 0, U8ToU16(rtf.string()), nullptr);
    } catch (...) {
      SetPageSteps(previous);
      throw;
    }
    SetPageSteps(previous);
  } catch (const Error& e) {
    ADD_FAILURE() << name << ": " << e.ToString();
    return {};
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << name << ": " << e.ToString();
    return {};
  }
  return Velmora::Testing::ReadFile(rtf);
}

std::size_t PageTextFilesCount(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

class PageTextFilesTest : public WriterEngineTest {
 protected:
  void SetUp() override {
    WriterEngineTest::SetUp();
    if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext")) {
      skip_ = true;
      return;
    }
    std::filesystem::create_directories(Path("pdf"));
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
    ASSERT_TRUE(started.IsEmpty()) << started.ToString();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
    }
    WriterEngineTest::TearDown();
  }
  bool skip_ = false;
  bool started_ = false;
};

TEST_F(PageTextFilesTest, SingleColumnDocumentsThroughTolkdoc) {
  if (skip_ || std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "LibreOffice, poppler-utils or tolkdoc missing";
  // superscripts is left out: its truth splits each raised digit from its word, which the page
  // (and so the RTF) joins.
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) precision=\S+ order=(\S+)$)");
  static const std::regex pages(R"(^PAGES \S+ pages=(\d+) source=(\d+)$)");
  const std::vector<std::string> names = {"single-column-1", "single-column-2", "single-column-3", "alignments",
                                          "shadowed",        "fake-bold",       "links",           "header-footer",
                                          "header-footer-five", "changing-header"};
  // Every document converted first, then all of them checked in one writercheck run (one
  // LibreOffice start), each against its own source and truth.
  std::string arguments = "--pages";
  for (const std::string& name : names) {
    const std::string source = (kPageTextData / (name + ".pdf")).string();
    const std::string rtf = Path(name + ".rtf").string();
    const std::string converted = Velmora::Testing::RunCommand(
        Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --to RTF --layout 1 " + Velmora::Testing::ShellQuote(rtf) +
        " " + Velmora::Testing::ShellQuote(source));
    ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << name << "\n" << converted;
    arguments += " --truth " + Velmora::Testing::ShellQuote((kPageTextData / (name + ".json")).string()) +
                 " --source " + Velmora::Testing::ShellQuote(source) + " " + Velmora::Testing::ShellQuote(rtf);
  }
  const std::string out = RunWriterCheck(arguments);
  // The report gives each document's lines, then the peers' lines for its source.
  std::istringstream in(out);
  std::string line;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    double recall = -1, order = -1, popplerRecall = -1, popplerOrder = -1;
    int ours = -1, theirs = -2;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_match(line, m, pages)) {
        ours = std::stoi(m[1]);
        theirs = std::stoi(m[2]);
      }
      if (!std::regex_match(line, m, text)) continue;
      if (m[1] == "pdftotext") {
        popplerRecall = std::stod(m[2]);
        popplerOrder = std::stod(m[3]);
      } else if (m[1] == "pdftotext-layout") {
        break;
      } else {
        recall = std::stod(m[2]);
        order = std::stod(m[3]);
      }
    }
    EXPECT_EQ(ours, theirs) << out;
    EXPECT_GE(recall, 0.99) << out;
    EXPECT_GE(recall, popplerRecall - 0.01) << out;
    EXPECT_GE(order, popplerOrder - 0.01) << out;
    EXPECT_LE(order, popplerOrder + 0.01) << out;
  }
}

// Headers and footers in LibreOffice's master pages, a photo behind the text and turned words:
// every file written first, then all of them read back by one pagetext_check run (one LibreOffice
// start), each case's lines after its CASE line.
TEST_F(PageTextFilesTest, MasterPagesPhotoAndTurnedWordsReadBack) {
  if (skip_) GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  std::vector<std::string> cases;

  Options zonesOptions;
  zonesOptions.SetAddHeader(true);
  zonesOptions.SetAddFooter(true);
  zonesOptions.SetHeaderSize(50);
  zonesOptions.SetFooterSize(50);
  zonesOptions.SetDrawHeadFootOn1stPage(true);
  const std::filesystem::path zonesRtf = Path("zones.rtf");
  const std::string zones = PageTextFilesConvert("header-footer-five", zonesRtf, zonesOptions);
  ASSERT_FALSE(zones.empty());
  EXPECT_EQ(PageTextFilesCount(zones, "{\\header\\pard"), 5u);
  cases.push_back("zones " + Velmora::Testing::ShellQuote(zonesRtf.string()) + " 'ACME Report' 'Page'");

  // The photo's placement is measured on pdftoppm's renders.
  const bool photoCase = Velmora::Testing::HaveTool("pdftoppm");
  std::string photo;
  std::smatch shape;
  if (photoCase) {
    Options photoOptions;
    photoOptions.SetSmartVectGr(false);
    photoOptions.SetImagesToBkgrnd(true);
    const std::filesystem::path photoRtf = Path("photo.rtf");
    photo = PageTextFilesConvert("photo-page", photoRtf, photoOptions);
    ASSERT_EQ(PageTextFilesCount(photo, "\\pict\\jpegblip"), 1u);
    ASSERT_TRUE(std::regex_search(
        photo, shape, std::regex(R"(\\shpleft(-?\d+)\\shptop(-?\d+)\\shpright(-?\d+)\\shpbottom(-?\d+)\\shpwr3)")));
    EXPECT_NE(photo.find("{\\sp{\\sn fBehindDocument}{\\sv 1}}"), std::string::npos);
    cases.push_back("photo " + Velmora::Testing::ShellQuote(photoRtf.string()) + " " +
                    Velmora::Testing::ShellQuote((kPageTextData / "photo-page.pdf").string()));
  }

  Options turnedOptions;
  turnedOptions.SetRotatedCharsToBkgrnd(false);
  const std::filesystem::path turnedRtf = Path("turned.rtf");
  const std::string turned = PageTextFilesConvert("rotated-words", turnedRtf, turnedOptions);
  EXPECT_NE(turned.find("{\\sp{\\sn txflTextFlow}{\\sv 2}}"), std::string::npos) << turned;
  EXPECT_NE(turned.find("{\\sp{\\sn gtextUNICODE}{\\sv Slanted45}}"), std::string::npos) << turned;
  cases.push_back("words " + Velmora::Testing::ShellQuote(turnedRtf.string()) + " Upright90 Slanted45");

  std::string arguments;
  for (const std::string& c : cases) arguments += (arguments.empty() ? "" : " -- ") + c;
  const std::string out = PageTextFilesScript(arguments);
  // Each case's lines, by its number.
  std::vector<std::string> lines(cases.size());
  {
    std::istringstream in(out);
    std::string line;
    std::size_t at = 0;
    while (std::getline(in, line)) {
      if (line.rfind("CASE ", 0) == 0) {
        at = std::stoul(line.substr(5));
      } else if (at >= 1 && at <= lines.size()) {
        lines[at - 1] += line + "\n";
      }
    }
  }
  std::size_t next = 0;
  {
    SCOPED_TRACE("header-footer-five");
    const std::string& zonesOut = lines[next++];
    EXPECT_NE(zonesOut.find("ODT 1 1 0 0"), std::string::npos) << out;
    EXPECT_NE(zonesOut.find("PERPAGE 1,1,1,1,1 1,1,1,1,1"), std::string::npos) << out;
  }
  if (photoCase) {
    SCOPED_TRACE("photo-page");
    double box[4] = {-1, -1, -1, -1}, agree = 0;
    std::istringstream in(lines[next++]);
    std::string tag;
    in >> tag >> box[0] >> box[1] >> box[2] >> box[3] >> agree;
    EXPECT_EQ(tag, "PHOTO") << out;
    if (tag == "PHOTO") {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(shape[i + 1]) / 20.0, box[i], 1.0) << i << " " << out;
      EXPECT_GE(agree, 0.95) << out;
    }
  }
  {
    SCOPED_TRACE("rotated-words");
    const std::string& wordsOut = lines[next++];
    EXPECT_NE(wordsOut.find("WORD Upright90 1"), std::string::npos) << out;
    EXPECT_NE(wordsOut.find("WORD Slanted45 1"), std::string::npos) << out;
  }
}

TEST_F(PageTextFilesTest, StackedPageKeepsItsPictureAndItsTextOnce) {
  // The page drawn twice, 1 pt apart: the paragraph chain holds each line's two copies in one
  // cell, so the overlap guard does not fire and every word is written once beside the picture.
  if (skip_) GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  Options options;
  options.SetSmartVectGr(false);
  options.SetEliminateOverlapped(false);
  const std::filesystem::path rtf = Path("overlay.rtf");
  const std::string written = PageTextFilesConvert("photo-overlay", rtf, options);
  ASSERT_FALSE(written.empty());
  EXPECT_GE(PageTextFilesCount(written, "\\pict\\jpegblip"), 1u);
  const std::string out = RunWriterCheck("--truth " +
                                         Velmora::Testing::ShellQuote((kPageTextData / "photo-overlay.json").string()) +
                                         " " + Velmora::Testing::ShellQuote(rtf.string()));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(TEXT \S+ recall=(\S+) precision=(\S+) order=(\S+))"))) << out;
  EXPECT_GE(std::stod(m[1]), 0.99) << out;
  EXPECT_GE(std::stod(m[2]), 0.99) << out;
}

TEST_F(PageTextFilesTest, TurnedWordsInTheBackgroundPicture) {
  // With rotated characters sent to the background the drawing puts the turned words into the
  // picture, which then covers the whole page although image parts are split.
  if (skip_) GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  Options options;
  options.SetRotatedCharsToBkgrnd(true);
  options.SetSplitBkgrImage(true);
  const std::string written = PageTextFilesConvert("rotated-words", Path("turned-background.rtf"), options);
  EXPECT_EQ(PageTextFilesCount(written, "\\pict\\jpegblip"), 1u) << written.substr(0, 2000);
  EXPECT_NE(written.find("\\shpleft0\\shptop0\\shpright8400\\shpbottom11900"), std::string::npos);
  EXPECT_EQ(written.find("gtextUNICODE"), std::string::npos);
  EXPECT_EQ(written.find("Upright90"), std::string::npos);
}

TEST_F(PageTextFilesTest, HugePageWithinThePixelCap) {
  if (skip_) GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  Options options;
  options.SetSmartVectGr(false);
  std::uint64_t pixels = 0;
  const std::string written = PageTextFilesConvert("big-frame", Path("big.rtf"), options,
                                                   [&](PDF2Document& w) { pixels = w.backgroundPixels; });
  EXPECT_GT(pixels, 0u);
  EXPECT_LE(pixels, Limits::kMaxPixels);
  EXPECT_NE(written.find("\\pict\\jpegblip"), std::string::npos);
}

}  // namespace Velmora::Tolk::Testing
