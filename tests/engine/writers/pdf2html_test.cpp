// The HTML writer: font rules, escaping, link and file-link forms, the shape script, page boxes
// on a synthetic document, and a real PDF converted and read back by html.parser, xmllint,
// djpeg and Pillow against pdfrender; a hostile PDF that must not reach the page as markup.
#include "engine/writers/pdf2html.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>
#include <functional>
#include <map>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imagelimits.h"
#include "pdf/dal/document.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/writers/imagetestkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// Runs the call and answers the code of the engine Error it throws, or 0 when it returns normally.
// An exception of another type passes through and fails the test by itself.
std::int32_t HtmlErrorCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

// The engine's file system over the given resource folders, for the length of one test.
class HtmlResources {
 public:
  // Sets up process-wide state, so two of these must not overlap. Tests that need other resources
  // end the first one's scope before they make the second.
  explicit HtmlResources(const fs::path& resources) {
    InitFileSystem({U8ToU16(resources.string())}, nullptr, u"");
  }
  ~HtmlResources() { UnInitFileSystem(); }
  // A copy would take the file system down twice, the first time while the other object still
  // counts on it.
  HtmlResources(const HtmlResources&) = delete;
  HtmlResources& operator=(const HtmlResources&) = delete;
};

fs::path HtmlDataFolder() { return fs::path(QUARLIN_SOURCE_DIR) / "data"; }

// The process id keeps test programs running side by side apart, and the name keeps the tests of
// one process apart. What an earlier run left under the same name is removed first, so a test
// starts from an empty folder.
fs::path HtmlScratch(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("pdf2html-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Has pdf2html_check.py read the page back and answers what it prints; `what` picks the report,
// such as "words" or "hrefs". It goes into the shell command unquoted, so it must stay one plain
// word, while the paths are quoted. A caller that leaves `status` out judges by the printed text
// alone.
std::string HtmlCheck(const std::string& what, const fs::path& page, int* status = nullptr) {
  return Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " " +
          Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" /
                                       "pdf2html_check.py") +
          " " + what + " " + Velmora::Testing::ShellQuote(page),
      status);
}

std::size_t HtmlCount(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Calls the writer's static helpers directly, with no document or file system set up. They decide
// how names, texts and links that come from a document are put into the page.
TEST(PDF2HTMLNames, FontRulesAndEscapes) {
  struct FaceCase {
    std::u16string name;
    std::string face, style;
  };
  // The subset prefix "ABCDEF+" falls away, and Times, Courier New and Arial names turn into a
  // common face; other names are kept in quotes. The style comes from the name as well: Italic
  // gives italic, Oblique gives oblique, and Bold leaves it normal. In the last case each special
  // character becomes a backslash, its hex code and a space. The space ends the escape, without
  // which a following letter such as "c" could be read as one more hex digit.
  const FaceCase faces[] = {
      {u"ABCDEF+TimesNewRoman-Bold", "Times,serif", "normal"},
      {u"MyriadPro", "\"MyriadPro\",serif", "normal"},
      {u"CourierNewPS-Italic", "Courier New,serif", "italic"},
      {u"Helvetica-Oblique", "\"Helvetica-Oblique\",serif", "oblique"},
      {u"ArialMT", "Arial,serif", "normal"},
      // Nothing in a name may end the string, the rule or the style element.
      {u"x\"><script>\\&\n", "\"x\\22 \\3e \\3c script\\3e \\5c \\26 \\a \",serif", "normal"},
  };
  for (const FaceCase& c : faces) {
    SCOPED_TRACE(U16ToU8(c.name));
    EXPECT_EQ(PDF2HTML::GetFontFace(c.name), c.face);
    EXPECT_EQ(PDF2HTML::GetFontStyle(c.name), c.style);
  }
  // Numbers are padded to three digits but not cut to them, so 1234 keeps all four.
  EXPECT_EQ(PDF2HTML::GetClassName(7), "cls_007");
  EXPECT_EQ(PDF2HTML::GetClassName(1234), "cls_1234");

  EXPECT_EQ(PDF2HTML::EscapeText(u"a<b & c>\"d'"), "a&lt;b &amp; c&gt;&quot;d&#39;");
  EXPECT_EQ(PDF2HTML::EscapeText(u"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
  // 0xDC00 is the second half of a surrogate pair standing alone; it has no UTF-8 form, so the
  // text is refused rather than altered.
  EXPECT_EQ(HtmlErrorCode([] { PDF2HTML::EscapeText(std::u16string(1, char16_t(0xDC00))); }), ERR_WRONG_PARAM);

  // Schemes are compared without regard to case.
  for (const char16_t* allowed : {u"http://a.b", u"HTTPS://a.b/c?d", u"ftp://f", u"MailTo:x@y.z"})
    EXPECT_TRUE(PDF2HTML::IsLinkAllowed(allowed)) << U16ToU8(allowed);
  // The list names what is allowed, so anything else is refused: unknown schemes, a scheme with a
  // Cyrillic letter that looks like a Latin "a", an address without a scheme and the empty string.
  for (const char16_t* refused : {u"javascript:alert(1)", u"data:text/html,x", u"file:///etc/passwd",
                                  u"jav\u0430script:x", u"www.example.org", u""})
    EXPECT_FALSE(PDF2HTML::IsLinkAllowed(refused)) << U16ToU8(refused);

  // The characters that would cut the path short or change its meaning in a link are escaped, "#"
  // as %23, "?" as %3F and "%" itself as %25. The slash stays, since it separates the folder from
  // the file.
  EXPECT_EQ(PDF2HTML::EncodeLinkPath(u"my page#1%?_files/image1.jpg"), "my%20page%231%25%3F_files/image1.jpg");
  // Letters outside ASCII are escaped byte by byte in UTF-8, so one é becomes %C3%A9, while "~"
  // stays as it is.
  EXPECT_EQ(PDF2HTML::EncodeLinkPath(u"r\u00e9sum\u00e9_files/x~y.js"), "r%C3%A9sum%C3%A9_files/x~y.js");
}

// Positions are in twentieths of a point and the width in 12700ths: 1440 comes out as 72 and a
// width of 12700 as 1. The colour holds red in its lowest byte, so 0x0000FF is written as #ff0000.
Shape HtmlSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
                  std::uint32_t colour) {
  Shape s;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1, s.width = width, s.colour = colour, s.kind = Shape::kSegment;
  return s;
}

// Builds the run of records that stands for one polygon: a header, then a record for each point,
// the last of a kind of its own that closes the figure. `points` are in whole points. `announced`
// is separate from their number so that a test can make the two disagree.
std::vector<Shape> HtmlPolygon(const std::vector<std::pair<std::int32_t, std::int32_t>>& points,
                               std::uint32_t colour, std::uint32_t announced) {
  std::vector<Shape> records;
  Shape header;
  header.kind = Shape::kPolygon;
  // The header's colour field carries the announced number of points; the fill colour travels with
  // the vertices.
  header.colour = announced;
  records.push_back(header);
  for (std::size_t k = 0; k < points.size(); ++k) {
    Shape vertex;
    // Only the final point gets the closing kind; a single point is thus a last vertex at once,
    // which the stray point case relies on.
    vertex.kind = k + 1 == points.size() ? Shape::kLastVertex : Shape::kVertex;
    // From points to the twentieths the records use, so the numbers given to this helper come out
    // unchanged in the script.
    vertex.x0 = points[k].first * 20;
    vertex.y0 = points[k].second * 20;
    vertex.colour = colour;
    records.push_back(vertex);
  }
  return records;
}

// Each case turns one list of records into script text and compares the whole block, so the order
// of the calls and the line breaks count as well.
TEST(PDF2HTMLShapes, ShapeListsBecomeDrawingCalls) {
  struct ShapeCase {
    const char* name;
    std::vector<Shape> shapes;
    std::string calls;  // between the opening and closing lines of the block
  };
  std::vector<Shape> interrupted = HtmlPolygon({{1, 1}, {50, 1}, {25, 40}}, 0x0000FF, 3);
  // Takes the closing vertex off; the header and two vertices remain, and the segment added next
  // must still be drawn.
  interrupted.pop_back();  // the polygon never closes: a segment follows
  interrupted.push_back(HtmlSegment(0, 0, 2000, 20, 12700, 0));
  std::vector<Shape> strayPoint = HtmlPolygon({{5, 5}}, 0, 1);
  // Drops the header and leaves one closing vertex that belongs to nothing.
  strayPoint.erase(strayPoint.begin());  // a last point with no polygon open
  // Lines that are nearly level or upright become filled rectangles: the upright one is half a
  // point off, its width of 2.5 rounds up to 3 and its start of -40 is clamped to 0. Rectangles
  // count both edges: corners from 10 to 101 and from 10 to 51 give 101 - 10 + 1 = 92 by 51 - 10 +
  // 1 = 42. Polygons are written as one array of x values and one of y values. Figures that are
  // skipped leave no call, and a block without figures has no paint() either.
  const ShapeCase cases[] = {
      {"horizontal line of one point", {HtmlSegment(1440, 2000, 4320, 2000, 12700, 0x000000)},
       "jg.setColor(\"#000000\");\njg.fillRect(72,100,144,1);\njg.paint();\n"},
      {"vertical line of 2.5 points, negative end clamped", {HtmlSegment(200, -40, 210, 4000, 31750, 0x00FF00)},
       "jg.setColor(\"#00ff00\");\njg.fillRect(10,0,3,200);\njg.paint();\n"},
      {"diagonal", {HtmlSegment(1440, 3000, 5000, 2000, 25400, 0x0000FF)},
       "jg.setColor(\"#ff0000\");\njg.setStroke(2.00);\njg.drawLine(72,150,250,100);\njg.paint();\n"},
      {"rectangle within 1", HtmlPolygon({{10, 10}, {101, 11}, {100, 50}, {11, 51}}, 0xFF0000, 4),
       "jg.setColor(\"#0000ff\");\njg.fillRect(10,10,92,42);\njg.paint();\n"},
      {"triangle", HtmlPolygon({{420, 632}, {520, 632}, {470, 692}}, 0x332211, 3),
       "jg.setColor(\"#112233\");\njg.fillPolygon(new Array(420,520,470),new Array(632,632,692));\n"
       "jg.paint();\n"},
      {"flat triangle", HtmlPolygon({{5, 9}, {60, 10}, {30, 9}}, 0, 3),
       "jg.setColor(\"#000000\");\njg.fillRect(5,9,56,2);\njg.paint();\n"},
      {"five points, not a rectangle", HtmlPolygon({{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}}, 0, 5),
       "jg.setColor(\"#000000\");\njg.fillPolygon(new Array(0,10,10,5,0),new Array(0,0,10,15,10));\njg.paint();\n"},
      {"interrupted polygon skipped", interrupted,
       "jg.setColor(\"#000000\");\njg.fillRect(0,0,100,1);\njg.paint();\n"},
      {"stray point skipped", strayPoint, ""},
  };
  const std::string head = "<script type=\"text/javascript\">\n<!--\nvar jg=new jsGraphics();\n";
  const std::string tail = "\n//-->\n</script>\n";
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PDF2HTML::ShapesScript(c.shapes), head + c.calls + tail);
  }
  // An empty list gives no block at all, unlike a list whose records are all skipped, which still
  // gives the opening and closing lines.
  EXPECT_EQ(PDF2HTML::ShapesScript({}), "");
  // A polygon whose last point leaves it short of its announced count.
  EXPECT_EQ(HtmlErrorCode([] { PDF2HTML::ShapesScript(HtmlPolygon({{0, 0}, {9, 0}, {5, 9}}, 0, 4)); }),
            ERR_INCONSISTENCY);
}

// Pages of words with one font each; font data is not needed for the page boxes.
class HtmlWordDrawer : public WordDrawer {
 public:
  using WordDrawer::WordDrawer;
  // Lets the base class place the words, then gives font 2 to the tokens that have none, which is
  // why plain words come out with class cls_002. Only mode 2 answers a picture; in other modes the
  // caller gets null.
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override {
    // Has to come first: the loop below works on the tokens this call makes.
    WordDrawer::DrawThePage(pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode, progress);
    for (Token* t = document->GetPage(pageNumber)->tokenizer->firstToken; t; t = t->next) {
      // Tokens that already have fonts are left alone, so fonts a test has set by hand are not
      // overwritten when the page is drawn again.
      if (!t->charFonts.empty()) continue;
      // One entry for each character of the text; the writer splits a token into spans where these
      // differ.
      t->charFonts.assign(t->text.size(), 2);
      t->fontIndex = 2;
    }
    if (mode != 2) return nullptr;
    // A grey page picture at the background resolution.
    const Page& page = *document->GetPage(pageNumber);
    // Page sizes are in points, 72 to the inch: at 150 a page of 612 by 792 gives a picture of
    // 1275 by 1650.
    const double scale = document->GetOptions().GetBackgroundImageSPI() / 72.0;
    const auto width = static_cast<std::int32_t>(page.width * scale);
    const auto height = static_cast<std::int32_t>(page.height * scale);
    // Three bytes a pixel with no padding between rows, matching the 24 bits and the row length of
    // width * 3 passed to Load.
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 200);
    auto picture = std::make_shared<ImageConverter>();
    picture->Load(pixels.data(), width, height, 24, width * 3, false, 0);
    return picture;
  }
};

// Gives each test a folder named after it and a document of four pages, three of them selected.
// Tests that need other page sizes or words make a document of their own and use only the folder.
class PDF2HTMLBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = HtmlScratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Page 2 is selected but holds no word; page 4 is not selected.
    document_ = std::make_unique<FixtureDocument>(
        std::vector<PageSpec>{{612, 792}, {612, 792}, {300, 400}, {612, 792}});
    // The text, its left, top, right and bottom in points, and a last number; left 72 and top 90
    // appear again in the position the page is expected to give the word.
    const Word word{"Hello", 72, 90, 110, 102, 1};
    // The drawer keeps a plain pointer to the document it is handed to, so it must not be used
    // after that document is gone.
    document_->SetDrawer(std::make_shared<HtmlWordDrawer>(
        document_.get(), std::map<std::uint32_t, std::vector<Word>>{{1, {word}}, {3, {word}}, {4, {word}}}));
    for (std::uint32_t p = 1; p <= 3; ++p) document_->SelectPage(p);
  }
  void TearDown() override {
    // The document goes before the folder its output was written to.
    document_.reset();
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::unique_ptr<FixtureDocument> document_;
};

// Converts in memory and checks where the page boxes, words and links to the script stand, and
// that the document is left as it was found.
TEST_F(PDF2HTMLBoxes, PageBoxesFollowEachOther) {
  HtmlResources resources(HtmlDataFolder());
  std::string text;
  // An empty path asks for the page in `text` instead of a file.
  PDF2HTML(u"", text, document_.get(), nullptr);
  // The box is centred by putting its left edge at half the window and pulling it back by half its
  // width: 612 / 2 = 306.
  EXPECT_NE(text.find("<div style=\"position:absolute;left:50%;margin-left:-306px;top:0.00px;width:612px;"
                      "height:792px;border-style:outset;overflow:hidden\">\n"),
            std::string::npos);
  // The empty page 2 takes its place too: each box written moves the next one down.
  EXPECT_NE(text.find("margin-left:-306px;top:802.00px;width:612px;height:792px;"), std::string::npos);
  // Each box moves the next one down by its height and a gap of 10: 792 + 10 = 802, and twice that
  // is 1604. The narrower third page is pulled back by 150.
  EXPECT_NE(text.find("margin-left:-150px;top:1604.00px;width:300px;height:400px;"), std::string::npos);
  EXPECT_EQ(HtmlCount(text, "border-style:outset"), 3u);
  // Pages 1 and 3 hold the word; page 4 holds it too but is not selected, so a third hit would
  // mean the selection was ignored.
  EXPECT_EQ(HtmlCount(text, ">Hello</span>"), 2u);
  EXPECT_NE(text.find("<div style=\"position:absolute;left:72.00px;top:90.00px\" class=\"cls_002\">"
                      "<span class=\"cls_002\">Hello</span></div>\n"),
            std::string::npos);
  // No shapes anywhere, and still the script is linked; the in-memory form keeps line feeds.
  EXPECT_NE(text.find("<script type=\"text/javascript\" src=\"_files/wz_jsgraphics.js\"></script>\n</head>\n"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The closing lines are exactly 17 characters, so nothing may follow them.
  EXPECT_EQ(text.substr(text.size() - 17), "\n</body>\n</html>\n");
  // The writer's marks and paragraph copies are gone again.
  for (std::uint32_t p = 1; p <= 3; ++p) {
    // Both are working state the writer puts on the document during a conversion. Left in place,
    // they would be there when the same document is converted again, as other tests here do.
    EXPECT_EQ(document_->GetPage(p)->tokenizer->firstSequenceToken, nullptr);
    for (Token* t = document_->GetPage(p)->tokenizer->firstToken; t; t = t->next) EXPECT_FALSE(t->isSelected);
  }
}

// Converts the same document twice under two names, and only the OCR mode differs between the
// runs. The separate names keep the files of the first run from being taken for those of the
// second.
TEST_F(PDF2HTMLBoxes, BackgroundsExceptOnRecognisedPages) {
  HtmlResources resources(HtmlDataFolder());
  std::string text;
  PDF2HTML(WidePath(folder_ / "plain.htm"), text, document_.get(), nullptr);
  const std::string plain = Velmora::Testing::ReadFile(folder_ / "plain.htm");
  // The picture is numbered after its page and shown at the page's size in points, whatever its
  // own pixel size.
  EXPECT_NE(plain.find("<img src=\"plain_files/background1.jpg\" width=612 height=792></div>"), std::string::npos);
  EXPECT_NE(plain.find("<img src=\"plain_files/background3.jpg\" width=300 height=400></div>"), std::string::npos);
  // Page 4 is not selected, so it gets no picture either.
  EXPECT_FALSE(fs::exists(folder_ / "plain_files" / "background4.jpg"));

  // The options are changed on a copy and handed back, which keeps the other settings as they
  // were.
  Options options = document_->GetOptions();
  options.SetOCRMode(2);
  document_->SetOptions(options);
  PDF2HTML(WidePath(folder_ / "recognised.htm"), text, document_.get(), nullptr);
  EXPECT_EQ(Velmora::Testing::ReadFile(folder_ / "recognised.htm").find("<img"), std::string::npos);
  // Neither the tag nor the file: the picture is not written and then merely left unused.
  EXPECT_FALSE(fs::exists(folder_ / "recognised_files" / "background1.jpg"));
}

// Records the background resolution each page picture is asked at and refuses, as the page
// renderer does, one above the engine's pixel cap; the picture it answers is a small one.
class HtmlCapDrawer : public HtmlWordDrawer {
 public:
  using HtmlWordDrawer::HtmlWordDrawer;
  // Drawing the text goes on to the base class; only requests for a page picture are recorded and
  // checked against the cap.
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override {
    if (mode != 2) {
      return HtmlWordDrawer::DrawThePage(pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode,
                                         progress);
    }
    const Page& page = *document->GetPage(pageNumber);
    const std::uint32_t resolution = document->GetOptions().GetBackgroundImageSPI();
    // Noted before the check, so a request that is then refused still shows up in the record and
    // fails the comparison.
    asked[pageNumber] = resolution;
    // Sides are rounded up, so a part of a pixel counts as a whole one. The picture made below is
    // 8 by 8 whatever was asked, which spares the test the memory of a large page.
    CheckPixelCount(static_cast<std::uint64_t>(std::ceil(page.width * resolution / 72.0)),
                    static_cast<std::uint64_t>(std::ceil(page.height * resolution / 72.0)), "test", __LINE__);
    const std::vector<std::uint8_t> pixels(8 * 8 * 3, 200);
    auto picture = std::make_shared<ImageConverter>();
    picture->Load(pixels.data(), 8, 8, 24, 8 * 3, false, 0);
    return picture;
  }
  // The resolution last asked for, by page number; a page that was never asked for has no entry.
  std::map<std::uint32_t, std::uint32_t> asked;
};

// A page whose picture would be above the pixel cap at the asked resolution is drawn at the
// highest one that fits; one too large even at the lowest goes without its picture. Every page
// converts with its text, and the option is the user's again afterwards.
TEST_F(PDF2HTMLBoxes, PicturesAboveThePixelCap) {
  HtmlResources resources(HtmlDataFolder());
  // Three sizes for the three outcomes: fits as asked, fits at a lower resolution, and fits at
  // none the writer accepts.
  FixtureDocument document({{612, 792}, {8000, 8000}, {80000, 80000}});
  const Word word{"Hello", 72, 90, 110, 102, 1};
  auto drawer = std::make_shared<HtmlCapDrawer>(
      &document, std::map<std::uint32_t, std::vector<Word>>{{1, {word}}, {2, {word}}, {3, {word}}});
  document.SetDrawer(drawer);
  for (std::uint32_t p = 1; p <= 3; ++p) document.SelectPage(p);
  std::string text;
  PDF2HTML(WidePath(folder_ / "large.htm"), text, &document, nullptr);
  const std::string page = Velmora::Testing::ReadFile(folder_ / "large.htm");
  EXPECT_EQ(HtmlCount(page, ">Hello</span>"), 3u);
  // 8000 points at 147 dpi: 16334 pixels a side, 2^28 less about 1.6 million.
  EXPECT_EQ(drawer->asked, (std::map<std::uint32_t, std::uint32_t>{{1, 150}, {2, 147}}));
  EXPECT_TRUE(fs::exists(folder_ / "large_files" / "background1.jpg"));
  // The lower resolution changes the picture file only; the page still shows it at 8000 by 8000.
  EXPECT_NE(page.find("<img src=\"large_files/background2.jpg\" width=8000 height=8000></div>"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "large_files" / "background3.jpg"));
  EXPECT_EQ(page.find("background3.jpg"), std::string::npos);
  // The resolution is lowered in the document's options for the one page, so it has to be put back
  // for the pages and conversions that follow.
  EXPECT_EQ(document.GetOptions().GetBackgroundImageSPI(), 150u);

  // The function on its own: a request that fits is kept, with any fraction dropped (150.7 gives
  // 150), and 0 says that the page goes without a picture. A page with no width has no pixels to
  // limit and keeps the request.
  EXPECT_EQ(FitPageResolution(150, 612, 792), 150);
  EXPECT_EQ(FitPageResolution(150.7, 612, 792), 150);
  EXPECT_EQ(FitPageResolution(150, 8000, 8000), 147);
  EXPECT_EQ(FitPageResolution(150, 80000, 80000), 0);
  EXPECT_EQ(FitPageResolution(150, 0, 792), 150);
}

// Sets fonts, a link and a script run on the tokens by hand and checks how the writer cuts the
// text into spans.
TEST_F(PDF2HTMLBoxes, FontRunsLinksAndScripts) {
  HtmlResources resources(HtmlDataFolder());
  FixtureDocument document({{612, 792}});
  document.SetDrawer(std::make_shared<HtmlWordDrawer>(
      &document, std::map<std::uint32_t, std::vector<Word>>{{1,
                                                              {{"javascript:alert(1)", 72, 90, 200, 102, 1},
                                                               {"see http://e.org/x now", 72, 120, 250, 132, 2},
                                                               {"H2O", 72, 150, 100, 162, 3}}}}));
  document.SelectPage(1);
  // The page is drawn before the conversion because the tokens to be edited below do not exist
  // until then.
  document.GetDrawer()->DrawSelectedPage(1, true, false, nullptr, 1);
  Token* script = document.GetPage(1)->tokenizer->firstToken;
  // The link covers all 19 characters of the text, counted from 1. Its scheme is not an allowed
  // one, so the words must appear without an anchor.
  script->links[0] = {1, 19, u"javascript:alert(1)"};
  script->linkCount = 1;
  Token* fonts = script->next;
  // The first four characters, "see ", get font 3 and the rest keep font 2, which makes two spans.
  // The line itself takes the class of its first character, cls_003.
  for (std::size_t k = 0; k < 4; ++k) fonts->charFonts[k] = 3;
  // The token no longer has one font for all its characters, so the single index given by the
  // drawer is taken back.
  fonts->fontIndex = 0;
  Token* water = fonts->next;
  water->charFonts[1] = 3;
  water->fontIndex = 0;
  // Script runs count from 0: this one covers only the character at index 1, the "2", and comes
  // out as <sub> inside that character's own span.
  water->scriptRuns.push_back({1, 1, 0});
  std::string text;
  PDF2HTML(u"", text, &document, nullptr);
  EXPECT_NE(text.find("top:90.00px\" class=\"cls_002\"><span class=\"cls_002\">javascript:alert(1)</span></div>"),
            std::string::npos)
      << text;
  // No link was set on this token. The address is recognised in the text itself and ends at the
  // space before "now".
  EXPECT_NE(text.find("top:120.00px\" class=\"cls_003\"><span class=\"cls_003\">see </span>"
                      "<span class=\"cls_002\"><A HREF=\"http://e.org/x\">http://e.org/x</A> now</span></div>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<span class=\"cls_002\">H</span><span class=\"cls_003\"><sub>2</sub></span>"
                      "<span class=\"cls_002\">O</span></div>"),
            std::string::npos)
      << text;
}

// Writes to a file, then goes through the ways a conversion can fail. The inner blocks matter:
// each ends the life of one resource file system before the next is set up.
TEST_F(PDF2HTMLBoxes, FilesOutputAndFailures) {
  // The space and the "#" need escaping in links but stay as they are in the names on disk; both
  // forms are checked below.
  const fs::path out = folder_ / "two words#1.htm";
  {
    HtmlResources resources(HtmlDataFolder());
    // The page's shapes, newest first, go into its box as one script block.
    Options options = document_->GetOptions();
    options.SetLinesToRTF(true);
    document_->SetOptions(options);
    Page& first = *document_->GetPage(1);
    // Shapes are put in at the front, so the line added first stands last in the list. The page
    // must still draw it first, so that later figures lie over earlier ones.
    first.shapes->push_front(HtmlSegment(1440, 2000, 4320, 2000, 12700, 0));
    first.shapes->push_front(HtmlSegment(1440, 3000, 5000, 2000, 25400, 0));
    std::string text;
    PDF2HTML(WidePath(out), text, document_.get(), nullptr);
    // With a path given, the page goes to the file only and the string stays empty.
    EXPECT_TRUE(text.empty());
    // The conversion uses the shapes up; a second run on this document would find none unless the
    // page is drawn anew.
    EXPECT_TRUE(first.shapes->empty());
    const std::string bytes = Velmora::Testing::ReadFile(out);
    // Equal counts mean that each line feed in the file has a carriage return before it, unlike
    // the in-memory form.
    EXPECT_EQ(HtmlCount(bytes, "\n"), HtmlCount(bytes, "\r\n"));
    EXPECT_NE(bytes.find("src=\"two%20words%231_files/wz_jsgraphics.js\""), std::string::npos);
    const std::size_t fillRect = bytes.find("jg.fillRect(72,100,144,1);");
    // Must stop the test here: a missing call gives npos, which makes the order checks below
    // meaningless.
    ASSERT_NE(fillRect, std::string::npos);
    EXPECT_LT(fillRect, bytes.find("jg.drawLine(72,150,250,100);"));
    // The second page's box starts at 802, so the script standing before it belongs to the first
    // page.
    EXPECT_LT(fillRect, bytes.find("top:802.00px"));
    // Two shapes share one block; a block for each would create the drawing object twice.
    EXPECT_EQ(HtmlCount(bytes, "var jg=new jsGraphics();"), 1u);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "two words#1_files" / "wz_jsgraphics.js"));

    // The target taken: the output is created only where nothing is.
    EXPECT_EQ(HtmlErrorCode([&] { PDF2HTML(WidePath(out), text, document_.get(), nullptr); }), ERR_FILE_CREATE);
    // The refused run must not have touched the page that was already there.
    EXPECT_EQ(Velmora::Testing::ReadFile(out), bytes);
  }
  {
    // Without the script among the resources: nothing is left behind.
    const fs::path empty = folder_ / "no resources";
    // An existing folder without the script in it, so the error comes from the missing resource
    // and not from a missing folder.
    fs::create_directories(empty);
    HtmlResources resources(empty);
    std::string text;
    const fs::path other = folder_ / "other.htm";
    EXPECT_EQ(HtmlErrorCode([&] { PDF2HTML(WidePath(other), text, document_.get(), nullptr); }),
              ERR_MISSING_RESOURCE);
    EXPECT_FALSE(fs::exists(other));
    // The failed conversion has to take its marks off the tokens as a successful one does.
    for (Token* t = document_->GetPage(1)->tokenizer->firstToken; t; t = t->next) EXPECT_FALSE(t->isSelected);
  }
  std::string text;
  // The last two refusals come from the arguments and the selection, and are checked with no
  // resource file system in place.
  EXPECT_EQ(HtmlErrorCode([&] { PDF2HTML(u"", text, nullptr, nullptr); }), ERR_WRONG_PARAM);
  document_->ClearAllSelections();
  EXPECT_EQ(HtmlErrorCode([&] { PDF2HTML(u"", text, document_.get(), nullptr); }), ERR_NO_SELECTION);
}

// The fixture PDFs through the real page input.
class PDF2HTMLPdf : public Mosk::DAL::Testing::DalTest {
 protected:
  // The base fixture is set up first and taken down last, since the documents opened here come
  // from it.
  void SetUp() override {
    DalTest::SetUp();
    folder_ = HtmlScratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // Has to go before DalTest::TearDown, because it holds a document that was opened through that
    // fixture.
    document_.reset();
    fs::remove_all(folder_);
    DalTest::TearDown();
  }

  static fs::path Fixture(const std::string& name) { return fs::path(QUARLIN_TEST_DATA_DIR) / "html" / name; }

  // Opens a fixture, selects all its pages and converts them to `out`. The shared pointer takes
  // over what Open returned. The document stays in document_ so that a test can convert it again
  // without opening it anew.
  void Convert(const std::string& pdf, const fs::path& out, const Options& options) {
    const std::shared_ptr<Mosk::DAL::Document> opened(Open(Fixture(pdf), false, "").release());
    document_ = std::make_unique<PDF::Document>(options, opened, 0, nullptr);
    document_->SelectAllPages();
    document_->ConvertToHTML(WidePath(out), nullptr);
  }

  // Passes when html.parser reads the page to its end and, where xmllint is installed, when that
  // finds nothing to complain about. Without xmllint the first reader alone decides.
  static void ExpectReadersAccept(const fs::path& page) {
    // Starts at -1 so that a command that never reports a status does not count as a success.
    int status = -1;
    HtmlCheck("text", page, &status);
    EXPECT_EQ(status, 0) << "html.parser";
    if (Velmora::Testing::HaveTool("xmllint")) {
      const std::string complaints = Velmora::Testing::RunCommand(
          "xmllint --html --noout " + Velmora::Testing::ShellQuote(page), &status,
          Velmora::Testing::StdErr::Merge);
      EXPECT_EQ(complaints, "");
      EXPECT_EQ(status, 0);
    }
  }

  fs::path folder_;
  std::unique_ptr<PDF::Document> document_;
};

// Converts a real page with its pictures as files of their own and its lines as shapes, compares
// the words with the list stored beside the fixture, then converts again into the folder that is
// already filled.
TEST_F(PDF2HTMLPdf, PageWithPictureLinkAndShapes) {
  HtmlResources resources(HtmlDataFolder());
  Options options;
  // With this off, the picture on the page becomes image1.jpg with a tag of its own; with it on,
  // it is drawn into the background instead.
  options.SetImagesToBkgrnd(false);
  options.SetLinesToRTF(true);
  options.SetLeftMargin(0);
  options.SetTopMargin(0);
  const fs::path out = folder_ / "page one.htm";
  const fs::path files = folder_ / "page one_files";
  Convert("page.pdf", out, options);
  ExpectReadersAccept(out);

  // Sorted words, one to a line, which is the form the "words" report must answer. Sorting leaves
  // the order of the words on the page out of the comparison.
  const std::string truth = Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " -c 'import json,sys; print(\"\\n\".join(sorted(json.load(open(sys.argv[1]))"
      "[\"words\"])))' " + Velmora::Testing::ShellQuote(Fixture("page.json")));
  // An empty list could be matched by an equally empty report, so the test stops here if the
  // stored words could not be read.
  ASSERT_FALSE(truth.empty());
  EXPECT_EQ(HtmlCheck("words", out), truth);
  EXPECT_EQ(HtmlCheck("hrefs", out), "https://example.org/report\n");

  const std::string bytes = Velmora::Testing::ReadFile(out);
  EXPECT_NE(bytes.find("jg.drawLine("), std::string::npos);
  EXPECT_NE(bytes.find("jg.fillPolygon("), std::string::npos);
  EXPECT_NE(bytes.find("src=\"page%20one_files/image1.jpg\""), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(files / "wz_jsgraphics.js"));
  if (Velmora::Testing::HaveTool("djpeg")) {
    for (const char* picture : {"background1.jpg", "image1.jpg"}) {
      EXPECT_TRUE(Velmora::Testing::ExitsWith("djpeg -pnm -outfile /dev/null " +
                                              Velmora::Testing::ShellQuote(files / picture)))
          << picture;
    }
  }

  // Again to the same path once the page is gone: the earlier pictures make room.
  fs::remove(out);
  // A link under a picture's name, pointing at a file that does not exist. The second run makes no
  // image7.jpg, so the name must be gone afterwards, while notes.txt does not look like one of the
  // writer's pictures and must survive.
  fs::create_symlink(folder_ / "elsewhere.jpg", files / "image7.jpg");
  Velmora::Testing::WriteFile(files / "notes.txt", "kept");
  document_->ConvertToHTML(WidePath(out), nullptr);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"background1.jpg", "background2.jpg", "image1.jpg", "notes.txt",
                                             "wz_jsgraphics.js"}));
}

// Compares the background picture with what pdfrender paints for the same page without text. It is
// skipped when no pdfrender was configured, in which case the macro is an empty string.
TEST_F(PDF2HTMLPdf, BackgroundMatchesThePageWithoutText) {
  if (std::string(QUARLIN_PDFRENDER)[0] == '\0' || !HavePillow()) GTEST_SKIP();
  HtmlResources resources(HtmlDataFolder());
  Options options;
  // The picture is meant to be part of the background here, as it is in pdfrender's output;
  // otherwise the two could not match.
  options.SetImagesToBkgrnd(true);
  options.SetLinesToRTF(false);
  options.SetLeftMargin(0);
  options.SetTopMargin(0);
  const fs::path out = folder_ / "page.htm";
  Convert("page.pdf", out, options);
  // Both programs must use the same resolution, or the pictures would differ in size and could not
  // be compared pixel by pixel.
  const std::string resolution = std::to_string(options.GetBackgroundImageSPI());
  Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -notext -f 1 -l 1 -r " +
                               resolution + " " + Velmora::Testing::ShellQuote(Fixture("page.pdf")) + " " +
                               Velmora::Testing::ShellQuote(folder_ / "peer"));
  const std::string check = std::string(kDebianPython) + " " +
                            Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" /
                                                         "writers" / "pdf2image_check.py");
  const fs::path background = folder_ / "page_files" / "background1.jpg";
  // Multiplied before it is divided, since the division drops fractions: at 150 this gives 1275 by
  // 1650, while 150 / 72 taken first would give 2 and so 1224.
  const std::size_t side = 612 * options.GetBackgroundImageSPI() / 72;
  const std::size_t high = 792 * options.GetBackgroundImageSPI() / 72;
  EXPECT_EQ(Velmora::Testing::RunCommand(check + " size " + Velmora::Testing::ShellQuote(background)),
            std::to_string(side) + " " + std::to_string(high) + " RGB\n");
  const std::string psnr = Velmora::Testing::RunCommand(check + " psnr " + Velmora::Testing::ShellQuote(background) +
                                                        " " + Velmora::Testing::ShellQuote(folder_ / "peer-1.png"));
  // std::stod throws on an empty string; this turns a failed check script into a plain test
  // failure.
  ASSERT_FALSE(psnr.empty());
  // JPEG loses detail, so equality cannot be asked for. With 8-bit samples 25 dB stands for a root
  // mean square difference of about 14 levels out of 255.
  EXPECT_GE(std::stod(psnr), 25.0);
  // The other side of SetImagesToBkgrnd: no separate picture may be named in the page.
  EXPECT_EQ(Velmora::Testing::ReadFile(out).find("image1.jpg"), std::string::npos);
}

// Page 1 as a browser shows it beside pdftoppm: the text where the words are, the script's
// figures over the pixels pdftoppm paints for them.
TEST_F(PDF2HTMLPdf, BrowserShowsTextAndFigures) {
  if (!Velmora::Testing::HaveTool("chromium") || !Velmora::Testing::HaveTool("pdftoppm") || !HavePillow())
    GTEST_SKIP() << "needs chromium, pdftoppm and Pillow";
  HtmlResources resources(HtmlDataFolder());
  Options options;
  options.SetLinesToRTF(true);
  const fs::path out = folder_ / "shown.htm";
  // Margins are left at their defaults here, unlike in the tests above.
  Convert("page.pdf", out, options);
  using Velmora::Testing::ShellQuote;
  // The box is 612 wide, centred in an 800-pixel window, behind a 3-pixel outset border.
  Velmora::Testing::RunCommand("cd " + ShellQuote(folder_) +
                               " && chromium --headless --no-sandbox --hide-scrollbars --disable-gpu "
                               "--window-size=800,900 --screenshot=" +
                               ShellQuote(folder_ / "shot.png") + " " + ShellQuote("file://" + out.string()));
  // Without the screenshot the comparison has nothing to read, so the test stops here.
  ASSERT_TRUE(fs::exists(folder_ / "shot.png"));
  // At 72 dots to the inch one pixel is one point, the same scale at which the browser shows the
  // page.
  Velmora::Testing::RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + ShellQuote(Fixture("page.pdf")) +
                               " " + ShellQuote(folder_ / "peer"));
  Velmora::Testing::RunCommand("pdftotext -bbox -f 1 -l 1 " + ShellQuote(Fixture("page.pdf")) + " " +
                               ShellQuote(folder_ / "bbox.html"));
  int status = -1;
  // The 97 and 3 are where the page's corner lies in the screenshot: (800 - 612) / 2 = 94 and 3
  // for the border across, and the border alone down. The script prints what does not agree, so
  // empty output with status 0 is a pass.
  const std::string faults = Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " " +
          ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" / "pdf2html_render.py") + " " +
          ShellQuote(folder_ / "shot.png") + " 97 3 " + ShellQuote(folder_ / "peer.png") + " " +
          ShellQuote(folder_ / "bbox.html") + " " + ShellQuote(Fixture("page.json")),
      &status);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(status, 0);
}

// The fixture carries markup in its font names, texts and links. The page is read back as a
// browser would parse it, to tell text that merely looks like markup from real elements and
// attributes.
TEST_F(PDF2HTMLPdf, HostileNamesTextsAndLinksStayText) {
  HtmlResources resources(HtmlDataFolder());
  Options options;
  // Lets the document's own font name reach the style rules, which the last check here needs.
  options.SetKeepOrigFontNames(true);
  const fs::path out = folder_ / "hostile.htm";
  Convert("hostile.pdf", out, options);
  ExpectReadersAccept(out);
  // The linked drawing script must be the only script element on the page.
  EXPECT_EQ(HtmlCheck("scripts", out), "src hostile_files/wz_jsgraphics.js\n");
  const std::string attrs = HtmlCheck("attrs", out);
  // The string may stand in the text, as checked below, but not among the parsed attributes.
  EXPECT_EQ(attrs.find("onmouseover"), std::string::npos) << attrs;
  EXPECT_EQ(HtmlCheck("hrefs", out), "");
  const std::string text = HtmlCheck("text", out);
  // These texts must be kept as well as kept harmless: dropping them would pass the checks above
  // but lose content.
  EXPECT_NE(text.find("\"onmouseover=alert(1)"), std::string::npos) << text;
  EXPECT_NE(text.find("a<b&c"), std::string::npos) << text;
  EXPECT_NE(text.find("javascript:alert(1)"), std::string::npos) << text;
  const std::string bytes = Velmora::Testing::ReadFile(out);
  // The font name arrives in the style rule with its quote and angle brackets as CSS escapes, so
  // it ends neither the string nor the style element.
  EXPECT_NE(bytes.find("font-family:\"x\\22 \\3e \\3c script\\3e \",serif"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
