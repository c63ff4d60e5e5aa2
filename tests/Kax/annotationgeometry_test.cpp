// Line endings, squiggles, cloud arcs and text lines of annotations, including the lengths
// beyond which squiggles and cloudy edges are drawn straight.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <functional>

#include "Kax/Annotations/annotation.h"
#include "Kax/limits.h"

namespace Velmora::Kax::Testing::annotationgeometry_test {

using namespace Velmora::Kax::Annotations;

namespace {

bool GeometryNear(const QPointF& a, const QPointF& b) { return QLineF(a, b).length() < 1e-9; }

bool GeometrySamePoints(const QVector<QPointF>& a, const QVector<QPointF>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!GeometryNear(a[i], b[i])) return false;
  return true;
}

}  // namespace

TEST(AnnotationGeometry, LineEndings) {
  const double c = 5 * std::cos(M_PI / 6), s = 5 * std::sin(M_PI / 6);
  const QLineF east(QPointF(0, 0), QPointF(10, 0));
  struct Case {
    const char* name;
    QLineF line;
    LINE_ENDING_STYLE style;
    qreal w, e;
    QVector<QPointF> points;
  };
  const Case cases[] = {
      {"open arrow", east, LineEndingOpenArrow, 1, 3, {{c, -s}, {0, 0}, {c, s}}},
      {"closed arrow", east, LineEndingClosedArrow, 1, 3, {{c, -s}, {0, 0}, {c, s}}},
      {"reversed arrow", east, LineEndingROpenArrow, 1, 3, {{-c, -s}, {0, 0}, {-c, s}}},
      // A square stays axis-aligned whatever the line's direction.
      {"square", east, LineEndingSquare, 1, 3, {{2.5, 2.5}, {2.5, -2.5}, {-2.5, -2.5}, {-2.5, 2.5}}},
      {"square on a slanted line", QLineF(0, 0, 7, 7), LineEndingSquare, 1, 3,
       {{2.5, 2.5}, {2.5, -2.5}, {-2.5, -2.5}, {-2.5, 2.5}}},
      {"diamond", east, LineEndingDiamond, 1, 3, {{0, 2.5}, {-2.5, 0}, {0, -2.5}, {2.5, 0}}},
      {"circle", east, LineEndingCircle, 2, 100, {{0, 0}, {9, 9}}},
      {"butt", east, LineEndingButt, 1, 3, {{0, 2.5}, {0, -2.5}}},
      {"none", east, LineEndingNone, 1, 3, {}},
      {"out of range", east, LINE_ENDING_STYLE(12), 1, 3, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const QVector<QPointF> points = GetLineEndingPolygon(t.line, t.style, t.w, t.e);
    // Orientation of the square's and the diamond's corners is left to the segment helper;
    // compare as sets there.
    if (t.style == LineEndingSquare || t.style == LineEndingDiamond) {
      ASSERT_EQ(points.size(), t.points.size());
      for (const QPointF& p : t.points)
        EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const QPointF& q) { return GeometryNear(p, q); }))
            << p.x() << "," << p.y();
    } else {
      EXPECT_TRUE(GeometrySamePoints(points, t.points));
    }
  }
  const QPainterPath circle = GetLineEndingPath(east, LineEndingCircle, 2, 3);
  EXPECT_TRUE(GeometryNear(circle.boundingRect().topLeft(), QPointF(-4.5, -4.5)));
  EXPECT_NEAR(circle.boundingRect().width(), 9, 1e-9);
  const QPainterPath open = GetLineEndingPath(east, LineEndingOpenArrow, 1, 3);
  EXPECT_EQ(open.elementCount(), 3);
  const QPainterPath closed = GetLineEndingPath(east, LineEndingClosedArrow, 1, 3);
  EXPECT_EQ(closed.elementCount(), 4);  // closed back to its first point
  EXPECT_TRUE(GetLineEndingPath(east, LineEndingNone, 1, 3).isEmpty());
  // A slash is the butt turned by 20 degrees.
  const QVector<QPointF> slash = GetLineEndingPolygon(east, LineEndingSlash, 1, 3);
  ASSERT_EQ(slash.size(), 2);
  EXPECT_NEAR(QLineF(slash[0], slash[1]).length(), 5, 1e-9);
  EXPECT_NEAR(std::fmod(QLineF(slash[0], slash[1]).angle() + 360, 180), 110, 1e-9);
}

TEST(AnnotationGeometry, EndingsBoundingRect) {
  EXPECT_TRUE(GetLineEndingsBoundingRect({{1, 1}}, LineEndingOpenArrow, LineEndingOpenArrow, 1).isNull());
  EXPECT_EQ(GetLineEndingsBoundingRect({{0, 0}, {10, 5}}, LineEndingNone, LineEndingNone, 2), QRectF(-2, -2, 14, 9));
  // A circle at the start reaches its size d = 2w + 5 = 7 around the point, then w more.
  EXPECT_EQ(GetLineEndingsBoundingRect({{0, 0}, {100, 0}}, LineEndingCircle, LineEndingNone, 1),
            QRectF(-8, -8, 109, 16));
}

TEST(AnnotationGeometry, SquigglesAndClouds) {
  EXPECT_TRUE(GetSquigglyLinePath(QPointF(3, 3), QPointF(3, 3), 2, 1).isEmpty());
  const QPainterPath squiggle = GetSquigglyLinePath(QPointF(0, 0), QPointF(10, 0), 2, 1);
  ASSERT_EQ(squiggle.elementCount(), 11);
  EXPECT_TRUE(squiggle.elementAt(0).isMoveTo());
  EXPECT_DOUBLE_EQ(squiggle.elementAt(10).x, 20);
  EXPECT_DOUBLE_EQ(std::abs(squiggle.elementAt(0).y), 1);
  EXPECT_DOUBLE_EQ(squiggle.elementAt(1).y, -squiggle.elementAt(0).y);
  EXPECT_DOUBLE_EQ(squiggle.elementAt(1).x, 1);

  // Beyond the cap the squiggle is the straight segment.
  const QPainterPath huge = GetSquigglyLinePath(QPointF(0, 0), QPointF(1e9, 0), 2, 1);
  ASSERT_EQ(huge.elementCount(), 2);
  EXPECT_DOUBLE_EQ(huge.elementAt(1).x, 1e9);
  EXPECT_LE(GetSquigglyLinePath(QPointF(0, 0), QPointF(NAN, 0), 2, 1).elementCount(), 2);

  QVector<qreal> starts, spans;
  QVector<QRectF> rects;
  const qreal r = 0.5 + 20;
  // An edge shorter than 0.75 r: one arc on its first vertex.
  GetCloudArcs({{0, 0}, {10, 0}, {0, 10}}, 0, 1, 1, false, starts, spans, rects);
  ASSERT_EQ(starts.size(), 1);
  EXPECT_EQ(starts[0], 16 * 40);
  EXPECT_EQ(spans[0], 1120);
  EXPECT_EQ(rects[0], QRectF(-r, -r, 2 * r, 2 * r));
  // A long edge: one arc every 0.75 r past the first.
  GetCloudArcs({{0, 0}, {100, 0}}, 0, 1, 1, false, starts, spans, rects);
  EXPECT_EQ(starts.size(), 1 + 1 + int(std::floor(100 / (0.75 * r))));
  // Joined to the previous edge: the span comes from the angle between the edges.
  starts.clear();
  spans.clear();
  rects.clear();
  GetCloudArcs({{0, 0}, {10, 0}, {0, 10}}, 0, 1, 1, true, starts, spans, rects);
  ASSERT_EQ(spans.size(), 1);
  EXPECT_NEAR(spans[0], (QLineF(0, 0, 10, 0).angleTo(QLineF(0, 0, 0, 10)) + 67 - 180) * 16, 1e-9);
  // Beyond the cap, or with a vertex outside the list, nothing is appended.
  starts.clear();
  GetCloudArcs({{0, 0}, {1e9, 1e9}}, 0, 1, 1, false, starts, spans, rects);
  GetCloudArcs({{0, 0}, {1, 1}}, 0, 5, 1, false, starts, spans, rects);
  EXPECT_TRUE(starts.isEmpty());
}

TEST(AnnotationGeometry, TextLines) {
  const QFont font(QStringLiteral("Helvetica"), 12);
  const QFontMetricsF metrics(font);
  const auto lines = SplitTextLines(QStringLiteral("First\n\nThird"), font);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].first, QStringLiteral("First"));
  EXPECT_TRUE(lines[1].first.isEmpty());
  EXPECT_EQ(lines[2].first, QStringLiteral("Third"));
  EXPECT_EQ(lines[0].second, QPointF(0, -metrics.boundingRect(QStringLiteral("First")).top()));
  EXPECT_EQ(lines[1].second, QPointF(0, metrics.boundingRect(QString()).height()));
  EXPECT_EQ(lines[2].second, QPointF(0, metrics.boundingRect(QStringLiteral("Third")).height()));
}

}  // namespace Velmora::Kax::Testing::annotationgeometry_test
