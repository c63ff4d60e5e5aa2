// The presentation writer: the package of a real LibreOffice document checked with zipinfo,
// xmllint, Pillow and LibreOffice itself; the text-fitting numbers; the slides, styles and
// frames of fixture pages; failures that leave no file.
#include "engine/writers/pdf2ooimpress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "platform/errorchain.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/engine/writers/imagetestkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

fs::path OdpSlidesPdf() { return fs::path(QUARLIN_TEST_DATA_DIR) / "layout" / "slides.pdf"; }

std::string OdpCheck(const std::string& args) {
  return Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " " +
      Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" /
                                   "pdf2ooimpress_check.py") +
      " " + args);
}

std::string OdpQ(const fs::path& path) { return Velmora::Testing::ShellQuote(path); }

bool OdpHaveTools() {
  return Velmora::Testing::HaveTool("zipinfo") && Velmora::Testing::HaveTool("xmllint") &&
         Velmora::Testing::HaveTool("pdftotext");
}

// One entry of the package, read with unzip.
std::string OdpEntry(const fs::path& odp, const std::string& entry) {
  return Velmora::Testing::RunCommand("unzip -p " + OdpQ(odp) + " " + Velmora::Testing::ShellQuote(entry));
}

std::int32_t OdpCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const Platform::ErrorChain& e) {
    return e.GetCode();
  }
  return 0;
}

std::size_t OdpCount(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The LibreOffice fixture of ten pages through the PDF library and the engine's page drawer.
class OdpPdfTest : public Mosk::DAL::Testing::DalTest {
 protected:
  void SetUp() override {
    DalTest::SetUp();
    if (!fs::exists(OdpSlidesPdf())) GTEST_SKIP() << "no slides fixture";
    folder_ = fs::temp_directory_path() / ("pdf2ooimpress-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    document_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
    DalTest::TearDown();
  }
  PDF::Document& Open(const fs::path& pdf, const Options& options = {}) {
    const std::shared_ptr<Mosk::DAL::Document> file(DalTest::Open(pdf, false, "").release());
    document_ = std::make_unique<PDF::Document>(options, file, 0, nullptr);
    return *document_;
  }

  fs::path folder_;
  std::unique_ptr<PDF::Document> document_;
};

TEST_F(OdpPdfTest, PagesThreeAndSevenMakeAValidPackageLibreOfficeReads) {
  if (!OdpHaveTools()) GTEST_SKIP() << "zipinfo, xmllint or pdftotext missing";
  PDF::Document& document = Open(OdpSlidesPdf());
  document.SelectPage(3);
  document.SelectPage(7);
  const fs::path odp = folder_ / "slides.odp";
  document.ConvertToOOoImpress(WidePath(odp), nullptr);

  EXPECT_EQ(OdpCheck("package " + OdpQ(odp)), "");
  const std::string content = OdpEntry(odp, "content.xml");
  const std::string styles = OdpEntry(odp, "styles.xml");
  EXPECT_NE(content.find("<draw:page draw:name=\"Slide 1\"\ndraw:style-name=\"dp1\""), std::string::npos);
  EXPECT_NE(content.find("<draw:page draw:name=\"Slide 2\"\ndraw:style-name=\"dp2\""), std::string::npos);
  EXPECT_EQ(OdpCount(content, "<draw:page "), 2u);
  EXPECT_NE(content.find("draw:fill-image-name=\"bg3\""), std::string::npos);
  EXPECT_NE(content.find("draw:fill-image-name=\"bg7\""), std::string::npos);
  EXPECT_NE(styles.find("draw:name=\"bg3\" xlink:href=\"Pictures/bg000003.jpg\""), std::string::npos);
  EXPECT_NE(styles.find("draw:name=\"bg7\" xlink:href=\"Pictures/bg000007.jpg\""), std::string::npos);
  EXPECT_EQ(OdpCount(content, "xlink:href=\"Pictures/1000000000.bmp\""), 1u);
  EXPECT_EQ(OdpCheck("picture " + OdpQ(odp) + " Pictures/1000000000.bmp"), "96 64\n");
  EXPECT_EQ(OdpCheck("positions " + OdpQ(odp) + " " + OdpQ(OdpSlidesPdf()) + " 3 7"), "");
  if (Velmora::Testing::HaveTool("soffice")) {
    EXPECT_EQ(OdpCheck("words " + OdpQ(odp) + " " + OdpQ(OdpSlidesPdf()) + " 3 7"), "");
  }
}

TEST_F(OdpPdfTest, OnePageSelectionIsACompletePackage) {
  if (!OdpHaveTools()) GTEST_SKIP() << "zipinfo, xmllint or pdftotext missing";
  PDF::Document& document = Open(OdpSlidesPdf());
  document.SelectPage(1);
  const fs::path odp = folder_ / "one.odp";
  document.ConvertToOOoImpress(WidePath(odp), nullptr);
  EXPECT_EQ(OdpCheck("package " + OdpQ(odp)), "");
  EXPECT_EQ(OdpCount(OdpEntry(odp, "content.xml"), "<draw:page "), 1u);
  // The page picture keeps the page's proportions (420 x 595 points).
  const std::string size = OdpCheck("picture " + OdpQ(odp) + " Pictures/bg000001.jpg");
  const std::size_t space = size.find(' ');
  ASSERT_NE(space, std::string::npos) << size;
  EXPECT_NEAR(std::stod(size.substr(space + 1)) / std::stod(size.substr(0, space)), 595.0 / 420, 0.01);
}

// A qpdf copy of the fixture's first page whose fonts are all named A"&<B.
TEST_F(OdpPdfTest, FontNamesAreEscaped) {
  if (!OdpHaveTools() || !Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf or a checker missing";
  const fs::path qdf = folder_ / "qdf.pdf";
  const fs::path renamed = folder_ / "renamed.pdf";
  Velmora::Testing::RunCommand("qpdf --qdf --object-streams=disable --pages " + OdpQ(OdpSlidesPdf()) +
                               " 1 -- " + OdpQ(OdpSlidesPdf()) + " " + OdpQ(qdf));
  Velmora::Testing::RunCommand("sed -E 's|/BaseFont /[A-Za-z0-9+_-]+|/BaseFont /A#22#26#3cB|' " + OdpQ(qdf) +
                               " > " + OdpQ(folder_ / "edited.pdf") + " && fix-qdf " +
                               OdpQ(folder_ / "edited.pdf") + " > " + OdpQ(renamed));
  ASSERT_TRUE(fs::exists(renamed));
  Options options;
  options.SetKeepOrigFontNames(true);
  PDF::Document& document = Open(renamed, options);
  document.SelectPage(1);
  const fs::path odp = folder_ / "renamed.odp";
  document.ConvertToOOoImpress(WidePath(odp), nullptr);
  EXPECT_EQ(OdpCheck("package " + OdpQ(odp)), "");
  EXPECT_NE(OdpEntry(odp, "content.xml").find("fo:font-family=\"A&quot;&amp;&lt;B\""), std::string::npos);
}

TEST(OdpTextFitTest, ScaleAndSpacingFollowTheWidthOnThePage) {
  struct Case {
    std::int32_t s2;
    std::size_t length;
    bool number;
    double percent;
    std::int32_t scale;
    double spacingPoints;
  };
  const Case cases[] = {
      {20, 8, false, 100, 100, -0.15},   // fits: spacing only
      {20, 40, false, 125, 122, 0.00},   // too short on the page: stretched
      {18, 8, false, 95, 100, -0.32},    // 9 points, a little long
      {32, 10, false, 95, 92, 0.00},     // 16 points: scaled, never spaced
      {20, 1, false, 200, 120, 0.00},    // one letter: held within 80 to 120
      {20, 1, true, 200, 197, 0.00},     // one digit is no letter
      {20, 80, false, 20, 50, 0.00},     // at least 50
      {20, 8, false, 80, 83, -0.46},     // narrow small text: scaled by 100 / 92.5, spaced as at 92.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s2) + " " + std::to_string(c.length) + " " + std::to_string(c.percent));
    EXPECT_EQ(PDF2OOoImpress::GetTextScale(c.s2, c.length, c.number, c.percent), c.scale);
    const double points = PDF2OOoImpress::GetLetterSpacing(c.s2, c.length, c.percent) / 20;
    EXPECT_NEAR(points, c.spacingPoints, 0.005);
  }
}

// Fixture pages drawn by the token drawer, which gives no page picture.
class OdpFixtureTest : public WriterEngineTest {
 protected:
  struct Fixture {
    explicit Fixture(const std::vector<PageSpec>& specs) : document(specs) {}
    FixtureDocument document;
    std::shared_ptr<TokenDrawer> drawer;
  };
  std::unique_ptr<Fixture> Make(const std::vector<PageSpec>& specs,
                                const std::map<std::uint32_t, std::vector<WriterTokenDef>>& tokens) {
    auto fixture = std::make_unique<Fixture>(specs);
    fixture->drawer = std::make_shared<TokenDrawer>(&fixture->document, tokens);
    fixture->document.SetDrawer(fixture->drawer);
    fixture->document.SelectAllPages();
    return fixture;
  }
};

TEST_F(OdpFixtureTest, StylesAndFramesOfFixturePages) {
  if (!OdpHaveTools()) GTEST_SKIP() << "zipinfo, xmllint or pdftotext missing";
  auto fixture = Make({PageSpec{612, 792}, PageSpec{792, 612}}, {});
  FixtureDocument& document = fixture->document;
  const std::int32_t black = AddFixtureFont(document, {u"Liberation Serif", 10, 0});
  const std::int32_t grey = AddFixtureFont(document, {u"Liberation Serif", 10, 0x404040});
  const std::int32_t bold = AddFixtureFont(document, {u"Liberation Sans Bold", 10, 0});
  // Page 1: a paragraph of two lines as long as their text and a last line of one short word,
  // then two lone words; the second lone word, in the black font again, is far too wide for
  // its text. Page 2: a paragraph whose first line is much wider than its text.
  const std::u16string line = u"alpha beta gamma delta epsilon zeta eta";
  const std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens = {
      {1,
       {{line, black, 72, 90, 232, 100, 1, 0, 10},
        {line, black, 72, 102, 232, 112, 2, 0, 10},
        {u"xi", black, 72, 114, 80, 124, 3, 0, 10},
        {u"Lone", grey, 400, 400, 424, 410, 4, 1, 10},
        {u"Wide", black, 72, 500, 300, 510, 5, 2, 10},
        {u"Word", bold, 72, 600, 96, 610, 6, 3, 10}}},
      {2,
       {{u"sigma tau upsilon phi chi psi omega", black, 72, 90, 300, 100, 1, 0, 10},
        {u"one two", black, 72, 102, 110, 112, 2, 0, 10}}}};
  fixture->drawer = std::make_shared<TokenDrawer>(&document, tokens);
  document.SetDrawer(fixture->drawer);

  const fs::path odp = Path("fixture.odp");
  document.ConvertToOOoImpress(Wide("fixture.odp"), nullptr);
  EXPECT_EQ(OdpCheck("package " + OdpQ(odp)), "");
  const std::string styles = OdpEntry(odp, "styles.xml");
  const std::string content = OdpEntry(odp, "content.xml");
  EXPECT_NE(styles.find("fo:page-width=\"27.940cm\"\nfo:page-height=\"27.940cm\"\n"
                        "style:print-orientation=\"landscape\""),
            std::string::npos);
  // The drawer gives no page picture: nothing names one.
  EXPECT_EQ(styles.find("draw:fill-image"), std::string::npos);
  EXPECT_EQ(content.find("fill-image-name"), std::string::npos);
  EXPECT_EQ(OdpEntry(odp, "META-INF/manifest.xml").find("Pictures/"), std::string::npos);
  EXPECT_NE(content.find("style:name=\"P0000000\""), std::string::npos);
  EXPECT_NE(content.find("style:name=\"P0000001\""), std::string::npos);
  // Line breaks: none after lines that fill 90 % of the frame, one after a last line below
  // 10 % of it, and one after a first line much shorter than its frame.
  const std::string full = "alpha beta gamma delta epsilon zeta eta";
  EXPECT_NE(content.find(">" + full + " </text:span>\n<text:span text:style-name=\"T" + std::to_string(black) +
                         "\">" + full + " </text:span>\n<text:span text:style-name=\"T" + std::to_string(black) +
                         "\">xi<text:line-break /></text:span>"),
            std::string::npos);
  EXPECT_NE(content.find(">sigma tau upsilon phi chi psi omega<text:line-break /></text:span>\n"
                         "<text:span text:style-name=\"T" + std::to_string(black) + "\">one two</text:span>"),
            std::string::npos);
  // A lone word: style P1, 10 % wider than on the page (24 pt) and a quarter of its height lower.
  EXPECT_NE(content.find("draw:text-style-name=\"P1\"\ndraw:layer=\"layout\"\nsvg:width=\"0.931333cm\"\n"
                         "svg:height=\"0.352778cm\"\nsvg:x=\"14.111111cm\"\nsvg:y=\"14.199306cm\""),
            std::string::npos);
  // One text style per font; the dark grey one alone has a colour, the bold one its weight.
  // The black font's style is the first paragraph's (lines that fit: scale 100 %), not that of
  // the wide lone word.
  EXPECT_EQ(OdpCount(content, "style:name=\"T" + std::to_string(black) + "\""), 1u);
  const std::size_t blackStyle = content.find("style:name=\"T" + std::to_string(black) + "\"");
  EXPECT_EQ(content.find("style:text-scale=", blackStyle), content.find("style:text-scale=\"100.00%\"", blackStyle));
  EXPECT_EQ(OdpCount(content, "fo:color="), 1u);
  EXPECT_NE(content.find("fo:color=\"#404040\""), std::string::npos);
  EXPECT_NE(content.find("fo:font-family=\"Liberation Sans\"\n"), std::string::npos);
  EXPECT_NE(content.find("fo:font-weight=\"bold\""), std::string::npos);
  if (Velmora::Testing::HaveTool("soffice")) {
    const std::string rendered = Velmora::Testing::RunCommand(
        "cd " + OdpQ(dir_) + " && soffice -env:UserInstallation=file://" + dir_.string() +
        "/profile --headless --convert-to pdf fixture.odp >/dev/null 2>&1; pdftotext fixture.pdf - | tr -s ' \\n' ' '");
    EXPECT_NE(rendered.find("Lone"), std::string::npos) << rendered;
  }
}

TEST_F(OdpFixtureTest, FailuresLeaveNoFile) {
  const std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens = {
      {1, {{u"first page", 2, 72, 90, 140, 100, 1, 0, 10}}}, {2, {{u"second page", 2, 72, 90, 150, 100, 1, 0, 10}}}};
  {
    auto fixture = Make({PageSpec{}, PageSpec{}}, tokens);
    AddFixtureFont(fixture->document, {});
    EXPECT_EQ(OdpCode([&] { fixture->document.ConvertToOOoImpress(Wide("missing/out.odp"), nullptr); }),
              ERR_FILE_CREATE);
    EXPECT_FALSE(fs::exists(Path("missing")));
  }
  {
    // Cancelled once the pictures and styles passes are through: in the slides pass.
    class CancellingMonitor : public RecordingMonitor {
     public:
      void SetProgress(std::int32_t position) override {
        RecordingMonitor::SetProgress(position);
        if (position >= 4) cancelled = true;
      }
    };
    auto fixture = Make({PageSpec{}, PageSpec{}}, tokens);
    AddFixtureFont(fixture->document, {});
    CancellingMonitor monitor;
    EXPECT_EQ(OdpCode([&] { fixture->document.ConvertToOOoImpress(Wide("cancelled.odp"), &monitor); }),
              ERR_ABORTED);
    EXPECT_FALSE(fs::exists(Path("cancelled.odp")));
    for (std::uint32_t p = 1; p <= 2; ++p) {
      for (Token* t = fixture->document.GetPage(p)->tokenizer->firstToken; t; t = t->next)
        EXPECT_FALSE(t->isSelected);
    }
  }
  {
    auto fixture = Make({PageSpec{}}, tokens);
    fixture->document.ClearAllSelections();
    EXPECT_EQ(OdpCode([&] { PDF2OOoImpress writer(Wide("none.odp"), &fixture->document, nullptr); }),
              ERR_NO_SELECTION);
    EXPECT_EQ(OdpCode([&] { PDF2OOoImpress writer(Wide("none.odp"), nullptr, nullptr); }), ERR_WRONG_PARAM);
    fixture->document.SelectAllPages();
    EXPECT_EQ(OdpCode([&] { PDF2OOoImpress writer(u"", &fixture->document, nullptr); }), ERR_WRONG_PARAM);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
