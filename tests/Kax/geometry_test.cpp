// The geometry helpers: PDF and scene rectangles, the covering test against a grid, the
// ellipse's control points, angles and units.
#include "Kax/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

namespace Kax = Velmora::Kax;

// PDF y grows upwards and scene y downwards, so a scene rectangle's top is the PDF top negated:
// {36, 72, 576, 720} becomes x 36, y -720, width 576 - 36 = 540 and height 720 - 72 = 648. Each
// case is converted both ways.
TEST(KaxGeometryTest, PdfAndSceneRectangles) {
  const struct {
    Kax::PdfRect pdf;
    QRectF scene;
  } cases[] = {{{0, 0, 612, 792}, QRectF(0, -792, 612, 792)},
               {{36, 72, 576, 720}, QRectF(36, -720, 540, 648)},
               {{-10, -20, 10, 20}, QRectF(-10, -20, 20, 40)}};
  for (const auto& c : cases) {
    EXPECT_EQ(Kax::PdfRectToSceneRect(c.pdf), c.scene);
    EXPECT_EQ(Kax::SceneRectToPdfRect(c.scene), c.pdf);
  }
  EXPECT_EQ(Kax::PdfPointToScenePoint(3, 4), QPointF(3, -4));
  EXPECT_EQ(Kax::PageSizeToSceneRect(612, 792), QRectF(0, -792, 612, 792));
  // x runs from 0 to 4 and y from -2 to 5, which makes the box 4 wide and 7 high.
  EXPECT_EQ(Kax::PolygonBoundingRect(QPolygonF({QPointF(1, 5), QPointF(4, -2), QPointF(0, 1)})),
            QRectF(0, -2, 4, 7));
}

TEST(KaxGeometryTest, CoverCases) {
  // Covering means the union fills the target's 10 × 10 area: a neighbour that only shares an edge
  // adds nothing, and the hole case fills 96 of the 100 units, leaving 2 × 2 open in the middle.
  const QRectF target(0, 0, 10, 10);
  const struct {
    const char* name;
    QList<QRectF> cover;
    bool covered;
  } cases[] = {
      {"two halves", {QRectF(0, 0, 5, 10), QRectF(5, 0, 5, 10)}, true},
      {"one larger", {QRectF(-1, -1, 12, 12)}, true},
      {"one half", {QRectF(0, 0, 5, 10)}, false},
      {"nothing", {}, false},
      {"the target itself", {QRectF(0, 0, 10, 10)}, true},
      {"cut once along each axis",
       {QRectF(0, 0, 4, 6), QRectF(4, 0, 6, 6), QRectF(0, 6, 4, 4), QRectF(4, 6, 6, 4)},
       true},
      {"a neighbour sharing an edge", {QRectF(10, 0, 5, 10)}, false},
      {"a neighbour and the rest", {QRectF(10, 0, 5, 10), QRectF(0, 0, 10, 10)}, true},
      {"slivers on a piece's edge",
       {QRectF(0, 2, 3, 3), QRectF(0, 0, 10, 1), QRectF(0, 1, 10, 1), QRectF(3, 2, 7, 3),
        QRectF(0, 5, 10, 5)},
       true},
      {"a hole in the middle",
       {QRectF(0, 0, 10, 4), QRectF(0, 6, 10, 4), QRectF(0, 4, 4, 2), QRectF(6, 4, 4, 2)},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(Kax::IsRectCoveredByRects(c.cover, target), c.covered) << c.name;
}

// Seeded random covers of a 6 × 6 target by whole-unit rectangles: covered exactly when every
// cell of a half-unit grid lies in one of the rectangles.
TEST(KaxGeometryTest, CoverAgreesWithAGrid) {
  // The standard fixes this generator's output for a given seed, so a failing round number names
  // the same cover on each run.
  std::mt19937 random(20261214);
  const QRectF target(0, 0, 6, 6);
  int coveredCount = 0;
  for (int round = 0; round < 3000; ++round) {
    QList<QRectF> cover;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      // Corners run from -1 to 6 and sizes from 1 to 6, so a rectangle may jut out of the target
      // or only touch its edge.
      const int x = static_cast<int>(random() % 8) - 1, y = static_cast<int>(random() % 8) - 1;
      const int w = 1 + static_cast<int>(random() % 6), h = 1 + static_cast<int>(random() % 6);
      cover.append(QRectF(x, y, w, h));
    }
    bool grid = true;
    for (int gx = 0; gx < 12 && grid; ++gx) {
      for (int gy = 0; gy < 12 && grid; ++gy) {
        // Centres fall on quarters, from 0.25 to 5.75, never on a whole-unit edge, so it does not
        // matter that contains() also accepts points on the edge.
        const QPointF centre(gx * 0.5 + 0.25, gy * 0.5 + 0.25);
        bool in = false;
        for (const QRectF& r : cover) in = in || r.contains(centre);
        grid = in;
      }
    }
    coveredCount += grid;
    ASSERT_EQ(Kax::IsRectCoveredByRects(cover, target), grid) << "round " << round;
  }
  // Without one covered round, a function that answers false every time would pass.
  EXPECT_GT(coveredCount, 0);
}

TEST(KaxGeometryTest, EllipseControlPoints) {
  const QPainterPath path = Kax::EllipsePath(QRectF(10, 20, 100, 50));
  // Each control point lies 0.552 of a half axis from its curve's end: a = 27.6 and b = 13.8, so
  // the first curve leaves (10, 45) towards (10, 31.2).
  const double a = 0.5 * 100 * 0.552, b = 0.5 * 50 * 0.552;
  const QPointF expected[] = {
      {10, 45},      {10, 45 - b}, {60 - a, 20}, {60, 20},     {60 + a, 20}, {110, 45 - b}, {110, 45},
      {110, 45 + b}, {60 + a, 70}, {60, 70},     {60 - a, 70}, {10, 45 + b}, {10, 45},
  };
  // One move and four curves of three points each make 13 elements; the loop below must not index
  // past them.
  ASSERT_GE(path.elementCount(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(path.elementAt(i).x, expected[i].x(), 1e-9) << i;
    EXPECT_NEAR(path.elementAt(i).y, expected[i].y(), 1e-9) << i;
  }
  EXPECT_TRUE(path.elementAt(0).isMoveTo());
  EXPECT_EQ(path.elementAt(1).type, QPainterPath::CurveToElement);
}

TEST(KaxGeometryTest, AnglesAndUnits) {
  const double pi = 3.141592653589793;
  EXPECT_NEAR(Kax::NormalizeAngle(-pi / 2), 3 * pi / 2, 1e-12);
  EXPECT_NEAR(Kax::NormalizeAngle(2 * pi), 0, 1e-12);
  EXPECT_NEAR(Kax::NormalizeAngle(7 * pi), pi, 1e-12);
  // With a tolerance of 0, an angle already in range has to come back unchanged.
  EXPECT_NEAR(Kax::NormalizeAngle(1), 1, 0);

  // The expected 1.000000008 shows that points to inches is not the exact inverse of inches to
  // points. For the ids 7 and -1 the value comes back as given.
  const struct {
    int from;
    double value;
    int to;
    double result;
  } cases[] = {{Kax::UnitInch, 1, Kax::UnitPoint, 72},
               {Kax::UnitMillimetre, 10, Kax::UnitCentimetre, 1},
               {Kax::UnitPoint, 72, Kax::UnitInch, 1.000000008},
               {Kax::UnitCentimetre, 1, Kax::UnitPoint, 28.34645669},
               {Kax::UnitPoint, 5, Kax::UnitPoint, 5},
               {7, 5, Kax::UnitInch, 5},
               {Kax::UnitInch, 5, -1, 5}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Kax::ConvertUnits(c.from, c.value, c.to), c.result, 1e-12) << c.from << "->" << c.to;
  }
}

}  // namespace
