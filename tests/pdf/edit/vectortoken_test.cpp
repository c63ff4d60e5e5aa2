/*
 * Checks what VectorToken reads from a path, on small pages written as content text and on charts
 * from PDF files. In the path tests OpenPage sets up a page, Vector(n) hands out its vector token
 * n, counted from 0, and the answers are compared with table rows; indexed calls take the point or
 * line first and the subpath last. The chart tests render the file, pick bars by operator and
 * colour, recolour one, save, render the same path again and compare pixels. The first rendering
 * must therefore come before Save, and without pdftoppm these tests are skipped.
 */
#include "pdf/edit/vectortoken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "tests/pdf/edit/painttokentestutil.h"
#include "tests/pdf/edit/tokentestutil.h"

namespace Velmora::Mosk::DAL {
namespace {

using Testing::ExpectRect;

using QuarlinTest::CodeOf;
using Point = VectorToken::Point;

// GetPoint answers through its two reference parameters, so a fresh Point is filled and then
// copied for each index. The result keeps the token's own order of points, which the segment
// checks rely on.
std::vector<Point> PointsOf(const VectorToken& token, std::uint32_t subpath) {
  std::vector<Point> points;
  for (std::uint32_t j = 0; j < token.GetNumPoints(subpath); ++j) {
    Point p;
    token.GetPoint(p.x, p.y, j, subpath);
    points.push_back(p);
  }
  return points;
}

// Points are compared as text so that a failure prints the coordinates. std::to_string writes six
// decimals, which gives "(10.000000,20.000000)" for 10 20; differences too small for six decimals
// do not show.
std::string Describe(const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

class VectorTokenTest : public Testing::PaintTokenTest {};

// Subpaths, their closing, segments and points, one path per row.
TEST_F(VectorTokenTest, ReadsSubpathsAndPoints) {
  // The lines count includes the closing segment. A closed subpath has as many lines as points (a
  // rectangle has 4 and 4), an open one has one line fewer (2 lines for 3 points). A curve adds
  // one line and only its end point; its control points are not listed.
  struct Subpath {
    bool closed;
    std::uint32_t lines;
    std::vector<Point> points;
  };
  struct Case {
    const char* content;
    std::vector<Subpath> subpaths;
  };
  const Case cases[] = {
      {"10 20 100 50 re f", {{true, 4, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}}}},
      {"0 0 m 10 0 l 10 10 l h S", {{true, 3, {{0, 0}, {10, 0}, {10, 10}}}}},
      {"0 0 m 10 0 l 10 10 l S", {{false, 2, {{0, 0}, {10, 0}, {10, 10}}}}},
      // A closing painting operator closes only the subpath it ends.
      {"0 0 m 10 0 l 0 10 m 10 10 l 5 20 l b",
       {{false, 1, {{0, 0}, {10, 0}}}, {true, 3, {{0, 10}, {10, 10}, {5, 20}}}}},
      // Clipping operators inside the run are passed over.
      {"0 0 m 10 0 l W 10 10 l n", {{false, 2, {{0, 0}, {10, 0}, {10, 10}}}}},
      {"0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y S", {{false, 3, {{0, 0}, {5, 6}, {9, 10}, {13, 14}}}}},
      {"0 0 5 5 re 20 20 m 30 20 l f",
       {{true, 4, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}}, {false, 1, {{20, 20}, {30, 20}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    OpenPage(c.content);
    auto token = Vector(0);
    // This has to stop the test on a mismatch, because the loop below uses the expected count to
    // index the token's subpaths.
    ASSERT_EQ(token->GetNumSubpaths(), c.subpaths.size());
    for (std::uint32_t i = 0; i < c.subpaths.size(); ++i) {
      const Subpath& expected = c.subpaths[i];
      EXPECT_EQ(token->IsSubpathClosed(i), expected.closed) << i;
      EXPECT_EQ(token->GetNumLines(i), expected.lines) << i;
      const std::vector<Point> points = PointsOf(*token, i);
      EXPECT_EQ(Describe(points), Describe(expected.points)) << i;
      // Every segment begins at its point and ends at the next, but the closing one, whose
      // end is refused.
      for (std::uint32_t j = 0; j < expected.lines; ++j) {
        Point begin;
        token->GetLineBegin(begin.x, begin.y, j, i);
        EXPECT_EQ(Describe({begin}), Describe({points[j]}));
        Point end;
        // In the rectangle the last line, j = 3, begins at (10,70) and returns to the start. No
        // fifth point is stored for that end, so points[j + 1] must not be read here either.
        if (expected.closed && j + 1 == expected.lines) {
          EXPECT_EQ(CodeOf([&] { token->GetLineEnd(end.x, end.y, j, i); }), ERR_OUT_OF_RANGE);
        } else {
          token->GetLineEnd(end.x, end.y, j, i);
          EXPECT_EQ(Describe({end}), Describe({points[j + 1]}));
        }
      }
    }
    // The count itself is the first index past the end. With one subpath, index 1 must already be
    // refused.
    const std::uint32_t past = static_cast<std::uint32_t>(c.subpaths.size());
    double x = 0;
    double y = 0;
    EXPECT_EQ(CodeOf([&] { token->IsSubpathClosed(past); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { token->GetNumLines(past); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { token->GetPoint(x, y, 0, past); }), ERR_OUT_OF_RANGE);
    // Here the subpath exists and only the point index is one too far, so the two indexes are
    // shown to be checked separately.
    EXPECT_EQ(CodeOf([&] { token->GetPoint(x, y, token->GetNumPoints(0), 0); }), ERR_OUT_OF_RANGE);
  }
}

// The curve operators differ in which control point they leave out, and the token has to fill it
// in. The c ends at 5 6, so the v after it reports 5 6 as its first control point; the y ends at
// 13 14 and reports that again as its second.
TEST_F(VectorTokenTest, ControlPointsOfCurves) {
  OpenPage("0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y 20 20 l S");
  auto token = Vector(0);
  struct Row {
    std::uint32_t line;
    bool curve;
    double x1, y1, x2, y2;
  };
  const Row rows[] = {
      {0, true, 1, 2, 3, 4},      // c: its two control points
      {1, true, 5, 6, 7, 8},      // v: the current point, then x2 y2
      {2, true, 11, 12, 13, 14},  // y: x1 y1, then its end point
      {3, false, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(token->GetControlPoints(x1, y1, x2, y2, row.line, 0), row.curve) << row.line;
    // For a straight line only the false result counts; the row's zeros are placeholders and are
    // not compared.
    if (!row.curve) continue;
    EXPECT_EQ(x1, row.x1);
    EXPECT_EQ(y1, row.y1);
    EXPECT_EQ(x2, row.x2);
    EXPECT_EQ(y2, row.y2);
  }
  double x = 0;
  EXPECT_EQ(CodeOf([&] { token->GetControlPoints(x, x, x, x, 4, 0); }), ERR_OUT_OF_RANGE);
  // The four sides of a rectangle are straight, the closing side j = 3 included. That side is a
  // valid line here, although GetLineEnd refuses it.
  OpenPage("10 20 100 50 re f");
  for (std::uint32_t j = 0; j < 4; ++j) EXPECT_FALSE(Vector(0)->GetControlPoints(x, x, x, x, j, 0));
}

// Hit tests take page points: the path's matrix applies, and the ray runs past the path
// however far right it reaches.
TEST_F(VectorTokenTest, HitTestsInPageSpace) {
  // The coordinates are page coordinates, after the cm operator. With 2 0 0 2 100 100 the square
  // 0..10 lands on 100..120, so (110,110) is inside, while (5,5), which lies inside the numbers
  // written in the content, is not.
  struct Probe {
    double x, y;
    bool inside;
  };
  struct Case {
    const char* content;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"2 0 0 2 100 100 cm 0 0 10 10 re f",
       {{110, 110, true}, {101, 119, true}, {5, 5, false}, {121, 110, false}, {110, 99, false}}},
      {"900 0 m 1200 0 l 1200 100 l 900 100 l h f",
       {{1100, 50, true}, {950, 50, true}, {1250, 50, false}, {850, 50, false}}},
      // A concave path: the notch is outside.
      {"0 0 m 30 0 l 30 30 l 20 30 l 20 10 l 10 10 l 10 30 l 0 30 l h f",
       {{5, 20, true}, {15, 20, false}, {25, 20, true}, {15, 5, true}}},
      // Two subpaths: inside either counts.
      {"0 0 10 10 re 50 50 10 10 re f", {{5, 5, true}, {55, 55, true}, {30, 30, false}}},
      {"n", {{0, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    OpenPage(c.content, "", {}, "0 0 1300 300");
    auto token = Vector(0);
    for (const Probe& p : c.probes) EXPECT_EQ(token->IsInside(p.x, p.y), p.inside) << p.x << " " << p.y;
  }
  // This matrix sends every point to (10,10) and has no inverse, so a page point cannot be taken
  // back into the path's space. Even (10,10) itself gets an error and not a yes or no.
  OpenPage("0 0 0 0 10 10 cm 0 0 10 10 re f");
  EXPECT_EQ(CodeOf([&] { Vector(0)->IsInside(10, 10); }), ERR_WRONG_PARAM);
  // The matrix is a plain one now, so the error can only come from the coordinate. One call has
  // the bad value in x and the other in y, so that a check of just one of them would fail here.
  OpenPage("0 0 10 10 re f");
  EXPECT_EQ(CodeOf([&] { Vector(0)->IsInside(std::nan(""), 1); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Vector(0)->IsInside(1, std::numeric_limits<double>::infinity()); }),
            ERR_WRONG_PARAM);
}

TEST_F(VectorTokenTest, CrossingsAreStrict) {
  // The corners are listed once, without repeating the first at the end; the side from (0,10) back
  // to (0,0) is implied.
  const VectorToken::Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Going right from (5,5), only the side x = 10 is crossed. One crossing is an odd number, which
  // means inside.
  EXPECT_TRUE(VectorToken::IsInsideCrossingNumber(5, 5, square));
  EXPECT_FALSE(VectorToken::IsInsideCrossingNumber(5, 5, {}));
  // A ray along the bottom edge, or through a vertex, crosses nothing there.
  EXPECT_FALSE(VectorToken::IsInsideCrossingNumber(-5, 0, square));
  // The second segment starts exactly on the first and only touches it. Moving its start to y = -1
  // on the next line makes it pass through, and only then does it count as a crossing.
  EXPECT_FALSE(VectorToken::Intersect({{0, 0}, {10, 0}}, {{5, 0}, {5, 10}}));
  EXPECT_TRUE(VectorToken::Intersect({{0, 0}, {10, 0}}, {{5, -1}, {5, 10}}));
  // Only the sign carries meaning: negative when the two points lie on opposite sides of the line,
  // here y = 1 and y = -1, and positive when they share a side.
  EXPECT_LT(VectorToken::SameSide({{0, 0}, {10, 0}}, {1, 1}, {1, -1}), 0);
  EXPECT_GT(VectorToken::SameSide({{0, 0}, {10, 0}}, {1, 1}, {2, 3}), 0);
}

TEST_F(VectorTokenTest, BoundingRectangleAndArea) {
  OpenPage("2 0 0 2 100 100 cm 0 0 10 10 re f");
  auto token = Vector(0);
  Rect rect;
  token->GetBoundingRectangle(rect);
  ExpectRect(rect, 100, 100, 120, 120);
  Matrix m;
  // The rectangle and the matrix belong together: m has to take the corners to page space. The
  // smaller x and the larger y of the mapped corners are used, so the check does not depend on
  // which corner ends up where.
  token->GetBoundingArea(rect, m);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  m.Apply(rect.x1, rect.y1, x1, y1);
  m.Apply(rect.x2, rect.y2, x2, y2);
  EXPECT_NEAR(std::min(x1, x2), 100, 1e-9);
  EXPECT_NEAR(std::max(y1, y2), 120, 1e-9);

  // Every mapped point negative: the maximum is the largest of them.
  OpenPage("-50 -40 m -10 -40 l -10 -5 l S");
  // A maximum that started from 0 would answer 0 here in place of -10 and -5.
  Vector(0)->GetBoundingRectangle(rect);
  ExpectRect(rect, -50, -40, -10, -5);

  // A curve: its flattening points stay within the control polygon and reach the curve's
  // extent.
  OpenPage("0 0 m 0 100 100 100 100 0 c h S");
  Vector(0)->GetBoundingRectangle(rect);
  EXPECT_EQ(rect.x1, 0);
  EXPECT_EQ(rect.x2, 100);
  // Halfway along, the curve's y is (0 + 3*100 + 3*100 + 0) / 8 = 75, its highest value. A smaller
  // result would cut the curve off; one above 100 would lie outside its control points.
  EXPECT_GE(rect.y2, 75);
  EXPECT_LE(rect.y2, 100);

  // An open subpath ending in a curve gives no point at the curve's end.
  std::vector<Point> flattened;
  VectorToken::FlattenCurve(flattened, 0, {0, 0}, {0, 100}, {100, 100}, {100, 0});
  EXPECT_LE(flattened.size(), 22u);  // three levels deep at most
  EXPECT_TRUE(std::none_of(flattened.begin(), flattened.end(),
                           [](const Point& p) { return p.x == 100 && p.y == 0; }));

  // No points at all: the path's origin.
  OpenPage("1 0 0 1 30 40 cm n");
  // The translation moves the path's own (0,0) to (30,40), so the result is a rectangle of no size
  // at that point and not one left at the page's origin.
  Vector(0)->GetBoundingRectangle(rect);
  ExpectRect(rect, 30, 40, 30, 40);
}

TEST_F(VectorTokenTest, NullAndWrongOperators) {
  OpenPage("0 0 10 10 re f BT ET");
  auto& list = TheContent().GetOperators().operators;
  // The list begins with re, which builds a path but does not paint it, and so no vector token can
  // stand on it.
  EXPECT_EQ(CodeOf([&] { VectorToken(core_, editor_->GetContent(), list.begin()); }), ERR_WRONG_PARAM);
  // The order matters: the snapshot comes before the insertion, the token is taken while the S is
  // in the list, and Undo then removes the S from under it. The token is number 1 because the f is
  // number 0.
  TheContent().TakeSnapshot();
  TheContent().InsertOperator(list.end(), Testing::MakeOperator("S"));
  auto inserted = Vector(1);
  TheContent().Undo(false);
  Rect rect;
  // The token object outlives its operator, so its calls have to notice the loss and report it
  // instead of reading the removed operator.
  EXPECT_EQ(CodeOf([&] { inserted->GetNumSubpaths(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { inserted->IsInside(1, 1); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { inserted->GetBoundingRectangle(rect); }), ERR_OBJECT_NOT_FOUND);
}

// ---- the LibreOffice Calc chart ----

class ChartTest : public Testing::TokenTest {
 public:
  // The bars: filled vector tokens with the light blue of the chart's series (or `colour`).
  std::vector<std::shared_ptr<VectorToken>> Bars(ContentEditor& editor) {
    // Colour alone would not do, so the painting operator f* is checked as well. The colour is
    // asked for as three components and compared with 0.6 0.8 1 within 0.02, which leaves room for
    // rounding. The order is that of the page's tokens, and the tests index into it.
    std::vector<std::shared_ptr<VectorToken>> bars;
    for (std::int32_t i = 0; i < editor.GetNumVectorTokens(); ++i) {
      auto token = editor.GetVectorToken(i);
      if ((*token->GetPosition())->GetId() != Sarn::Content::kOperator_f_star) continue;
      std::vector<double> rgb;
      token->GetFillColor(30, 3, rgb);
      if (std::fabs(rgb[0] - 0.6) < 0.02 && std::fabs(rgb[1] - 0.8) < 0.02 && std::fabs(rgb[2] - 1) < 0.02) {
        bars.push_back(token);
      }
    }
    return bars;
  }
  // The outline stroked right after a bar.
  std::shared_ptr<VectorToken> OutlineAfter(ContentEditor& editor, const VectorToken& bar) {
    // The match goes by place and not by order: the scan starts at the first token and returns the
    // first S whose left and top edges lie within 1 unit of the bar's. With no match the result is
    // null, which the caller has to check.
    for (std::int32_t i = 0; i < editor.GetNumVectorTokens(); ++i) {
      auto token = editor.GetVectorToken(i);
      if ((*token->GetPosition())->GetId() != Sarn::Content::kOperator_S) continue;
      Rect a;
      Rect b;
      token->GetBoundingRectangle(a);
      bar.GetBoundingRectangle(b);
      if (std::fabs(a.x1 - b.x1) < 1 && std::fabs(a.y2 - b.y2) < 1) return token;
    }
    return nullptr;
  }

  // Pixel boxes at 72 dpi of a page `height` points high.
  static Testing::PixelBox PixelsOf(const Rect& r, double height) {
    // PDF y grows upwards and pixel rows grow downwards, so the upper edge y2 gives the first row.
    // On a page 800 high, y from 100 to 120.5 becomes rows 679 to 700. Rounding goes outwards, so
    // that partly covered pixels belong to the box.
    return {static_cast<int>(std::floor(r.x1)), static_cast<int>(std::floor(height - r.y2)),
            static_cast<int>(std::ceil(r.x2)), static_cast<int>(std::ceil(height - r.y1))};
  }
  // The slack widens the outer box on all four sides: with 2, an outer range of 10..20 accepts an
  // inner one of 8..22.
  static bool Within(const Testing::PixelBox& inner, const Testing::PixelBox& outer, int slack) {
    return inner.x1 >= outer.x1 - slack && inner.y1 >= outer.y1 - slack && inner.x2 <= outer.x2 + slack &&
           inner.y2 <= outer.y2 + slack;
  }
  static std::vector<int> At(const Testing::Pixels& p, int x, int y) {
    // Rows follow one another with three bytes per pixel: x = 5, y = 2 at width 100 starts at (200
    // + 5) * 3 = 615. The cast comes first so that the product is not computed in int. The point
    // must lie inside the image.
    const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return {p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]};
  }
};

TEST_F(ChartTest, RecolouredBarChangesAloneAfterSaving) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    bool stroke;
  };
  for (const Case c : {Case{"fill", false}, Case{"stroke", true}}) {
    SCOPED_TRACE(c.name);
    // Each round opens the chart under its own file name, so the fill edit saved in the first
    // round is not part of the second.
    core_ = OpenCore("calc-chart.pdf", std::string(c.name) + ".pdf");
    // Save writes to this same path, so the unedited page has to be rendered now.
    const Testing::Pixels before = Testing::Render(Path(std::string(c.name) + ".pdf"));
    const double height = before.height;
    ContentEditor editor(core_, ContentOf(1));
    auto bars = Bars(editor);
    ASSERT_EQ(bars.size(), 4u);
    // An inner bar is chosen because the next one, bars[2], has the same fill and would show an
    // edit that spreads to later shapes.
    std::shared_ptr<VectorToken> target = bars[1];
    if (c.stroke) {
      target = OutlineAfter(editor, *bars[1]);
      ASSERT_NE(target, nullptr);
      target->SetStrokeColor(30, 3, {1, 0, 0});
    } else {
      target->SetFillColor(30, 3, {1, 0, 0});
    }
    Rect shape;
    target->GetBoundingRectangle(shape);
    Rect neighbour;
    bars[2]->GetBoundingRectangle(neighbour);
    core_->Save();
    const Testing::Pixels after = Testing::Render(Path(std::string(c.name) + ".pdf"));
    ASSERT_EQ(after.width, before.width);
    const Testing::PixelBox changed = Testing::ChangedPixels(before, after);
    const Testing::PixelBox box = PixelsOf(shape, height);
    ASSERT_FALSE(changed.Empty());
    // The bounding rectangle follows the path's points and leaves out the line width, so a stroke
    // may colour pixels a little beyond it and gets the larger slack.
    EXPECT_TRUE(Within(changed, box, c.stroke ? 2 : 1))
        << changed.x1 << "," << changed.y1 << " " << changed.x2 << "," << changed.y2 << " vs " << box.x1
        << "," << box.y1 << " " << box.x2 << "," << box.y2;
    // The changed area covers the shape (up to the outline drawn over a filled shape's
    // edges), and the shape is pure red now.
    EXPECT_TRUE(Within(box, changed, 2))
        << changed.x1 << "," << changed.y1 << " " << changed.x2 << "," << changed.y2 << " vs " << box.x1
        << "," << box.y1 << " " << box.x2 << "," << box.y2;
    const int cx = (box.x1 + box.x2) / 2;
    const int cy = (box.y1 + box.y2) / 2;
    if (c.stroke) {
      // The outline colours only the edge, so its pixel is taken on the left side at half height;
      // the middle of the box belongs to the bar's fill.
      EXPECT_EQ(At(after, box.x1, cy), (std::vector<int>{255, 0, 0}));
    } else {
      EXPECT_EQ(At(after, cx, cy), (std::vector<int>{255, 0, 0}));
    }
    // The neighbour kept the colour both shared.
    const Testing::PixelBox other = PixelsOf(neighbour, height);
    EXPECT_EQ(At(after, (other.x1 + other.x2) / 2, (other.y1 + other.y2) / 2),
              At(before, (other.x1 + other.x2) / 2, (other.y1 + other.y2) / 2));
  }
}

TEST_F(ChartTest, CmykBarChangesAloneAfterSaving) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  core_ = OpenCore("calc-chart-cmyk.pdf", "cmyk.pdf");
  const Testing::Pixels before = Testing::Render(Path("cmyk.pdf"));
  ContentEditor editor(core_, ContentOf(1));
  // The bars share one k: the edit must leave it to the others.
  std::vector<std::shared_ptr<VectorToken>> bars;
  for (std::int32_t i = 0; i < editor.GetNumVectorTokens(); ++i) {
    auto token = editor.GetVectorToken(i);
    std::vector<double> cmyk;
    token->GetFillColor(40, 6, cmyk);
    Content::Position spaceAt;
    Content::Position colorAt;
    PathToken::SpacePtr space;
    std::vector<double> raw;
    // This overload also gives the colour space and the raw components. They are compared exactly,
    // with no tolerance, so a bar is recognised by its DeviceCMYK numbers and not by a converted
    // colour.
    token->GetFillColor(spaceAt, colorAt, space, raw);
    if ((*token->GetPosition())->GetId() == Sarn::Content::kOperator_f_star &&
        space->FamilyCode == Sarn::ColorSpace::kDeviceCMYK &&
        raw == std::vector<double>{0.345, 0.102, 0, 0}) {
      bars.push_back(token);
    }
  }
  ASSERT_EQ(bars.size(), 4u);
  // No cyan, full magenta, full yellow and no black make red.
  bars[1]->SetFillColor(40, 6, {0, 1, 1, 0});
  Rect shape;
  bars[1]->GetBoundingRectangle(shape);
  Rect neighbour;
  bars[2]->GetBoundingRectangle(neighbour);
  core_->Save();
  const Testing::Pixels after = Testing::Render(Path("cmyk.pdf"));
  const Testing::PixelBox changed = Testing::ChangedPixels(before, after);
  const Testing::PixelBox box = PixelsOf(shape, before.height);
  ASSERT_FALSE(changed.Empty());
  EXPECT_TRUE(Within(changed, box, 1));
  EXPECT_TRUE(Within(box, changed, 2));  // the outline drawn over the edges stays
  const std::vector<int> centre = At(after, (box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2);
  // The renderer turns CMYK into RGB in its own way and need not give 255 0 0, so the test asks
  // only for strong red and little green.
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 80);
  const Testing::PixelBox other = PixelsOf(neighbour, before.height);
  EXPECT_EQ(At(after, (other.x1 + other.x2) / 2, (other.y1 + other.y2) / 2),
            At(before, (other.x1 + other.x2) / 2, (other.y1 + other.y2) / 2));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
