// The line and polyline annotations: their models over pikepdf-made dictionaries and through a
// save, the line drawn on a shown page of annots.pdf against pdftoppm, leader lines and
// endings, hit bands, end-point and vertex drags sent to the items, and the open-shape
// options dialog driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeendings.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeoptionsdialog.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::openshapeannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with, appended to page 1: a solid blue line L (10, 20, 110, 20) without LL; the
// same dashed [3 2]; two red horizontal lines with LLE 4 and LL -20 or 0; a line of width 2.7
// with an open and a closed arrow and a green IC; a blue horizontal line whose rectangle
// starts at its start point; polylines through (0, 0), (50, 10), (100, 0), through five
// points with a circle at the start and a green IC, with two vertices 3 units apart, with a
// closed arrow at the end, and of one vertex. The line of annots.pdf (index 3) loses its
// leader lines, which its appearance does not show. The "bare" copy has no appearance there.
const char* const kOpenShapeVariant = R"PY(
del annots[3].LL
del annots[3].LLE
def line(l, rect, **extra):
    add(T=String('Ann'), Subtype=Name.Line, L=Array(l), Rect=Array(rect), **extra)
line([10, 20, 110, 20], [5, 15, 115, 25], BS=Dictionary(W=1, S=Name.S), C=Array([0, 0, 1]), NM=String('line'))
line([10, 20, 110, 20], [5, 15, 115, 25], BS=Dictionary(W=1, S=Name.D, D=Array([3, 2])), C=Array([0, 0, 1]))
line([100, 500, 250, 500], [90, 490, 260, 510], BS=Dictionary(W=1), C=Array([1, 0, 0]), LL=-20, LLE=4)
line([100, 450, 250, 450], [90, 440, 260, 460], BS=Dictionary(W=1), C=Array([1, 0, 0]), LL=0, LLE=4)
line([100, 600, 300, 600], [85, 585, 315, 615], BS=Dictionary(W=2.7), C=Array([0, 0, 1]), IC=Array([0, 1, 0]),
     LE=Array([Name.OpenArrow, Name.ClosedArrow]))
line([200, 300, 300, 300], [200, 280, 300, 300], BS=Dictionary(W=1), C=Array([0, 0, 1]))
def poly(v, rect, **extra):
    add(T=String('Ann'), Subtype=Name.PolyLine, Vertices=Array(v), Rect=Array(rect), **extra)
poly([0, 0, 50, 10, 100, 0], [0, 0, 100, 10], BS=Dictionary(W=1), NM=String('poly'))
poly([100, 700, 150, 720, 200, 700, 250, 720, 300, 700], [90, 690, 310, 730], BS=Dictionary(W=2),
     C=Array([1, 0, 0]), IC=Array([0, 1, 0]), LE=Array([Name.Circle, Name('/None')]))
poly([100, 650, 103, 650, 150, 650], [95, 645, 155, 655], BS=Dictionary(W=1), C=Array([1, 0, 0]))
poly([350, 650, 400, 660, 450, 650], [340, 640, 460, 670], BS=Dictionary(W=1), C=Array([1, 0, 0]),
     LE=Array([Name('/None'), Name.ClosedArrow]))
poly([400, 550], [395, 545, 405, 555], BS=Dictionary(W=1), C=Array([1, 0, 0]))
pdf.save(sys.argv[2])
del annots[3].AP
pdf.save(sys.argv[3])
)PY";

constexpr int kOpenShapeAnnotsLine = 3;
constexpr int kOpenShapeLinePlain = 26;
constexpr int kOpenShapeLineDashed = 27;
constexpr int kOpenShapeLineLeaders = 28;
constexpr int kOpenShapeLineNoLeaders = 29;
constexpr int kOpenShapeLineArrows = 30;
constexpr int kOpenShapeLineGesture = 31;
constexpr int kOpenShapePolyThree = 32;
constexpr int kOpenShapePolyFive = 33;
constexpr int kOpenShapePolyClose = 34;
constexpr int kOpenShapePolyArrow = 35;
constexpr int kOpenShapePolySingle = 36;

const AnnotationKitFullAndBare& OpenShapeVariant() {
  static const AnnotationKitFullAndBare files(kOpenShapeVariant, "open.pdf");
  return files;
}

bool OpenShapeToolsPresent() { return fs::exists(OpenShapeVariant().bare); }

// A page item of the variant's page 1 in a scene without a view.
struct OpenShapeScene : AnnotationKitScene {
  OpenShapeScene() : AnnotationKitScene(OpenShapeVariant().full) {}
};

QRgb OpenShapePixel(const QImage& image, QPointF origin, QPointF at) {
  return image.pixel(QPoint(int(std::floor(at.x() - origin.x())), int(std::floor(at.y() - origin.y()))));
}

bool OpenShapeIsBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }
bool OpenShapeIsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool OpenShapeIsGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100; }
bool OpenShapeIsWhite(QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }

// How many new log lines name `what`.
int OpenShapeNewLines(const KaxLogWatch& log, const std::string& what) {
  const std::string text = log.NewText();
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

// Reading the points, pens and endings; writing the points only when they change; a zero move
// re-announces; a missing LL is 0 without a log line, a detached line falls back to its defaults
// with one.
TEST(OpenShapeModels, LineReadsWritesAndMoves) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path saved = scratch.Path() / "moved.pdf";
  {
    OpenShapeScene s;
    auto* line = s.ModelAt<LineAnnotation>(kOpenShapeLinePlain);
    auto* dashed = s.ModelAt<LineAnnotation>(kOpenShapeLineDashed);
    ASSERT_TRUE(line && dashed);
    EXPECT_EQ(line->GetType(), 3);
    EXPECT_EQ(line->GetLineCoordinates(), (QVector<QPointF>{{10, -20}, {110, -20}}));
    EXPECT_EQ(line->GetLineDashPattern(), (DashPattern{{1, 0}, 0}));
    // The file's border style stores no phase.
    EXPECT_EQ(dashed->GetLineDashPattern(), (DashPattern{{3, 2}, 0}));
    EXPECT_EQ(line->GetEndingFillColor(), QColor(Qt::transparent));
    EXPECT_EQ(s.ModelAt<LineAnnotation>(kOpenShapeLineArrows)->GetEndingFillColor(), QColor(Qt::green));
    Annotations::LINE_ENDING_STYLE start, end;
    s.ModelAt<LineAnnotation>(kOpenShapeLineArrows)->GetLineEnding(start, end);
    EXPECT_EQ(start, Annotations::LineEndingOpenArrow);
    EXPECT_EQ(end, Annotations::LineEndingClosedArrow);
    EXPECT_EQ(s.ModelAt<LineAnnotation>(kOpenShapeLineLeaders)->GetLeaderLineLength(), -20);
    EXPECT_EQ(s.ModelAt<LineAnnotation>(kOpenShapeLineLeaders)->GetLeaderLineExtensionLength(), 4);
    {
      // LL is optional: its absence is the length 0, not a failure.
      KaxLogWatch log;
      EXPECT_EQ(line->GetLeaderLineLength(), 0);
      EXPECT_EQ(line->GetLeaderLineExtensionLength(), 0);
      EXPECT_EQ(OpenShapeNewLines(log, "Kax::LineAnnotation::GetLeader"), 0) << log.NewText();
    }

    QSignalSpy points(line, &LineAnnotation::LineCoordinatesChanged);
    QSignalSpy rect(line, &Annotation::AnnotationCoordinatesChanged);
    line->SetLineCoordinates({10, -20}, {110, -20}, false);
    EXPECT_EQ(points.count(), 0);
    line->SetLineCoordinates({10, -20}, {110, -20}, true);
    EXPECT_EQ(points.count(), 1);
    line->MoveBy(QPointF(0, 0));
    EXPECT_EQ(rect.count(), 1);
    ASSERT_EQ(points.count(), 2);
    EXPECT_EQ(points[1][1].toPointF(), QPointF(110, -20));
    line->MoveBy(QPointF(5, 0));
    ASSERT_EQ(points.count(), 3);
    EXPECT_EQ(points[2][0].toPointF(), QPointF(15, -20));

    // The library makes no handle without a dictionary; a model over an annotation that is no
    // line stands for one: every line read gives its default.
    LineAnnotation detached(s.ModelAt<PolyLineAnnotation>(kOpenShapePolyThree)->GetLibraryAnnotation(),
                            s.document.GetPage(1));
    start = end = Annotations::LineEndingSquare;
    detached.GetLineEnding(start, end);
    EXPECT_EQ(start, Annotations::LineEndingNone);
    EXPECT_EQ(end, Annotations::LineEndingNone);
    EXPECT_TRUE(detached.GetLineCoordinates().isEmpty());
    EXPECT_EQ(detached.GetLineWidth(), 1.0);

    // The line's item reads the missing LL as 0: no leader lines, no log line.
    KaxLogWatch log;
    auto item = s.Make<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineDashed);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetLeaderLines().isEmpty());
    EXPECT_EQ(OpenShapeNewLines(log, "Kax::LineAnnotation::"), 0) << log.NewText();

    // The polyline: read, equal points unwritten, a fourth point, a move down by 5.
    auto* poly = s.ModelAt<PolyLineAnnotation>(kOpenShapePolyThree);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->GetType(), 7);
    const QVector<QPointF> three{{0, 0}, {50, -10}, {100, 0}};
    EXPECT_EQ(poly->GetPolyLine(), three);
    QSignalSpy vertices(poly, &PolyLineAnnotation::PolyLinePositionChanged);
    poly->SetPolyLine(three, false);
    EXPECT_EQ(vertices.count(), 0);
    const QVector<QPointF> four{{0, 0}, {50, -10}, {100, 0}, {120, -30}};
    poly->SetPolyLine(four, false);
    ASSERT_EQ(vertices.count(), 1);
    EXPECT_EQ(vertices[0][0].value<QVector<QPointF>>(), four);
    poly->MoveBy(QPointF(0, 5));
    EXPECT_EQ(vertices.count(), 2);

    Error err;
    s.document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  const char* const kRead =
      "import json,sys\nd=json.load(open(sys.argv[1]))\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  v=v.get('value',{})\n"
      "  if isinstance(v,dict) and v.get('/NM')=='u:line': print('L',[float(x) for x in v['/L']],"
      "[float(x) for x in v['/Rect']])\n"
      "  if isinstance(v,dict) and v.get('/NM')=='u:poly': print('V',[float(x) for x in v['/Vertices']],"
      "[float(x) for x in v['/Rect']])\n";
  RunCommand("qpdf --json " + ShellQuote(saved) + " > " + ShellQuote(scratch.Path() / "saved.json"));
  const std::string read = RunCommand("/usr/bin/python3 -c " + ShellQuote(kRead) + " " +
                                      ShellQuote(scratch.Path() / "saved.json"));
  EXPECT_NE(read.find("L [15.0, 20.0, 115.0, 20.0] [10.0, 15.0, 120.0, 25.0]"), std::string::npos) << read;
  EXPECT_NE(read.find("V [0.0, -5.0, 50.0, 5.0, 100.0, -5.0, 120.0, 25.0] [0.0, -5.0, 100.0, 5.0]"),
            std::string::npos)
      << read;
}

namespace {

// A window on the variant without the appearance of annots.pdf's line.
struct OpenShapeWindow : AnnotationKitWindow {
  OpenShapeWindow() : AnnotationKitWindow(OpenShapeVariant().bare) {}
  template <class Item, class Model>
  std::unique_ptr<Item> MakeOwned(int index) {
    return std::unique_ptr<Item>(Make<Item, Model>(index));
  }
  QPoint Window(const QPointF& point) {
    return Graphics()->mapFromScene(page->mapToScene(page->MapPointFromPage(point)));
  }
  QPoint WindowOf(QGraphicsItem* item, const QPointF& point) {
    return Graphics()->mapFromScene(item->mapToScene(point));
  }
};

QRect OpenShapePixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  QRect box;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (test(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

// annots.pdf's line where pdftoppm draws its appearance; a closed ending filled with IC;
// leader lines across the end points that follow a moved end point, and none with LL 0.
TEST(OpenShapeItems, LineDrawsLikePoppler) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  OpenShapeWindow window;
  ASSERT_TRUE(window.Ready());
  ScratchFolder scratch;
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + ShellQuote(OpenShapeVariant().full) + " " +
             ShellQuote(scratch.Slash() + "with"));
  const QImage poppler =
      QImage(QString::fromStdString(scratch.Slash() + "with-1.png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(poppler.isNull());
  const double pageHeight = poppler.height() * 72.0 / 96;
  const auto popplerPixel = [&](const QPointF& p) {
    return QPoint(int(std::lround(p.x() * 96 / 72)), int(std::lround((pageHeight + p.y()) * 96 / 72)));
  };
  {
    auto line = window.MakeOwned<LineAnnotationViewItem, LineAnnotation>(kOpenShapeAnnotsLine);
    ASSERT_NE(line, nullptr);
    const QImage shown = window.Grab();
    const QRectF rect = line->GetAnnotation()->GetBoundingRect();
    const QRect ours = OpenShapePixels(
        shown,
        QRect(window.Window(rect.topLeft()), window.Window(rect.bottomRight())).adjusted(-10, -10, 10, 10),
        OpenShapeIsBlue);
    const QRect theirs = OpenShapePixels(
        poppler,
        QRect(popplerPixel(rect.topLeft()), popplerPixel(rect.bottomRight())).adjusted(-10, -10, 10, 10),
        OpenShapeIsBlue);
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    const QRect a = ours.translated(-window.Window(rect.topLeft()));
    const QRect b = theirs.translated(-popplerPixel(rect.topLeft()));
    EXPECT_LE(std::abs(a.left() - b.left()), 2) << a.left() << " " << b.left();
    EXPECT_LE(std::abs(a.top() - b.top()), 2) << a.top() << " " << b.top();
    EXPECT_LE(std::abs(a.right() - b.right()), 2) << a.right() << " " << b.right();
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 2) << a.bottom() << " " << b.bottom();
  }
  {
    // The closed arrow at the end is filled green; the open one at the start is not.
    auto arrows = window.MakeOwned<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineArrows);
    ASSERT_NE(arrows, nullptr);
    const QImage shown = window.Grab();
    const QLineF l = arrows->GetLine();
    const QPointF inside = l.p2() + (l.p1() - l.p2()) / l.length() * 10 + QPointF(0, 3);
    const QPointF outside = l.p1() + (l.p2() - l.p1()) / l.length() * 10 + QPointF(0, 3);
    EXPECT_TRUE(OpenShapeIsGreen(shown.pixel(window.WindowOf(arrows.get(), inside))));
    EXPECT_TRUE(OpenShapeIsWhite(shown.pixel(window.WindowOf(arrows.get(), outside))));
  }
  {
    // LL -20, LLE 4: strokes of 8 across each end point.
    auto leaders = window.MakeOwned<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineLeaders);
    auto none = window.MakeOwned<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineNoLeaders);
    ASSERT_TRUE(leaders && none);
    EXPECT_TRUE(none->GetLeaderLines().isEmpty());
    const QVector<QLineF> strokes = leaders->GetLeaderLines();
    ASSERT_EQ(strokes.size(), 2);
    const double unit =
        QLineF(window.page->MapPointFromPage({}), window.page->MapPointFromPage({1, 0})).length();
    const QPointF ends[] = {leaders->GetLine().p1(), leaders->GetLine().p2()};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(strokes[i].length(), 8 * unit, 1e-6);
      EXPECT_NEAR(std::abs(strokes[i].dx()), 0, 1e-6);
      EXPECT_NEAR(strokes[i].center().x(), ends[i].x(), 1e-6);
      EXPECT_NEAR(strokes[i].center().y(), ends[i].y(), 1e-6);
    }
    const QImage shown = window.Grab();
    for (const QPointF& end : ends) {
      const QPoint at = window.WindowOf(leaders.get(), end);
      const QRect stroke = OpenShapePixels(shown, QRect(at.x() - 1, at.y() - 15, 3, 31), OpenShapeIsRed);
      EXPECT_NEAR(stroke.height(), 8 * unit, 2) << stroke.height();
    }
    // Without leader lines only the line itself crosses that column.
    const QPoint bare = window.WindowOf(none.get(), none->GetLine().p1());
    EXPECT_LE(OpenShapePixels(shown, QRect(bare.x() - 1, bare.y() - 15, 3, 31), OpenShapeIsRed).height(), 3);
    // The end point moved by (0, 30) page units takes its leader line along.
    auto* model = static_cast<LineAnnotation*>(leaders->GetAnnotation());
    model->SetLineCoordinates({100, -500}, {250, -470});
    const QPointF moved = leaders->GetLine().p2();
    EXPECT_NEAR(QLineF(moved, leaders->MapPointFromPdf({250, -470})).length(), 0, 1e-6);
    ASSERT_EQ(leaders->GetLeaderLines().size(), 2);
    const QLineF second = leaders->GetLeaderLines()[1];
    EXPECT_NEAR(QLineF(second.center(), moved).length(), 0, 1e-6);
    const QImage after = window.Grab();
    for (const qreal along : {0.1, 0.9}) {
      const QPoint at = window.WindowOf(leaders.get(), second.pointAt(along));
      EXPECT_FALSE(OpenShapePixels(after, QRect(at.x() - 1, at.y() - 1, 3, 3), OpenShapeIsRed).isEmpty())
          << along;
    }
  }
}

// The hit band, the grab distance of an end point, an end point dragged past the page's edge,
// the release threshold, the report of a real drag, a drag back onto the line, a move, and an
// ending index out of range.
TEST(OpenShapeItems, LineGestures) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  OpenShapeScene s;
  auto item = s.Make<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineGesture);
  ASSERT_NE(item, nullptr);
  item->SetEditable(true);
  item->SetEditState(true);
  const QLineF line = item->GetLine();
  ASSERT_NEAR(line.p1().x(), 0, 1e-6);
  ASSERT_NEAR(line.p1().y(), 0, 1e-6);
  ASSERT_NEAR(line.dy(), 0, 1e-6);
  const double length = line.length();
  ASSERT_EQ(item->GetHandleSize(), 5);
  // The band runs from (-5, -3) to (length + 10, 3).
  EXPECT_TRUE(item->contains({length + 5, 2}));
  EXPECT_FALSE(item->contains({-6, 0}));
  EXPECT_FALSE(item->contains({length / 2, 3.5}));
  EXPECT_FALSE(item->contains({length, 4}));
  EXPECT_EQ(item->GetEndPointAt({length + 4.9, 0}), 1);
  EXPECT_EQ(item->GetEndPointAt({length + 5.0, 0}), 2);
  EXPECT_EQ(item->GetEndPointAt({0.5, 0}), 0);

  auto* model = static_cast<LineAnnotation*>(item->GetAnnotation());
  auto* preview = static_cast<LineAnnotationPrediction*>(item->GetPrediction());
  QSignalSpy changed(item.get(), &LineAnnotationViewItem::LineCoordindatesChanged);
  QSignalSpy moved(item.get(), &AnnotationViewItem::ItemMoved);

  // Past the page's right edge the end point stops on it.
  const QPointF end(length + 4.9, 0);
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMousePress, end, end);
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMouseMove, end + QPointF(5000, 0), end);
  EXPECT_TRUE(preview->isVisible());
  const QRectF page = s.page->mapRectToScene(s.page->boundingRect());
  EXPECT_NEAR(preview->mapToScene(preview->GetLine().p2()).x(), page.right(), 1e-6);
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMouseRelease, end + QPointF(5000, 0),
                    end + QPointF(5000, 0));
  EXPECT_FALSE(preview->isVisible());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][1].toRectF(), model->GetBoundingRect());
  const QVector<QPointF> points = model->GetLineCoordinates();
  EXPECT_EQ(changed[0][2].toLineF(), QLineF(points[0], points[1]));
  const QLineF proposed = changed[0][4].toLineF();
  EXPECT_NEAR(proposed.p1().x(), points[0].x(), 1e-6);
  EXPECT_NEAR(proposed.p2().x(), s.page->MapPointToPage(s.page->boundingRect().topRight()).x(), 1e-6);
  // The new Rect reaches past the end on the page's edge by the ending drawn there and its pen.
  const QLineF shown(item->MapPointFromPdf(proposed.p1()), item->MapPointFromPdf(proposed.p2()));
  const qreal t = item->GetPenThickness(), unit = OpenShapeEndings::PageUnit(item.get());
  const QRectF endings =
      OpenShapeEndings::BoundingRect({shown.p1(), shown.p2()},
                                     OpenShapeEndings::Build(shown, item->GetStartStyle(), t, unit),
                                     OpenShapeEndings::Build(QLineF(shown.p2(), shown.p1()), item->GetEndStyle(), t, unit))
          .adjusted(-t * unit, -t * unit, t * unit, t * unit);
  const QRectF expected = item->MapRectToPdf(
      Annotations::GetLineEndingsBoundingRect({shown.p1(), shown.p2()}, item->GetStartStyle(), item->GetEndStyle(), t) |
      endings);
  EXPECT_NEAR(changed[0][3].toRectF().left(), expected.left(), 1e-6);
  EXPECT_NEAR(changed[0][3].toRectF().right(), expected.right(), 1e-6);
  EXPECT_EQ(item->GetLine(), line);

  // A release 1 unit from the press, and a drag that comes back onto the line, report nothing.
  AnnotationKitDrag(item.get(), end, end + QPointF(1, 0));
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMousePress, end, end);
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMouseMove, end + QPointF(10, 0), end);
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMouseMove, end, end + QPointF(10, 0));
  AnnotationKitSend(item.get(), QEvent::GraphicsSceneMouseRelease, end + QPointF(2, 0), end + QPointF(2, 0));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(moved.count(), 0);

  // 5 units beyond the end point a press moves the whole line.
  const QPointF beyond(length + 5, 0);
  AnnotationKitDrag(item.get(), beyond, beyond + QPointF(0, 10));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 0, 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 10 / s.Unit(), 1e-6);
  EXPECT_EQ(changed.count(), 1);

  const QRectF shape = item->GetShapeRect();
  item->SetLineEnding(2, Annotations::LineEndingCircle);
  EXPECT_EQ(item->GetStartStyle(), Annotations::LineEndingNone);
  EXPECT_EQ(item->GetEndStyle(), Annotations::LineEndingNone);
  EXPECT_EQ(item->GetShapeRect(), shape);
}

// An end point dragged with the mouse in the shown view: the release reports the new line.
TEST(OpenShapeItems, LineEndDragThroughTheView) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  OpenShapeWindow window;
  ASSERT_TRUE(window.Ready());
  auto item = window.MakeOwned<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineGesture);
  ASSERT_NE(item, nullptr);
  item->SetEditable(true);
  item->SetEditState(true);
  QSignalSpy changed(item.get(), &LineAnnotationViewItem::LineCoordindatesChanged);
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press = window.WindowOf(item.get(), item->GetLine().p2());
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(0, 20));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(0, 20));
  ASSERT_EQ(changed.count(), 1);
  const QLineF before = changed[0][2].toLineF(), after = changed[0][4].toLineF();
  EXPECT_EQ(after.p1(), before.p1());
  EXPECT_NEAR(after.p2().x(), before.p2().x(), 1);
  EXPECT_GT(after.p2().y(), before.p2().y() + 10);
}

// The polyline's hit band, vertex grabs, endings drawn at the right vertex, a vertex drag and
// its release threshold, an ending index out of range, and a polyline of one vertex.
TEST(OpenShapeItems, PolyLineGesturesAndEndings) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  OpenShapeScene s;
  auto item = s.Make<PolyLineAnnotationViewItem, PolyLineAnnotation>(kOpenShapePolyFive);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetPenThickness(), 2);
  const QPolygonF v = item->GetVertices();
  ASSERT_EQ(v.size(), 5);
  // 2.9 and 3.1 units from the middle of the first segment, across it.
  const QLineF first(v[0], v[1]);
  const QLineF normal = first.normalVector().unitVector();
  const QPointF across(normal.dx(), normal.dy());
  EXPECT_TRUE(item->contains(first.center() + 2.9 * across));
  EXPECT_FALSE(item->contains(first.center() + 3.1 * across));

  auto close = s.Make<PolyLineAnnotationViewItem, PolyLineAnnotation>(kOpenShapePolyClose);
  ASSERT_NE(close, nullptr);
  const QPointF between = (close->GetVertices()[0] + close->GetVertices()[1]) / 2;
  EXPECT_EQ(close->VertexIndexAt(between), 0);
  EXPECT_EQ(close->HitVertex(between), 3);
  EXPECT_EQ(close->HitVertex(close->GetVertices()[2] + QPointF(0, 5)), 2);

  // Circle at the start, filled green; nothing beyond the last vertex.
  QPointF origin;
  const QImage drawn = AnnotationKitPaint(item.get(), &origin);
  const QLineF last(v[4], v[3]);
  const QPointF behind = last.pointAt(-4 / last.length());
  EXPECT_TRUE(OpenShapeIsGreen(OpenShapePixel(drawn, origin, v[0] + 5 * across)))
      << QColor(OpenShapePixel(drawn, origin, v[0] + 5 * across)).name().toStdString();
  EXPECT_TRUE(OpenShapeIsWhite(OpenShapePixel(drawn, origin, behind)));

  // The preview of start none, end closed arrow: an arrow tip six pen widths deep (its sides
  // that over cos 30°) back along the last segment, turned 30 degrees, and nothing at the
  // first vertex.
  auto arrow = s.Make<PolyLineAnnotationViewItem, PolyLineAnnotation>(kOpenShapePolyArrow);
  ASSERT_NE(arrow, nullptr);
  auto* arrowPreview = static_cast<PolyLineAnnotationPrediction*>(arrow->GetPrediction());
  const QPolygonF a = arrow->GetVertices();
  QPointF previewOrigin;
  const QImage previewed = AnnotationKitPaint(arrowPreview, &previewOrigin);
  const qreal side = 6 * std::max<qreal>(arrow->GetPenThickness(), 1) * OpenShapeEndings::PageUnit(arrow.get()) /
                     std::cos(M_PI / 6);
  const auto tip = [side](QPointF at, QPointF toward, qreal turn) {
    QLineF l(at, toward);
    l.setLength(side);
    l.setAngle(l.angle() + turn);
    return l.p2();
  };
  const auto blueNear = [&](QPointF at) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (OpenShapeIsBlue(OpenShapePixel(previewed, previewOrigin, at + QPointF(dx, dy)))) return true;
    return false;
  };
  EXPECT_TRUE(blueNear(tip(a[2], a[1], 30)));
  EXPECT_TRUE(blueNear(tip(a[2], a[1], -30)));
  EXPECT_FALSE(blueNear(tip(a[0], a[1], 30)));
  EXPECT_FALSE(blueNear(tip(a[0], a[1], -30)));

  const QRectF shape = item->GetShapeRect();
  item->SetLineEnding(3, Annotations::LineEndingSquare);
  EXPECT_EQ(item->GetStartStyle(), Annotations::LineEndingCircle);
  EXPECT_EQ(item->GetEndStyle(), Annotations::LineEndingNone);
  EXPECT_EQ(item->GetShapeRect(), shape);

  // Vertex 2 dragged 10 units; released within 1 unit it reports nothing.
  item->SetEditable(true);
  item->SetEditState(true);
  QSignalSpy changed(item.get(), &PolyLineAnnotationViewItem::PolyLineCoordindatesChanged);
  AnnotationKitDrag(item.get(), v[2], v[2] + QPointF(0.5, 0.5));
  EXPECT_EQ(changed.count(), 0);
  AnnotationKitDrag(item.get(), v[2], v[2] + QPointF(0, 10));
  ASSERT_EQ(changed.count(), 1);
  const auto before = changed[0][2].value<QVector<QPointF>>();
  const auto after = changed[0][4].value<QVector<QPointF>>();
  ASSERT_EQ(before.size(), 5);
  ASSERT_EQ(after.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    if (i == 2) {
      EXPECT_NEAR(after[i].y() - before[i].y(), 10 / s.Unit(), 1e-6);
    } else {
      EXPECT_NEAR(after[i].x(), before[i].x(), 1e-6);
      EXPECT_NEAR(after[i].y(), before[i].y(), 1e-6);
    }
  }
  EXPECT_EQ(item->GetVertices(), v);

  // One vertex: no hit area, and only the blue selection outline in the edit state.
  auto single = s.Make<PolyLineAnnotationViewItem, PolyLineAnnotation>(kOpenShapePolySingle);
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(single->GetVertices().size(), 1);
  EXPECT_TRUE(single->shape().isEmpty());
  EXPECT_FALSE(single->contains(single->GetVertices()[0]));
  const QImage plain = AnnotationKitPaint(single.get());
  EXPECT_EQ(OpenShapePixels(plain, plain.rect(), [](QRgb p) { return !OpenShapeIsWhite(p); }), QRect());
  single->SetEditState(true);
  const QImage selected = AnnotationKitPaint(single.get());
  EXPECT_EQ(OpenShapePixels(selected, selected.rect(), OpenShapeIsRed), QRect());
}

namespace {

template <class Item>
void OpenShapeExchange(Item* item, int fileEnd, qreal width) {
  QSignalSpy properties(item, &Item::InDialogPropertiesChanged);
  const QImage before = AnnotationKitPaint(item);
  int shownThickness = -1;
  AnnotationKitOnDialog<OpenShapeOptionsDialog>([&](OpenShapeOptionsDialog* dialog) {
    dialog->findChild<QComboBox*>("m_lineStartComboBox")->setCurrentIndex(Annotations::LineEndingDiamond);
    dialog->findChild<QSpinBox*>("m_lineThicknesSpinBox")->setValue(9);
    shownThickness = item->GetPenThickness();
    dialog->reject();
  });
  item->ShowPropertiesDialog();
  EXPECT_EQ(shownThickness, 9);
  EXPECT_EQ(item->GetPenThickness(), int(width));
  EXPECT_EQ(properties.count(), 0);
  EXPECT_EQ(AnnotationKitPaint(item), before);

  AnnotationKitOnDialog<OpenShapeOptionsDialog>([](OpenShapeOptionsDialog* dialog) {
    dialog->findChild<QComboBox*>("m_lineEndComboBox")->setCurrentText(QStringLiteral("Closed(Reverse)"));
    dialog->accept();
  });
  item->ShowPropertiesDialog();
  ASSERT_EQ(properties.count(), 1);
  const auto old = properties[0][1].template value<InDialogOpenShapeProperties>();
  const auto proposed = properties[0][3].template value<InDialogOpenShapeProperties>();
  EXPECT_EQ(old.endEnding, fileEnd);
  EXPECT_EQ(proposed.endEnding, Annotations::LineEndingRClosedArrow);
  EXPECT_EQ(proposed.startEnding, old.startEnding);
  EXPECT_DOUBLE_EQ(proposed.lineWidth, width);
  EXPECT_EQ(properties[0][2].toRectF(), item->GetAnnotation()->GetBoundingRect());
  // The proposed rectangle holds the reversed arrow: the item shows that ending while it lasts.
  item->SetLineEnding(1, Annotations::LineEndingRClosedArrow);
  EXPECT_EQ(properties[0][4].toRectF(), item->MapRectToPdf(item->ComputeShapeRect()));
  item->RestoreFromModel();
  EXPECT_EQ(AnnotationKitPaint(item), before);

  AnnotationKitOnDialog<OpenShapeOptionsDialog>([](OpenShapeOptionsDialog* dialog) { dialog->accept(); });
  item->ShowPropertiesDialog();
  ASSERT_EQ(properties.count(), 2);
  EXPECT_EQ(properties[1][1].template value<InDialogOpenShapeProperties>(),
            properties[1][3].template value<InDialogOpenShapeProperties>());
  EXPECT_EQ(properties[1][3].template value<InDialogOpenShapeProperties>().title, QStringLiteral("Ann"));
}

}  // namespace

// Cancelled, the dialog leaves the item drawn as the model says and reports nothing; an
// accepted end ending reports the old and new records and the rectangle with that ending; an
// unchanged OK reports equal records with the exact width.
TEST(OpenShapeDialogs, ExchangeWithTheItems) {
  KaxOpenStartLibraries();
  if (!OpenShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  OpenShapeScene s;
  auto line = s.Make<LineAnnotationViewItem, LineAnnotation>(kOpenShapeLineArrows);
  ASSERT_NE(line, nullptr);
  {
    SCOPED_TRACE("line");
    OpenShapeExchange(line.get(), Annotations::LineEndingClosedArrow, 2.7);
  }
  auto poly = s.Make<PolyLineAnnotationViewItem, PolyLineAnnotation>(kOpenShapePolyFive);
  ASSERT_NE(poly, nullptr);
  {
    SCOPED_TRACE("polyline");
    OpenShapeExchange(poly.get(), Annotations::LineEndingNone, 2);
  }
}

}  // namespace Velmora::Kax::Testing::openshapeannotations_test
