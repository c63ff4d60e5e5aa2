// Painting and clipping in the PDF page drawer: the shapes, graphic lines, z-order masks,
// background regions and statistics that small content streams leave on the page, the answers
// the painting operators give a picture drawing, and hostile paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/geometry.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "tests/common/toolrunner.h"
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

// The vertex counts of the polygons a fill leaves among the shapes (defined below).
std::vector<std::uint32_t> PaintPolygonCounts(const std::vector<Shape>& shapes);

class PaintDrawTest : public Mosk::DAL::Testing::DalTest {
 protected:
  std::unique_ptr<PDF::Document> PaintPage(const std::string& content, const Options& options = {},
                                           const std::string& resources = "<< >>") {
    Mosk::DAL::Testing::MiniPdf file;
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    const int stream =
        file.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const int page =
        file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 612 792] /Resources " +
                 resources + " /Contents " + file.Ref(stream) + " >>");
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
    const fs::path path = WriteScratch("paint" + std::to_string(++files_) + ".pdf", file.Bytes(catalog));
    lastFile_ = path;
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

  // Draws each content in each of its modes (false: filled for the statistics, true: into
  // shapes) and checks that it ends with no operator left out and the graphic line counts within
  // their bounds; `strokes` must give exactly the most horizontal segments, and `nestedRings`
  // one polygon in shapes.
  void DrawHostile(const std::vector<std::pair<std::string, std::vector<bool>>>& contents,
                   const std::string& strokes, const std::string& nestedRings) {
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
        if (!strokes.empty() && content == strokes) {
          EXPECT_EQ(page.HorGraphicSegmentCount, 999);
        }
        if (!nestedRings.empty() && shapes && content == nestedRings + "f*") {
          // The whole chain within the pair budget: one polygon.
          EXPECT_EQ(PaintPolygonCounts(Shapes(page)).size(), 1u);
        }
      }
    }
  }

  int files_ = 0;
  // The file the last PaintPage wrote.
  fs::path lastFile_;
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
  for (const auto& [width, expected] :
       std::vector<std::pair<std::string, std::int32_t>>{{"0.8", 20}, {"0.95", 19}}) {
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
      // An island in the hole of a ring is chained to the hole: the outer square and its
      // bridge vertex again, the hole round both ways with both bridge vertices again, the
      // island once round, and the closing record.
      {"0 0 100 100 re 20 20 60 60 re 40 40 20 20 re f*", {(4 + 1) + (4 + 2) + (4 + 1) + 1}},
      {"0 0 200 200 re 20 20 160 160 re 40 40 120 120 re 60 60 80 80 re 80 80 40 40 re f*",
       {(4 + 1) + 3 * (4 + 2) + (4 + 1) + 1}},
      // The island flag carries into the next group, whose single hole merges as before.
      {"0 0 100 100 re 20 20 60 60 re 40 40 20 20 re 120 0 100 100 re 140 20 60 60 re f*",
       {(4 + 1) + (4 + 2) + (4 + 1) + 1, 4 + 5 + 1 + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(kPaintTopDown + c.content);
    document->vectorGraphicsAsShapes = true;
    Analyse(*document);
    EXPECT_EQ(PaintPolygonCounts(Shapes(*document->GetPage(1))), c.polygons);
  }
}

// The polygons of a page's shapes, each its vertex records in order, in page units.
std::vector<std::vector<Point>> IslandPolygons(const std::vector<Shape>& shapes) {
  std::vector<std::vector<Point>> polygons;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (shapes[k].kind != Shape::kPolygon) continue;
    std::vector<Point> polygon;
    for (std::size_t v = 1; v <= shapes[k].colour && k + v < shapes.size(); ++v)
      polygon.push_back({shapes[k + v].x0 / 20.0, shapes[k + v].y0 / 20.0});
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

// Whether (x, y) is inside one of the polygons, each filled even-odd.
bool IslandCovered(const std::vector<std::vector<Point>>& polygons, double x, double y) {
  for (const std::vector<Point>& polygon : polygons) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
      const Point& a = polygon[i];
      const Point& b = polygon[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    if (inside) return true;
  }
  return false;
}

// Fills whose contours nest, merged into polygons that cover what pdftoppm paints of the same
// fill. Pixels along an edge are left out: the peer also paints those the edge only touches.
TEST_F(PaintDrawTest, MergedHolesAndIslandsPaintAsThePeerPicture) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  std::string rings;
  for (int k = 0; k < 40; ++k) {
    const int at = 5 * k;
    rings += std::to_string(at) + " " + std::to_string(at) + " " + std::to_string(400 - 2 * at) + " " +
             std::to_string(400 - 2 * at) + " re ";
  }
  struct Case {
    std::string content;
    std::size_t polygons;
  };
  const std::vector<Case> cases = {
      {"0 0 100 100 re 25 25 50 50 re f*", 1},
      {"0 0 100 100 re 20 20 60 60 re 40 40 20 20 re f*", 1},
      {"40 40 20 20 re 20 20 60 60 re 0 0 100 100 re f*", 1},
      {"0 0 100 100 re 20 20 60 60 re 40 40 20 20 re 120 0 100 100 re 140 20 60 60 re 160 40 20 20 re f*", 2},
      {rings + "f*", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 80));
    const auto document = PaintPage(kPaintTopDown + c.content);
    document->vectorGraphicsAsShapes = true;
    Analyse(*document);
    const std::vector<std::vector<Point>> polygons = IslandPolygons(Shapes(*document->GetPage(1)));
    EXPECT_EQ(polygons.size(), c.polygons);
    // The peer's picture: a grey map at one pixel per point, without smoothing.
    const std::string pgm = Velmora::Testing::RunCommand(
        "pdftoppm -gray -r 72 -aa no -aaVector no -f 1 -l 1 " + Velmora::Testing::ShellQuote(lastFile_));
    const std::string header = "P5\n612 792\n255\n";
    ASSERT_EQ(pgm.compare(0, header.size(), header), 0);
    ASSERT_EQ(pgm.size(), header.size() + 612u * 792u);
    constexpr int kSide = 420;
    std::vector<bool> ours(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) ours[y * kSide + x] = IslandCovered(polygons, x + 0.5, y + 0.5);
    }
    std::size_t differ = 0, compared = 0, painted = 0;
    for (int y = 1; y + 1 < kSide; ++y) {
      for (int x = 1; x + 1 < kSide; ++x) {
        const bool in = ours[y * kSide + x];
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) edge = edge || ours[(y + dy) * kSide + x + dx] != in;
        }
        if (edge) continue;
        const bool dark = static_cast<unsigned char>(pgm[header.size() + y * 612 + x]) < 128;
        ++compared;
        painted += dark;
        differ += dark != in;
      }
    }
    EXPECT_GT(painted, 1000u);
    EXPECT_GT(compared, 100000u);
    EXPECT_EQ(differ, 0u);
  }
}

TEST_F(PaintDrawTest, ShapesStandNewestFirstAndAreWalkedFromTheFirst) {
  const auto document = PaintPage(kPaintTopDown + "0 0 m 100 0 l S 0 10 m 100 10 l S 0 20 m 100 20 l S", [] {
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
    const auto document =
        PaintPage(kPaintTopDown + "/A gs 0 0 100 100 re f", {}, "<< /ExtGState << /A << /ca 0.59 >> >> >>");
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
    circle +=
        " " + std::to_string(100 + 30 * std::cos(a)) + " " + std::to_string(100 + 30 * std::sin(a)) + " l";
  }
  for (const Case& c :
       std::vector<Case>{{"100 100 30 30 re f", 1}, {"100 100 30 10 re f", 0}, {circle + " h f", 0}}) {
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
    // A fill clipped to text in a clipping render mode paints the glyphs' shapes and hides no
    // text; once the state is restored, a fill masks again.
    const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    const std::string clipText = "q BT /F1 36 Tf 7 Tr 1 0 0 -1 100 130 Tm (Clip) Tj ET ";
    for (const auto& [content, masks] : std::vector<std::pair<std::string, std::size_t>>{
             {clipText + "100 100 30 30 re f Q", 0}, {clipText + "Q 100 100 30 30 re f", 1}}) {
      SCOPED_TRACE(content);
      const auto document = PaintPage(kPaintTopDown + content, {}, font);
      Analyse(*document);
      EXPECT_EQ(document->GetPage(1)->zOrderMasks->size(), masks);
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
  EXPECT_EQ(box(painted->GetPage(1)->backgroundRegions.front()),
            (std::vector<std::int32_t>{96, 96, 154, 154, 3}));
}

// The path of a million subpaths, drawn once filled for the statistics and once stroked into
// shapes: a test of its own, as long as the other hostile paths together.
TEST_F(PaintDrawTest, AMillionSubpathsEnd) {
  std::string subpaths;
  subpaths.reserve(13000000);
  for (int k = 0; k < 1000000; ++k) subpaths += "0 0 m 1 0 l ";
  DrawHostile({{subpaths + "f", {false}}, {subpaths + "S", {true}}}, "", "");
}

TEST_F(PaintDrawTest, HostilePathsEnd) {
  std::string many;
  for (int k = 1; k < 100000; ++k) {
    const double a = k * 2 * 3.14159265358979 / 100000;
    many += std::to_string(300 + 250 * std::cos(a)) + " " + std::to_string(400 + 250 * std::sin(a)) + " l ";
  }
  std::string strokes;
  for (int k = 0; k < 2000; ++k)
    strokes += "0 " + std::to_string(k % 700) + " m 300 " + std::to_string(k % 700) + " l S ";
  std::string strokesApart;
  for (int k = 0; k < 2000; ++k) {
    const int y = (k * 37) % 780;
    const int x = (k * 13) % 500;
    strokesApart += std::to_string(x) + " " + std::to_string(y) + ".5 m " + std::to_string(x + 50) + " " +
                    std::to_string(y) + ".5 l S " + std::to_string(x) + " " + std::to_string(y) + " m " +
                    std::to_string(x) + " " + std::to_string(y + 9) + " l S ";
  }
  std::string triangles;
  for (int k = 0; k < 100000; ++k) {
    const int x = (k % 200) * 3, y = (k / 200) * 3 / 2;
    triangles += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 1) + " " +
                 std::to_string(y) + " l " + std::to_string(x) + " " + std::to_string(y + 1) + " l h ";
  }
  // Rings within rings, each hole holding the next ring: one chain of islands; and a ring whose
  // hole holds a grid of small islands, none in another.
  std::string nestedRings;
  for (int k = 0; k < 2000; ++k) {
    const double at = 0.1 * k, side = 600 - 0.2 * k;
    nestedRings += std::to_string(at) + " " + std::to_string(at) + " " + std::to_string(side) + " " +
                   std::to_string(side) + " re ";
  }
  std::string islandGrid = "0 0 600 600 re 10 10 580 580 re ";
  for (int k = 0; k < 3000; ++k) {
    islandGrid += std::to_string(20 + (k % 60) * 9) + " " + std::to_string(20 + (k / 60) * 9) + " 4 4 re ";
  }
  std::string nestedClips;
  for (int k = 0; k < 10000; ++k) nestedClips += "q " + std::to_string(k % 50) + " 0 500 500 re W n ";
  std::string clips;
  for (int k = 0; k < 10000; ++k) clips += std::to_string(k % 50) + " 0 500 500 re W n ";
  // Each both ways but the triangles.
  const std::vector<std::pair<std::string, std::vector<bool>>> contents = {
      {"550 400 m " + many + "f", {false, true}},
      {strokes, {false, true}},
      {triangles + "f", {true}},
      {strokesApart, {false, true}},
      {clips + "0 10 m 100 10 l S 0 0 100 100 re f", {false, true}},
      {nestedClips + "0 10 m 100 10 l S 0 0 100 100 re f", {false, true}},
      {nestedRings + "f*", {false, true}},
      {islandGrid + "f*", {false, true}},
      {"0 0 m 1e300 0 l 1e300 1e300 l h f 0 0 m -1e300 5 l S 1e300 0 0 1e300 0 0 cm 0 0 m 1 0 l 1 1 l h B",
       {false, true}},
  };
  DrawHostile(contents, strokes, nestedRings);
}

// The words of a page's text tokens whose characters are all drawn underlined (struck out).
std::vector<std::string> UnderlineMarkedWords(Document& document, const Page& page, bool struck) {
  std::vector<std::string> words;
  FontTracker& fonts = document.GetFontTracker();
  for (const Token* token = page.tokenizer ? page.tokenizer->firstToken : nullptr; token;
       token = token->next) {
    if (token->kind != Token::kText || token->isBlank) continue;
    std::string word;
    bool marked = true;
    const auto flush = [&] {
      if (!word.empty() && marked) words.push_back(word);
      word.clear();
      marked = true;
    };
    for (std::size_t k = 0; k < token->text.size(); ++k) {
      if (token->text[k] == u' ') {
        flush();
        continue;
      }
      const FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(std::max(token->charFonts[k], 0)));
      marked = marked && font && (struck ? font->isStrikeOut : font->isUnderlined);
      word += static_cast<char>(token->text[k] < 0x80 ? token->text[k] : '?');
    }
    flush();
  }
  std::sort(words.begin(), words.end());
  return words;
}

// Dark pixels of a page picture.
std::size_t UnderlineDarkPixels(const ImageConverter& picture) {
  std::size_t dark = 0;
  const std::uint8_t* pixels = picture.GetPixels();
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
    const std::uint8_t* row =
        pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.GetRowBytes());
    for (std::int32_t x = 0; x < picture.GetWidth(); ++x)
      dark += row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2] < 300;
  }
  return dark;
}

// Writer pages whose truth lists their underlined and struck-out words (the link is underlined
// too, as its character style draws it).
TEST_F(PaintDrawTest, UnderlinesOfWriterTextAreTheTruthsWords) {
  for (const char* name : {"single-column-1", "single-column-2", "single-column-3"}) {
    SCOPED_TRACE(name);
    const fs::path base = fs::path(Velmora::Testing::Paths::TestData()) / "layout" / name;
    std::ifstream truthFile(base.string() + ".json");
    std::stringstream truthText;
    truthText << truthFile.rdbuf();
    const std::string truth = truthText.str();
    // The word list and the index lists of the truth file, read with patterns.
    std::vector<std::string> words;
    const std::string wordsPart =
        truth.substr(truth.find("\"words\""), truth.find("\"paragraphs\"") - truth.find("\"words\""));
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(wordsPart.begin(), wordsPart.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      if ((*it)[1] != "words") words.push_back((*it)[1]);
    }
    const auto indices = [&](const std::string& key) {
      std::vector<std::string> out;
      std::smatch m;
      if (!std::regex_search(truth, m, std::regex("\"" + key + "\": \\[([^\\]]*)\\]"))) return out;
      std::stringstream list(m[1].str());
      std::string item;
      while (std::getline(list, item, ',')) {
        if (item.find_first_of("0123456789") == std::string::npos) continue;
        out.push_back(words.at(std::stoul(item.substr(item.find_first_of("0123456789")))));
      }
      return out;
    };
    std::vector<std::string> underlined = indices("underlined");
    std::smatch link;
    ASSERT_TRUE(std::regex_search(truth, link, std::regex("\"word\": (\\d+)")));
    underlined.push_back(words.at(std::stoul(link[1].str())));
    std::sort(underlined.begin(), underlined.end());
    const std::vector<std::string> struck = indices("struck");

    for (const bool strikeInRtf : {true, false}) {
      SCOPED_TRACE(strikeInRtf);
      Options options;
      options.SetStrikeInRTF(strikeInRtf);
      const std::shared_ptr<DAL::Document> pdf(Open(base.string() + ".pdf", false, "").release());
      PDF::Document document(options, pdf, 0, nullptr);
      document.SelectPage(1);
      document.GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
      const std::shared_ptr<Page> page = document.GetPage(1);
      const std::size_t before =
          UnderlineDarkPixels(*document.GetDrawer()->CropPageImage(false, false, 0, 0, 0, 0, nullptr, page));
      page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
      EXPECT_EQ(UnderlineMarkedWords(document, *page, false), underlined);
      EXPECT_EQ(UnderlineMarkedWords(document, *page, true),
                strikeInRtf ? struck : std::vector<std::string>{});
      EXPECT_EQ(page->lineSuppressions.size(), underlined.size() + (strikeInRtf ? struck.size() : 0));
      // The lines that became underlines are no longer painted into the page picture.
      const std::size_t after =
          UnderlineDarkPixels(*document.GetDrawer()->CropPageImage(false, false, 0, 0, 0, 0, nullptr, page));
      EXPECT_LT(after + 100, before);
    }
  }
}

TEST_F(PaintDrawTest, UnderlineCases) {
  const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  struct Case {
    std::string content;
    std::vector<std::string> underlined;
  };
  const std::vector<Case> cases = {
      {"BT /F1 10 Tf 100 692 Td (Hello) Tj ET 0 0 0 RG 100 691 m 122 691 l S", {"Hello"}},
      // A red line under black text underlines nothing.
      {"BT /F1 10 Tf 100 692 Td (Hello) Tj ET 1 0 0 RG 100 691 m 122 691 l S", {}},
      // The bottom of a box drawn round the word.
      {"BT /F1 10 Tf 100 692 Td (Hello) Tj ET 0 0 0 RG 98 689 26 14 re S", {}},
      // A word 150 high is measured as one of 10: a line 5 below its baseline is too far.
      {"BT /F1 150 Tf 50 392 Td (Big) Tj ET 0 0 0 RG 50 387 m 262 387 l S", {}},
      {"BT /F1 150 Tf 50 392 Td (Big) Tj ET 0 0 0 RG 50 390 m 262 390 l S", {"Big"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto document = PaintPage(c.content, {}, font);
    document->SelectPage(1);
    document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
    const std::shared_ptr<Page> page = document->GetPage(1);
    page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
    EXPECT_EQ(UnderlineMarkedWords(*document, *page, false), c.underlined);
    EXPECT_EQ(page->lineSuppressions.size(), c.underlined.size());
  }
}

TEST_F(PaintDrawTest, ATurnedPageKeepsOnlyTheShapesOfItsLastDrawing) {
  const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const auto document = PaintPage(
      "BT /F1 12 Tf 0 1 -1 0 300 200 Tm (Text running up the page) Tj ET 100 100 m 200 100 l S", {}, font);
  document->vectorGraphicsAsShapes = true;
  document->SelectPage(1);
  document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
  const Page& page = *document->GetPage(1);
  ASSERT_NE(page.GetPageRotation(), 0u);
  ASSERT_EQ(page.shapes->size(), 1u);
  EXPECT_EQ(page.HorGraphicLineCount + page.VertGraphicLineCount, 1);
  // Upright again, the stroke runs down the page.
  EXPECT_EQ(page.shapes->front().x0, page.shapes->front().x1);
}

// A fill drawn after text hides the text under it only when it covers: opaque, with no soft
// mask and a blend mode that shows the fill alone. Through a translucent or blending fill the
// text shows and is kept.
TEST_F(PaintDrawTest, TextUnderALaterFillIsDroppedOnlyWhenTheFillCovers) {
  const std::string fill = "0 g 95 680 40 30 re f";
  const struct {
    std::string state;
    std::string content;
    std::vector<std::u16string> words;
  } cases[] = {
      {"", fill, {u"Shown"}},
      {"<< /ca 0.3 >>", "/GS0 gs " + fill, {u"Hidden", u"Shown"}},
      {"<< /ca 0.3 >>", "q /GS0 gs Q " + fill, {u"Shown"}},
      {"<< /ca 1 /BM /Normal >>", "/GS0 gs " + fill, {u"Shown"}},
      {"<< /BM /Compatible >>", "/GS0 gs " + fill, {u"Shown"}},
      {"<< /BM /Multiply >>", "/GS0 gs " + fill, {u"Hidden", u"Shown"}},
      {"<< /BM [/Screen /Normal] >>", "/GS0 gs " + fill, {u"Hidden", u"Shown"}},
      {"<< /SMask /None >>", "/GS0 gs " + fill, {u"Shown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state + " " + c.content);
    const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>" +
                                  (c.state.empty() ? "" : " /ExtGState << /GS0 " + c.state + " >>") + " >>";
    const auto document =
        PaintPage("BT /F1 10 Tf 100 692 Td (Hidden) Tj 200 0 Td (Shown) Tj ET " + c.content, {}, resources);
    document->SelectPage(1);
    document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
    const std::shared_ptr<Page> page = document->GetPage(1);
    std::vector<std::u16string> words;
    for (const Token* token = page->tokenizer->firstToken; token; token = token->next) {
      if (token->kind == Token::kText && !token->isBlank) words.push_back(token->text);
    }
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(page->pageType, 3);
    // The fill's four corners, counted by its own count and by the statistics.
    EXPECT_EQ(document->GetPDFPage(1)->pathPointCount, 8);
  }
}

// A Writer table with 0.5 pt borders: one graphic line per border, where and as long as the
// stroke mutool traces for it.
TEST_F(PaintDrawTest, WriterTableLinesAreTheTracedStrokes) {
  if (!Velmora::Testing::HaveTool("mutool")) GTEST_SKIP() << "mutool missing";
  const fs::path file = fs::path(Velmora::Testing::Paths::TestData()) / "document" / "table-ruled.pdf";
  const std::string trace = Velmora::Testing::RunCommand("mutool draw -F trace -o - " +
                                                         Velmora::Testing::ShellQuote(file) + " 2>/dev/null");
  struct Stroke {
    double x0, y0, x1, y1;
  };
  std::vector<Stroke> strokes;
  const std::regex path(
      "<stroke_path[^>]*transform=\"([^\"]*)\">\\s*<moveto x=\"([^\"]*)\" y=\"([^\"]*)\"/>\\s*"
      "<lineto x=\"([^\"]*)\" y=\"([^\"]*)\"/>\\s*</stroke_path>");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), path); it != std::sregex_iterator(); ++it) {
    std::istringstream m((*it)[1].str());
    double a, b, c, d, e, f;
    m >> a >> b >> c >> d >> e >> f;
    const double x0 = std::stod((*it)[2]), y0 = std::stod((*it)[3]), x1 = std::stod((*it)[4]),
                 y1 = std::stod((*it)[5]);
    strokes.push_back({a * x0 + c * y0 + e, b * x0 + d * y0 + f, a * x1 + c * y1 + e, b * x1 + d * y1 + f});
  }
  ASSERT_EQ(strokes.size(), 12u);
  const std::shared_ptr<DAL::Document> pdf(Open(file, false, "").release());
  PDF::Document document(Options(), pdf, 0, nullptr);
  document.GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
  const Page& page = *document.GetPage(1);
  std::size_t horizontal = 0, vertical = 0;
  for (const Stroke& s : strokes) {
    const bool across = std::fabs(s.y0 - s.y1) < 0.01;
    const std::vector<GraphicLine> lines = across ? Lines(page.HorGraphicLines, page.HorGraphicLineCount)
                                                  : Lines(page.VertGraphicLines, page.VertGraphicLineCount);
    const double position = across ? s.y0 : s.x0;
    const double start = across ? std::min(s.x0, s.x1) : std::min(s.y0, s.y1);
    const double end = across ? std::max(s.x0, s.x1) : std::max(s.y0, s.y1);
    (across ? horizontal : vertical) += 1;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const GraphicLine& l) {
                              return std::fabs(l.position - position) <= 0.5 &&
                                     std::fabs(l.start - start) <= 0.5 && std::fabs(l.end - end) <= 0.5;
                            }),
              1)
        << position;
  }
  EXPECT_EQ(static_cast<std::size_t>(page.HorGraphicLineCount), horizontal);
  EXPECT_EQ(static_cast<std::size_t>(page.VertGraphicLineCount), vertical);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
