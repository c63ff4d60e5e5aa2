// Painting and clipping in the PDF page drawer: the shapes, graphic lines, z-order masks,
// background regions and statistics that small content streams leave on the page, the answers
// the painting operators give a picture drawing, and hostile paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
namespace DAL = Mosk::DAL;

// User space equal to page space (x right, y down) on a 612 x 792 page: the first operator.
const std::string kPaintTopDown = "1 0 0 -1 0 792 cm ";

// A drawer that keeps the answer of every operator it handles, by operator number.
class PaintRecordingDraw : public PDF::Draw {
 public:
  using PDF::Draw::Draw;
  std::map<std::int32_t, bool> answers;

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    const bool answer = PDF::Draw::HandleOperator(op, listed);
    answers[GetOperatorCount()] = answer;
    return answer;
  }
};

class PaintDrawTest : public Mosk::DAL::Testing::DalTest {
 protected:
  std::unique_ptr<PDF::Document> PaintPage(const std::string& content, const Options& options = {},
                                           const std::string& resources = "<< >>") {
    Mosk::DAL::Testing::MiniPdf file;
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    const int stream = file.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                "\nendstream");
    const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 612 792] /Resources " +
                              resources + " /Contents " + file.Ref(stream) + " >>");
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
    const fs::path path = WriteScratch("paint" + std::to_string(++files_) + ".pdf", file.Bytes(catalog));
    const std::shared_ptr<DAL::Document> pdf(Open(path, false, "").release());
    return std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
  }

  // Draws the page for analysis with the given drawer (the document's own when null).
  static void Analyse(PDF::Document& document, PDF::Draw* draw = nullptr) {
    (draw ? *draw : *document.GetPDFDrawer()).DrawThePage(1, 1, false, true, false, 1, nullptr);
  }

  static std::vector<GraphicLine> Lines(const std::vector<GraphicLine>& lines, std::int32_t count) {
    return {lines.begin(), lines.begin() + std::max(count, 0)};
  }

  // The page's shapes in drawing order.
  static std::vector<Shape> Shapes(const Page& page) { return {page.shapes->rbegin(), page.shapes->rend()}; }

  int files_ = 0;
};

struct PaintLineExpect {
  double start, end, position;
};

void PaintExpectLines(const std::vector<GraphicLine>& lines, const std::vector<PaintLineExpect>& expected) {
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(lines[k].start, expected[k].start, 0.01);
    EXPECT_NEAR(lines[k].end, expected[k].end, 0.01);
    EXPECT_NEAR(lines[k].position, expected[k].position, 0.01);
  }
}

TEST_F(PaintDrawTest, GraphicLineCases) {
  struct Case {
    std::string content;
    std::vector<PaintLineExpect> horizontal, vertical;
    // Horizontal segments kept per operator, when they differ from the merged lines.
    std::vector<PaintLineExpect> segments = {{-1, -1, -1}};
  };
  const std::vector<Case> cases = {
      {"0 0 m 100 0 l S", {{0, 100, 0}}, {}},
      {"100 200 m 0 200 l S", {{0, 100, 200}}, {}},
      {"0 0 100 50 re S", {{0, 100, 0}, {0, 100, 50}}, {{0, 50, 100}, {0, 50, 0}}},
      {"10 10 m 15 10 l S", {}, {}, {}},
      {"10 10 m 15.1 10 l S", {{10, 15.1, 10}}, {}},
      {"5 w 0 0 m 100 0 l S", {}, {}, {}},
      {"20 w 0 0 m 3 0 l S", {}, {{-10, 10, 1.5}}, {}},
      {"0 100 m 50 100 l S 52 101 m 100 101 l S", {{0, 100, 100}}, {}, {{0, 50, 100}, {52, 100, 101}}},
      // A white box over a ruled table: the rule inside it goes, the rules across it are cut
      // at its sides, one of them into two.
      {"100 100 m 200 100 l S 50 150 m 300 150 l S 150 170 m 300 170 l S 1 g 90 140 120 40 re f",
       {{100, 200, 100}, {50, 90, 150}, {210, 300, 170}, {210, 300, 150}},
       {},
       {{100, 200, 100}, {50, 300, 150}, {150, 300, 170}}},
      // A thin filled bar is a line; a fill taller than 3 is none.
      {"0 10 100 0.5 re f 0 50 100 10 re f", {{0, 100, 10.5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(kPaintTopDown + c.content);
    Analyse(*document);
    const Page& page = *document->GetPage(1);
    PaintExpectLines(Lines(page.HorGraphicLines, page.HorGraphicLineCount), c.horizontal);
    PaintExpectLines(Lines(page.VertGraphicLines, page.VertGraphicLineCount), c.vertical);
    if (c.segments.size() != 1 || c.segments[0].start != -1) {
      PaintExpectLines(Lines(page.HorGraphicSegments, page.HorGraphicSegmentCount), c.segments);
    }
  }
}

TEST_F(PaintDrawTest, LinesRecordTheirOperatorAndColour) {
  const auto document = PaintPage(kPaintTopDown + "1 0 0 RG 0 0 m 100 0 l S 0 0 1 rg 0 20 100 1 re f");
  Analyse(*document);
  const Page& page = *document->GetPage(1);
  ASSERT_EQ(page.HorGraphicLineCount, 2);
  EXPECT_EQ(page.HorGraphicLines[0].index, 5);
  EXPECT_EQ(page.HorGraphicLines[0].colour, 0x0000ffu);
  EXPECT_EQ(page.HorGraphicLines[1].index, 8);
  EXPECT_EQ(page.HorGraphicLines[1].colour, 0xff0000u);
  EXPECT_DOUBLE_EQ(page.HorGraphicLines[0].reserved, -1.0);
}

TEST_F(PaintDrawTest, ShapeCases) {
  Options noClip;
  noClip.SetUseClippingPath(false);
  struct Case {
    std::string content;
    std::vector<Shape> shapes;
    Options options;
  };
  // Segments: x0 x1 y0 y1 width kind colour order.
  const std::vector<Case> cases = {
      {"0 0 m 100 0 l S", {{0, 2000, 0, 0, 12700, 0, 0, 4}}, noClip},
      {"0 0 100 50 re S",
       {{0, 2000, 0, 0, 12700, 0, 0, 3},
        {2000, 2000, 0, 1000, 12700, 0, 0, 3},
        {2000, 0, 1000, 1000, 12700, 0, 0, 3},
        {0, 0, 1000, 0, 12700, 0, 0, 3}},
       noClip},
      // The stroke under a clip set by W n, cut at the clip's sides.
      {"10 10 100 100 re W n 0 50 m 200 50 l S", {{200, 2200, 1000, 1000, 12700, 0, 0, 7}}, {}},
      // W f: the fill applies the clip (its own polygon is left out of the comparison).
      {"10 10 100 100 re W 0 0 1 rg f 0 50 m 200 50 l S", {{200, 2200, 1000, 1000, 12700, 0, 0, 8}}, {}},
      // A bar 0.5 high is widened to 20 twips; the first corner closes it.
      {"0 0 100 0.5 re f",
       {{0, 2000, 0, 20, 12700, 1, 5, 3},
        {0, 0, 20, 0, 12700, 2, 0, 3},
        {2000, 0, 20, 0, 12700, 2, 0, 3},
        {2000, 0, 0, 0, 12700, 2, 0, 3},
        {0, 0, 0, 0, 12700, 2, 0, 3},
        {0, 0, 20, 0, 12700, 3, 0, 3}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(kPaintTopDown + c.content, c.options);
    document->vectorGraphicsAsShapes = true;
    Analyse(*document);
    const Page& page = *document->GetPage(1);
    std::vector<Shape> shapes = Shapes(page);
    const bool tail = c.content.find(" f ") != std::string::npos;
    if (tail && shapes.size() > c.shapes.size()) shapes.erase(shapes.begin(), shapes.end() - c.shapes.size());
    ASSERT_EQ(shapes.size(), c.shapes.size());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(shapes[k], c.shapes[k]);
    }
    std::int32_t top = -1;
    for (const Shape& s : Shapes(page)) {
      if (s.kind <= 1) top = top == -1 ? std::min(s.y0, s.y1) : std::min({top, s.y0, s.y1});
    }
    EXPECT_EQ(page.shapesTop, top);
  }
}

TEST_F(PaintDrawTest, ThinBarsAreWidenedBelowEighteenTwips) {
  for (const auto& [width, expected] : std::vector<std::pair<std::string, std::int32_t>>{{"0.8", 20}, {"0.95", 19}}) {
    SCOPED_TRACE(width);
    const auto document = PaintPage(kPaintTopDown + "0 0 " + width + " 100 re f");
    document->vectorGraphicsAsShapes = true;
    Analyse(*document);
    const std::vector<Shape> shapes = Shapes(*document->GetPage(1));
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes[0].kind, Shape::kPolygon);
    EXPECT_EQ(shapes[0].x1 - shapes[0].x0, expected);
  }
  const auto kept = PaintPage(kPaintTopDown + "0 0 0.8 100 re f");
  kept->vectorGraphicsAsShapes = true;
  kept->keepThinPolygons = true;
  Analyse(*kept);
  EXPECT_EQ(Shapes(*kept->GetPage(1))[0].x1 - Shapes(*kept->GetPage(1))[0].x0, 16);
}

// The polygons (kind 1 headers) a fill leaves: their vertex counts.
std::vector<std::uint32_t> PaintPolygonCounts(const std::vector<Shape>& shapes) {
  std::vector<std::uint32_t> counts;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (shapes[k].kind != Shape::kPolygon) continue;
    counts.push_back(shapes[k].colour);
    // The vertex records follow their header, the last of kind 3.
    EXPECT_LE(k + shapes[k].colour, shapes.size() - 1);
    if (k + shapes[k].colour < shapes.size()) {
      EXPECT_EQ(shapes[k + shapes[k].colour].kind, Shape::kLastVertex);
    }
  }
  return counts;
}

TEST_F(PaintDrawTest, HolesAreBridgedIntoTheirOuterContour) {
  struct Case {
    std::string content;
    std::vector<std::uint32_t> polygons;
  };
  const std::vector<Case> cases = {
      // A square with a square hole, in either order: four outer corners, the hole's four and
      // its first again, back over the bridge, and the closing record.
      {"0 0 100 100 re 25 25 50 50 re f*", {4 + 5 + 1 + 1}},
      {"25 25 50 50 re 0 0 100 100 re f*", {4 + 5 + 1 + 1}},
      // A hole whose nearest bridge would cross another hole: nothing is merged.
      {"0 0 100 100 re 5 5 10 90 re 30 45 10 10 re f*", {5, 5, 5}},
      // Nested squares: nonzero fills the inner one, even-odd makes it a hole.
      {"0 0 100 100 re 25 25 50 50 re B", {5}},
      {"0 0 100 100 re 25 25 50 50 re B*", {11}},
      // A triangle with four holes gets a foot for each first; with three, none.
      {"0 0 m 200 0 l 100 170 l h 50 20 4 4 re 100 20 4 4 re 150 20 4 4 re 100 100 4 4 re f*",
       {(3 + 4) + 4 * (4 + 1 + 1) + 1}},
      {"0 0 m 200 0 l 100 170 l h 50 20 4 4 re 100 20 4 4 re 150 20 4 4 re f*", {3 + 3 * (4 + 1 + 1) + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(kPaintTopDown + c.content);
    document->vectorGraphicsAsShapes = true;
    Analyse(*document);
    EXPECT_EQ(PaintPolygonCounts(Shapes(*document->GetPage(1))), c.polygons);
  }
}

TEST_F(PaintDrawTest, ShapesStandNewestFirstAndAreWalkedFromTheFirst) {
  const auto document =
      PaintPage(kPaintTopDown + "0 0 m 100 0 l S 0 10 m 100 10 l S 0 20 m 100 20 l S", [] {
        Options options;
        options.SetUseClippingPath(false);
        return options;
      }());
  document->vectorGraphicsAsShapes = true;
  Analyse(*document);
  const Page& page = *document->GetPage(1);
  ASSERT_EQ(page.shapes->size(), 3u);
  EXPECT_EQ(page.shapes->front().y0, 400);
  EXPECT_EQ(page.shapes->back().y0, 0);
  std::vector<std::int32_t> walked;
  for (Iterator<std::list<Shape>> it = page.firstShape; !it.IsEnd(); --it) walked.push_back(it->y0);
  EXPECT_EQ(walked, (std::vector<std::int32_t>{0, 200, 400}));
}

TEST_F(PaintDrawTest, AnswersSuppressionsPatternsAndAlpha) {
  // Operators: cm 1, m 2, l 3, l 4, l 5, l 6, S 7.
  const std::string stroke = kPaintTopDown + "0 50 m 50 50 l 100 50 l 150 50 l 200 50 l S";
  struct Case {
    std::vector<LineSuppression> suppressions;
    bool shapesWanted;
    bool answer;
    std::size_t shapes;
  };
  const std::vector<Case> cases = {
      {{}, false, true, 0},
      {{}, true, false, 4},
      // The whole operator: neither painted nor converted.
      {{{7, -1, -1}}, true, false, 0},
      {{{7, -1, -1}}, false, false, 0},
      // The line at x 100: painted, and converted without the points near it.
      {{{7, 100, -1}}, false, true, 0},
      {{{7, 100, -1}}, true, false, 2},
      // Another operator's entry changes nothing.
      {{{6, -1, -1}}, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.suppressions.size() << " " << c.shapesWanted << " " << c.shapes);
    const auto document = PaintPage(stroke);
    PaintRecordingDraw draw(document.get());
    document->GetPage(1)->lineSuppressions = c.suppressions;
    document->vectorGraphicsAsShapes = c.shapesWanted;
    Analyse(*document, &draw);
    EXPECT_EQ(document->GetPage(1)->shapes->size(), c.shapes);
    EXPECT_EQ(draw.answers[7], c.answer);
  }
  {
    // A fill in a Pattern space with ShadingTilingOn: painted at once, nothing recorded.
    const auto document = PaintPage(kPaintTopDown + "/Pattern cs 0 0 100 0.5 re f");
    document->vectorGraphicsAsShapes = true;
    PaintRecordingDraw draw(document.get());
    Analyse(*document, &draw);
    EXPECT_TRUE(draw.answers[4]);
    EXPECT_TRUE(document->GetPage(1)->shapes->empty());
    EXPECT_EQ(document->GetPage(1)->HorGraphicLineCount, 0);
  }
  {
    const auto document = PaintPage(kPaintTopDown + "/A gs 0 0 100 100 re f", {},
                                    "<< /ExtGState << /A << /ca 0.59 >> >> >>");
    Analyse(*document);
    EXPECT_TRUE(document->GetPDFPage(1)->hasBackgroundGraphics);
    const auto opaque = PaintPage(kPaintTopDown + "0 0 100 100 re f");
    Analyse(*opaque);
    EXPECT_FALSE(opaque->GetPDFPage(1)->hasBackgroundGraphics);
    EXPECT_TRUE(opaque->GetPDFPage(1)->hasPaths);
  }
}

TEST_F(PaintDrawTest, ZOrderMasksAndStatistics) {
  struct Case {
    std::string content;
    std::size_t masks;
  };
  std::string circle = "130 100 m";
  for (int k = 1; k < 25; ++k) {
    const double a = k * 2 * 3.14159265358979 / 25;
    circle += " " + std::to_string(100 + 30 * std::cos(a)) + " " + std::to_string(100 + 30 * std::sin(a)) + " l";
  }
  for (const Case& c : std::vector<Case>{{"100 100 30 30 re f", 1}, {"100 100 30 10 re f", 0}, {circle + " h f", 0}}) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(kPaintTopDown + c.content);
    Analyse(*document);
    const Page& page = *document->GetPage(1);
    ASSERT_EQ(page.zOrderMasks->size(), c.masks);
    ASSERT_EQ(page.zOrderOutlines.size(), c.masks);
    if (c.masks == 1) {
      EXPECT_EQ(page.zOrderMasks->front(), (Shape{100, 130, 100, 130, 12700, 0, 0, 3}));
      EXPECT_EQ(page.firstMaskOrder, 3);
      EXPECT_EQ(page.lastMaskOrder, 3);
    }
  }
  {
    // Outer, hole, island: three contours nested make the fill complex; two do not.
    const auto nested = PaintPage(kPaintTopDown + "0 0 100 100 re 20 20 60 60 re 40 40 20 20 re f*");
    Analyse(*nested);
    EXPECT_TRUE(nested->GetPDFPage(1)->hasBackgroundGraphics);
    const auto holed = PaintPage(kPaintTopDown + "0 0 100 100 re 20 20 60 60 re f*");
    Analyse(*holed);
    EXPECT_FALSE(holed->GetPDFPage(1)->hasBackgroundGraphics);
    // A fill is counted twice in the page's points (its statistics and its own count).
    EXPECT_EQ(holed->GetPDFPage(1)->pathPointCount, 16);
    EXPECT_EQ(holed->GetPDFPage(1)->imageLeft, 0);
    EXPECT_EQ(holed->GetPDFPage(1)->imageRight, 104);
  }
}

TEST_F(PaintDrawTest, BackgroundRegionsGrowAndJoin) {
  const auto document = PaintPage("");
  Analyse(*document);
  PDF::Draw& draw = *document->GetPDFDrawer();
  std::list<BackgroundRegion>& regions = document->GetPage(1)->backgroundRegions;
  const auto box = [](const BackgroundRegion& r) {
    return std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom, r.order};
  };
  regions.clear();
  draw.AddBackgroundRegion(10, 10, 10, 20, 5);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(box(regions.front()), (std::vector<std::int32_t>{9, 10, 11, 20, 5}));

  regions.clear();
  draw.AddBackgroundRegion(0, 0, 5, 5, 1);
  draw.AddBackgroundRegion(4, 4, 30, 30, 2);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(box(regions.front()), (std::vector<std::int32_t>{0, 0, 30, 30, 1}));
  // Touching counts; reversed bounds of the new rectangle are taken as they come.
  draw.AddBackgroundRegion(30, 40, 40, 30, 3);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(box(regions.front()), (std::vector<std::int32_t>{0, 0, 40, 30, 1}));

  regions.clear();
  draw.AddBackgroundRegion(0, 0, 5, 5, 1);
  draw.AddBackgroundRegion(20, 20, 25, 25, 2);
  ASSERT_EQ(regions.size(), 2u);
  draw.AddBackgroundRegion(4, 4, 21, 21, 3);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(box(regions.front()), (std::vector<std::int32_t>{0, 0, 25, 25, 1}));

  // A painted path adds its region in the page's first drawing.
  const auto painted = PaintPage(kPaintTopDown + "100 100 50 50 re f");
  Analyse(*painted);
  ASSERT_EQ(painted->GetPage(1)->backgroundRegions.size(), 1u);
  EXPECT_EQ(box(painted->GetPage(1)->backgroundRegions.front()), (std::vector<std::int32_t>{96, 96, 154, 154, 3}));
}

TEST_F(PaintDrawTest, HostilePathsEnd) {
  std::string many;
  for (int k = 1; k < 100000; ++k) {
    const double a = k * 2 * 3.14159265358979 / 100000;
    many += std::to_string(300 + 250 * std::cos(a)) + " " + std::to_string(400 + 250 * std::sin(a)) + " l ";
  }
  std::string subpaths;
  subpaths.reserve(13000000);
  for (int k = 0; k < 1000000; ++k) subpaths += "0 0 m 1 0 l ";
  std::string strokes;
  for (int k = 0; k < 2000; ++k) strokes += "0 " + std::to_string(k % 700) + " m 300 " + std::to_string(k % 700) + " l S ";
  std::string strokesApart;
  for (int k = 0; k < 2000; ++k) {
    const int y = (k * 37) % 780;
    const int x = (k * 13) % 500;
    strokesApart += std::to_string(x) + " " + std::to_string(y) + ".5 m " + std::to_string(x + 50) + " " +
                    std::to_string(y) + ".5 l S " + std::to_string(x) + " " + std::to_string(y) + " m " +
                    std::to_string(x) + " " + std::to_string(y + 9) + " l S ";
  }
  std::string clips;
  for (int k = 0; k < 10000; ++k) clips += std::to_string(k % 50) + " 0 500 500 re W n ";
  // The path of a million subpaths is drawn once filled for the statistics and once stroked
  // into shapes; the others both ways.
  const std::vector<std::pair<std::string, std::vector<bool>>> contents = {
      {"550 400 m " + many + "f", {false, true}},
      {subpaths + "f", {false}},
      {subpaths + "S", {true}},
      {strokes, {false, true}},
      {strokesApart, {false, true}},
      {clips + "0 10 m 100 10 l S 0 0 100 100 re f", {false, true}},
      {"0 0 m 1e300 0 l 1e300 1e300 l h f 0 0 m -1e300 5 l S 1e300 0 0 1e300 0 0 cm 0 0 m 1 0 l 1 1 l h B",
       {false, true}},
  };
  for (const auto& [content, modes] : contents) {
    SCOPED_TRACE(content.substr(0, 60));
    for (const bool shapes : modes) {
      const auto document = PaintPage(kPaintTopDown + content);
      document->vectorGraphicsAsShapes = shapes;
      PDF::Draw& draw = *document->GetPDFDrawer();
      draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
      EXPECT_EQ(draw.GetSkippedOperators(), 0u);
      const Page& page = *document->GetPage(1);
      EXPECT_LE(page.HorGraphicLineCount, 999);
      EXPECT_LE(page.HorGraphicSegmentCount, 999);
      EXPECT_LE(page.VertGraphicLineCount, 999);
      EXPECT_LE(page.VertGraphicSegmentCount, 999);
      if (content == strokes) EXPECT_EQ(page.HorGraphicSegmentCount, 999);
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
