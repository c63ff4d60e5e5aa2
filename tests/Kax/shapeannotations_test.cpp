// The circle, square and polygon annotations: their models over pikepdf-made dictionaries and
// through a save, their items drawn on a shown page of annots.pdf against pdftoppm, handles
// and hit areas, drags sent to the items, and the shape options dialogs driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/closedshapeoptionsdialog.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeoptionsdialog.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::shapeannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with, appended to page 1's annotations: a square of width 2.7, solid with D [3 2],
// RD giving the insets top 10, bottom 20, left 30, right 40 and a red IC; a dashed circle with
// a negative width, no IC and no RD; a square with a two-number IC and no BS; polygons with
// the library's closing point and the intents cloud, dimension and an unknown name; a square
// and a circle with RD 5; copies of the polygon (index 6) as a cloud, as a filled dimension,
// and as a cloud with a vertex at 1e9. The "bare" copy has no appearance for the shapes.
const char* const kShapeVariant = R"PY(
add(Subtype=Name.Square, Rect=Array([0, 0, 200, 100]), BS=Dictionary(W=2.7, S=Name.S, D=Array([3, 2])),
    RD=Array([30, 20, 40, 10]), IC=Array([1, 0, 0]), C=Array([0, 0, 1]), T=String('Ann'))
add(Subtype=Name.Circle, Rect=Array([0, 0, 200, 100]), BS=Dictionary(W=-1, S=Name.D, D=Array([3, 2])),
    C=Array([0, 0, 1]))
add(Subtype=Name.Square, Rect=Array([0, 0, 100, 50]), IC=Array([0.1, 0.2]), C=Array([0, 0, 1]))
tri = Array([0, 0, 10, 0, 10, 10, 0, 0])
add(Subtype=Name.Polygon, Rect=Array([0, 0, 10, 10]), Vertices=tri, IT=Name.PolygonCloud, NM=String('poly'))
add(Subtype=Name.Polygon, Rect=Array([0, 0, 10, 10]), Vertices=tri, IT=Name.PolygonDimension)
add(Subtype=Name.Polygon, Rect=Array([0, 0, 10, 10]), Vertices=tri, IT=Name.Foo)
add(Subtype=Name.Square, Rect=Array([100, 450, 200, 550]), RD=Array([5, 5, 5, 5]), BS=Dictionary(W=1),
    IC=Array([0, 1, 0]), C=Array([1, 0, 0]))
add(Subtype=Name.Circle, Rect=Array([250, 450, 350, 550]), RD=Array([5, 5, 5, 5]), BS=Dictionary(W=1),
    IC=Array([1, 1, 0]), C=Array([0, 0, 1]))
def poly(dx, dy, **extra):
    v = [float(x) for x in annots[6].Vertices]
    v = [x + dx if i % 2 == 0 else x + dy for i, x in enumerate(v)]
    add(Subtype=Name.Polygon, Rect=Array([349 + dx, 291 + dy, 451 + dx, 373 + dy]), Vertices=Array(v),
        C=Array([1, 0, 1]), BS=Dictionary(W=1), **extra)
    return annots[len(annots) - 1]
poly(0, 90, IT=Name.PolygonCloud)
poly(-250, 260, IT=Name.PolygonDimension, IC=Array([0, 1, 1]))
far = poly(0, 90, IT=Name.PolygonCloud)
far.Vertices[4] = 1e9
pdf.save(sys.argv[2])
for i in (4, 5, 6):
    if '/AP' in annots[i]:
        del annots[i].AP
pdf.save(sys.argv[3])
)PY";

constexpr int kShapeSquareWide = 26;
constexpr int kShapeCircleDashed = 27;
constexpr int kShapeSquareTwoComponents = 28;
constexpr int kShapePolygonCloud = 29;
constexpr int kShapePolygonDimension = 30;
constexpr int kShapePolygonUnknown = 31;
constexpr int kShapeSquareRd5 = 32;
constexpr int kShapeCircleRd5 = 33;
constexpr int kShapeCloudCopy = 34;
constexpr int kShapeDimensionCopy = 35;
constexpr int kShapeFarCloud = 36;

const AnnotationKitFullAndBare& ShapeVariant() {
  static const AnnotationKitFullAndBare files(kShapeVariant, "shapes.pdf");
  return files;
}

bool ShapeToolsPresent() { return fs::exists(ShapeVariant().bare); }

// A page item of the variant's page 1 in a scene without a view.
struct ShapeScene : AnnotationKitScene {
  ShapeScene() : AnnotationKitScene(ShapeVariant().full) {}
};

}  // namespace

// The models' pen, fill, inner rectangle and polygon reads, with the library's failures.
TEST(ShapeModels, ReadTheirDictionaries) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeScene s;
  IPage* page = s.document.GetPage(1);
  auto* wide = AnnotationKitModel<SquareAnnotation>(page, kShapeSquareWide);
  auto* dashed = AnnotationKitModel<CircleAnnotation>(page, kShapeCircleDashed);
  auto* twoComponents = AnnotationKitModel<SquareAnnotation>(page, kShapeSquareTwoComponents);
  ASSERT_TRUE(wide && dashed && twoComponents);
  EXPECT_DOUBLE_EQ(wide->GetLineWidth(), 2.7);
  const auto wideItem = s.Make<SquareAnnotationViewItem, SquareAnnotation>(kShapeSquareWide);
  EXPECT_EQ(wideItem->GetPenThickness(), 2);
  EXPECT_EQ(wide->GetLineDashPattern(), (DashPattern{{1, 0}, 0}));
  EXPECT_EQ(wide->GetInnerColor(), QColor(Qt::red));
  EXPECT_EQ(wide->GetBoundingRect(), QRectF(0, -100, 200, 100));
  EXPECT_EQ(wide->GetInnerRect(), QRectF(30, -90, 130, 70));
  {
    KaxLogWatch log;
    EXPECT_EQ(dashed->GetLineWidth(), 1.0);
    EXPECT_NE(log.NewText().find("Kax::CircleAnnotation::GetLineWidth"), std::string::npos) << log.NewText();
  }
  EXPECT_EQ(dashed->GetLineDashPattern(), (DashPattern{{3, 2}, 0}));
  EXPECT_EQ(dashed->GetInnerColor(), QColor(Qt::transparent));
  EXPECT_EQ(dashed->GetInnerRect(), dashed->GetBoundingRect());
  EXPECT_EQ(twoComponents->GetInnerColor(), QColor(Qt::transparent));
  // No border style: no pattern at all.
  EXPECT_EQ(twoComponents->GetLineDashPattern(), DashPattern{});
  EXPECT_EQ(twoComponents->GetLineWidth(), 1.0);

  // The closing repetition is dropped; the intents.
  const struct {
    int index;
    int intent;
    bool logged;
  } polygons[] = {
      {kShapePolygonCloud, 1, false}, {kShapePolygonDimension, 2, false}, {kShapePolygonUnknown, 0, true}};
  for (const auto& c : polygons) {
    SCOPED_TRACE(c.index);
    auto* polygon = AnnotationKitModel<PolygonAnnotation>(page, c.index);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetPolygon(), QPolygonF({{0, 0}, {10, 0}, {10, -10}}));
    KaxLogWatch log;
    EXPECT_EQ(polygon->GetIntention(), c.intent);
    const std::string text = log.NewText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.logged ? 1 : 0) << text;
  }
}

// SetPolygon writes a closed list once; MoveBy moves /Vertices and /Rect through a save.
TEST(ShapeModels, PolygonWritesAndMoves) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path saved = scratch.Path() / "moved.pdf";
  {
    PdfDocument document(KaxOpenQPath(ShapeVariant().full), QString(), nullptr);
    auto* polygon = AnnotationKitModel<PolygonAnnotation>(document.GetPage(1), kShapePolygonCloud);
    ASSERT_NE(polygon, nullptr);
    QSignalSpy changed(polygon, &PolygonAnnotation::PolygonPositionChanged);
    const QPolygonF other({{0, 0}, {20, 0}, {20, -10}});
    polygon->SetPolygon(other);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(polygon->GetPolygon(), other);
    polygon->SetPolygon(other, false);
    EXPECT_EQ(changed.count(), 1);
    polygon->SetPolygon(other, true);
    EXPECT_EQ(changed.count(), 2);
    QSignalSpy moved(polygon, &Annotation::AnnotationCoordinatesChanged);
    polygon->MoveBy(QPointF(5, 5));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 3);
    Error err;
    document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  const char* const kRead =
      "import json,sys\nd=json.load(open(sys.argv[1]))\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  v=v.get('value',{})\n"
      "  if isinstance(v,dict) and v.get('/NM')=='u:poly': print([float(x) for x in "
      "v['/Vertices']],[float(x) for x in v['/Rect']])\n";
  RunCommand("qpdf --json " + ShellQuote(saved) + " > " + ShellQuote(scratch.Path() / "saved.json"));
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kRead) + " " +
                       ShellQuote(scratch.Path() / "saved.json")),
            "[5.0, -5.0, 25.0, -5.0, 25.0, 5.0, 5.0, -5.0] [5.0, -5.0, 15.0, 5.0]\n");
}

namespace {

// A window on the variant without the shapes' appearances.
struct ShapeWindow : AnnotationKitWindow {
  ShapeWindow() : AnnotationKitWindow(ShapeVariant().bare) {}
  template <class Item, class Model>
  std::unique_ptr<Item> MakeOwned(int index) {
    return std::unique_ptr<Item>(Make<Item, Model>(index));
  }
  // The window pixel of a page-space point.
  QPoint Window(const QPointF& point) {
    return Graphics()->mapFromScene(page->mapToScene(page->MapPointFromPage(point)));
  }
  QRect Window(const QRectF& rect) {
    return QRect(Window(rect.topLeft()), Window(rect.bottomRight())).normalized();
  }
};

// The bounding box of the pixels of `area` that pass `test`.
QRect ShapePixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test,
                  int* count = nullptr) {
  QRect box;
  int n = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (test(image.pixel(x, y))) {
        box |= QRect(x, y, 1, 1);
        ++n;
      }
  if (count) *count = n;
  return box;
}

bool ShapeNear(QRgb a, QColor b, int levels) {
  return std::abs(qRed(a) - b.red()) <= levels && std::abs(qGreen(a) - b.green()) <= levels &&
         std::abs(qBlue(a) - b.blue()) <= levels;
}

bool ShapeIsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool ShapeIsBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }
bool ShapeIsMagenta(QRgb p) { return qRed(p) > 150 && qBlue(p) > 150 && qGreen(p) < 100; }

}  // namespace

// The square, the circle and the polygon drawn where pdftoppm draws their appearances, with
// their fills; a cloud polygon's arcs and kept preview; a dimension polygon without border;
// a cloud edge too long for arcs drawn straight.
TEST(ShapeItems, DrawLikePoppler) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeWindow window;
  ASSERT_TRUE(window.Ready());
  ScratchFolder scratch;
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + ShellQuote(ShapeVariant().full) + " " +
             ShellQuote(scratch.Slash() + "with"));
  const QImage poppler =
      QImage(QString::fromStdString(scratch.Slash() + "with-1.png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(poppler.isNull());
  const double pageHeight = poppler.height() * 72.0 / 96;
  const auto popplerPixel = [&](const QPointF& p) {
    return QPoint(int(std::lround(p.x() * 96 / 72)), int(std::lround((pageHeight + p.y()) * 96 / 72)));
  };
  const QImage bare = window.Grab();

  const struct {
    int index;
    std::function<std::unique_ptr<AnnotationViewItem>()> make;
    std::function<bool(QRgb)> border;
    QColor fill;
  } cases[] = {
      {4, [&] { return window.MakeOwned<SquareAnnotationViewItem, SquareAnnotation>(4); }, ShapeIsRed,
       QColor(0, 255, 0)},
      {5, [&] { return window.MakeOwned<CircleAnnotationViewItem, CircleAnnotation>(5); }, ShapeIsBlue,
       QColor(255, 255, 0)},
      {6, [&] { return window.MakeOwned<PolygonAnnotationViewItem, PolygonAnnotation>(6); }, ShapeIsMagenta,
       QColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::unique_ptr<AnnotationViewItem> item = c.make();
    ASSERT_NE(item, nullptr);
    const QImage shown = window.Grab();
    const QRectF rect = item->GetAnnotation()->GetBoundingRect();
    const QRect ours = ShapePixels(shown, window.Window(rect).adjusted(-10, -10, 10, 10), c.border);
    const QRect theirs = ShapePixels(
        poppler,
        QRect(popplerPixel(rect.topLeft()), popplerPixel(rect.bottomRight())).adjusted(-10, -10, 10, 10),
        c.border);
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    // Both in page pixels from the rectangle's top-left corner.
    const QPoint ourOrigin = window.Window(rect.topLeft());
    const QPoint theirOrigin = popplerPixel(rect.topLeft());
    const QRect a = ours.translated(-ourOrigin), b = theirs.translated(-theirOrigin);
    EXPECT_LE(std::abs(a.left() - b.left()), 2) << a.left() << " " << b.left();
    EXPECT_LE(std::abs(a.top() - b.top()), 2) << a.top() << " " << b.top();
    EXPECT_LE(std::abs(a.right() - b.right()), 2) << a.right() << " " << b.right();
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 2) << a.bottom() << " " << b.bottom();
    const QPoint inside = window.Window(rect.center());
    if (c.fill.isValid())
      EXPECT_TRUE(ShapeNear(shown.pixel(inside), c.fill, 3))
          << QColor(shown.pixel(inside)).name().toStdString();
    else
      EXPECT_EQ(shown.pixel(inside), bare.pixel(inside));
  }

  // The cloud: n + 1 arcs on an edge between n and n + 1 times 0.75 r (r = 20 at width 0),
  // and its blue preview shown.
  auto cloud = window.MakeOwned<PolygonAnnotationViewItem, PolygonAnnotation>(kShapeCloudCopy);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->GetIntention(), 1);
  const QPolygonF vertices = cloud->GetVertices();
  ASSERT_EQ(vertices.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const double length = QLineF(vertices[i], vertices[(i + 1) % 3]).length();
    EXPECT_EQ(cloud->GetCloudRects().value(i).size(), int(std::floor(length / 15)) + 1) << i;
  }
  EXPECT_TRUE(cloud->GetPrediction()->isVisible());
  const QRect cloudArea = window.Window(cloud->GetAnnotation()->GetBoundingRect()).adjusted(-30, -30, 30, 30);
  int blue = 0, magenta = 0;
  const QImage withCloud = window.Grab();
  (void)ShapePixels(withCloud, cloudArea, ShapeIsBlue, &blue);
  (void)ShapePixels(withCloud, cloudArea, ShapeIsMagenta, &magenta);
  EXPECT_GT(blue, 50);
  EXPECT_GT(magenta, 100);
  cloud.reset();

  // The dimension: fill and handles, no border.
  auto dimension = window.MakeOwned<PolygonAnnotationViewItem, PolygonAnnotation>(kShapeDimensionCopy);
  ASSERT_NE(dimension, nullptr);
  dimension->SetEditState(true);
  const QImage withDimension = window.Grab();
  const QRect dimensionArea =
      window.Window(dimension->GetAnnotation()->GetBoundingRect()).adjusted(-10, -10, 10, 10);
  int border = 0;
  (void)ShapePixels(withDimension, dimensionArea, ShapeIsMagenta, &border);
  EXPECT_EQ(border, 0);
  const QPointF centroid = (dimension->mapToScene(dimension->GetVertices()[0]) +
                            dimension->mapToScene(dimension->GetVertices()[1]) +
                            dimension->mapToScene(dimension->GetVertices()[2])) /
                           3;
  EXPECT_TRUE(
      ShapeNear(withDimension.pixel(window.Graphics()->mapFromScene(centroid)), QColor(0, 255, 255), 3));
  const QPoint handle = window.Graphics()->mapFromScene(dimension->mapToScene(dimension->GetVertices()[0]));
  EXPECT_TRUE(ShapeIsBlue(withDimension.pixel(handle)));
  dimension.reset();

  // A vertex at 1e9: the edges to it have no arcs and are drawn straight, the third has arcs.
  auto far = window.MakeOwned<PolygonAnnotationViewItem, PolygonAnnotation>(kShapeFarCloud);
  ASSERT_NE(far, nullptr);
  EXPECT_FALSE(far->GetCloudRects().value(0).isEmpty());
  EXPECT_TRUE(far->GetCloudRects().value(1).isEmpty());
  EXPECT_TRUE(far->GetCloudRects().value(2).isEmpty());
  const QImage withFar = window.Grab();
  int farBorder = 0;
  (void)ShapePixels(withFar,
                    window.Window(far->GetAnnotation()->GetBoundingRect()).adjusted(-30, -30, 30, 30),
                    ShapeIsMagenta, &farBorder);
  EXPECT_GT(farBorder, 50);
}

// A square dragged by the mouse in the shown view: the preview follows, the release reports
// the move in page units and the square stays.
TEST(ShapeItems, DragThroughTheView) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeWindow window;
  ASSERT_TRUE(window.Ready());
  auto square = window.MakeOwned<SquareAnnotationViewItem, SquareAnnotation>(4);
  ASSERT_NE(square, nullptr);
  square->SetEditable(true);
  square->SetEditState(true);
  QSignalSpy moved(square.get(), &AnnotationViewItem::ItemMoved);
  const QRectF before = square->sceneBoundingRect();
  const double unit = QLineF(window.page->mapToScene(window.page->MapPointFromPage(QPointF(0, 0))),
                             window.page->mapToScene(window.page->MapPointFromPage(QPointF(100, 0))))
                          .length() /
                      100;
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press = window.Graphics()->mapFromScene(square->mapToScene(square->GetInnerRect().center()));
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(30, 0));
  EXPECT_TRUE(square->GetPrediction()->isVisible());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(30, 0));
  EXPECT_FALSE(square->GetPrediction()->isVisible());
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 30 / unit, 0.01);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 0, 0.01);
  EXPECT_EQ(square->sceneBoundingRect(), before);
}

// The handle bits and cursors of a rectangle, and where circles and squares are hit.
TEST(ShapeItems, HandlesAndHits) {
  const QRectF rect(0, 0, 100, 50);
  EXPECT_EQ(GeometricalShapeAnnotationViewItem::HitTestHandles(rect, 5, {100, 2}), HandleRight | HandleTop);
  EXPECT_EQ(GeometricalShapeAnnotationViewItem::HitTestHandles(rect, 5, {50, 0}), HandleTop);
  EXPECT_EQ(GeometricalShapeAnnotationViewItem::HitTestHandles(rect, 5, {50, 25}), 0);
  EXPECT_EQ(GeometricalShapeAnnotationViewItem::HitTestHandles(rect, 5, {105, 25}), 0);
  const struct {
    int bits;
    Qt::CursorShape plain, turned;
  } cursors[] = {{HandleTop | HandleLeft, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor},
                 {HandleBottom | HandleLeft, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
                 {HandleTop, Qt::SizeVerCursor, Qt::SizeHorCursor},
                 {HandleRight, Qt::SizeHorCursor, Qt::SizeVerCursor},
                 {0, Qt::ArrowCursor, Qt::ArrowCursor}};
  for (const auto& c : cursors) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(GeometricalShapeAnnotationViewItem::HandleCursor(c.bits, 0), c.plain);
    EXPECT_EQ(GeometricalShapeAnnotationViewItem::HandleCursor(c.bits, 90), c.turned);
    EXPECT_EQ(GeometricalShapeAnnotationViewItem::HandleCursor(c.bits, 270), c.turned);
  }

  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeScene s;
  // Unfilled circle, t = 1: only within t of its outline.
  auto ring = s.Make<CircleAnnotationViewItem, CircleAnnotation>(kShapeCircleDashed);
  ASSERT_NE(ring, nullptr);
  const QRectF inner = ring->GetInnerRect();
  const qreal t = ring->GetPenThickness();
  ASSERT_EQ(t, 1);
  const QPointF right(inner.right(), inner.center().y());
  EXPECT_TRUE(ring->contains(right - QPointF(0.5, 0)));
  EXPECT_TRUE(ring->contains(right + QPointF(0.5, 0)));
  EXPECT_FALSE(ring->contains(right + QPointF(t + 0.5, 0)));
  EXPECT_FALSE(ring->contains(inner.center()));
  // Filled circle: anywhere inside; in the edit state also the band up to the border
  // rectangle grown by the handle size, but not the inner rectangle's corners.
  auto disc = s.Make<CircleAnnotationViewItem, CircleAnnotation>(kShapeCircleRd5);
  ASSERT_NE(disc, nullptr);
  const QRectF discInner = disc->GetInnerRect();
  const qreal size = disc->GetHandleSize();
  const QPointF band(disc->GetBorderRect().left() - size / 2, discInner.center().y());
  const QPointF corner = discInner.topLeft() + QPointF(1, 1);
  EXPECT_TRUE(disc->contains(discInner.center()));
  EXPECT_FALSE(disc->contains(band));
  EXPECT_FALSE(disc->contains(corner));
  disc->SetEditState(true);
  EXPECT_TRUE(disc->contains(discInner.center()));
  EXPECT_TRUE(disc->contains(band));
  EXPECT_FALSE(disc->contains(corner));
  // Square without fill, t = 1: a frame of t + 2 each side of its edges.
  auto frame = s.Make<SquareAnnotationViewItem, SquareAnnotation>(kShapeSquareTwoComponents);
  ASSERT_NE(frame, nullptr);
  const QRectF box = frame->GetInnerRect();
  const QPointF edge(box.right(), box.center().y());
  EXPECT_TRUE(frame->contains(edge + QPointF(2.9, 0)));
  EXPECT_TRUE(frame->contains(edge - QPointF(2.9, 0)));
  EXPECT_FALSE(frame->contains(edge - QPointF(3.1, 0)));
  EXPECT_FALSE(frame->contains(box.center()));
}

// Resizing by the right handle, its limits, moving, the release threshold, and the preview,
// for the square and the circle alike (both with RD 5).
TEST(ShapeItems, RectangleGestures) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeScene s;
  const double unit = s.Unit();
  std::unique_ptr<RectShapeAnnotationViewItem> items[] = {
      s.Make<SquareAnnotationViewItem, SquareAnnotation>(kShapeSquareRd5),
      s.Make<CircleAnnotationViewItem, CircleAnnotation>(kShapeCircleRd5)};
  for (auto& item : items) {
    ASSERT_NE(item, nullptr);
    SCOPED_TRACE(item->metaObject()->className());
    item->SetEditable(true);
    item->SetEditState(true);
    auto* preview = static_cast<RectShapePrediction*>(item->GetPrediction());
    QSignalSpy resized(item.get(), &AnnotationViewItem::BoundingRectChanged);
    QSignalSpy moved(item.get(), &AnnotationViewItem::ItemMoved);
    const QRectF old = item->GetAnnotation()->GetBoundingRect();
    const QRectF innerBefore = item->GetInnerRect();
    // The square's handles sit on its inner rectangle, the circle's on its border rectangle.
    const bool square = dynamic_cast<SquareAnnotationViewItem*>(item.get()) != nullptr;
    const QRectF handles = square ? item->GetInnerRect() : item->GetBorderRect();
    const QPointF rightHandle(handles.right(), handles.center().y());

    AnnotationKitDrag(item.get(), rightHandle, rightHandle + QPointF(20, 0));
    ASSERT_EQ(resized.count(), 1);
    QRectF proposed = resized[0][2].toRectF();
    EXPECT_EQ(resized[0][1].toRectF(), old);
    EXPECT_NEAR(proposed.width(), old.width() + 20 / unit, 1e-6);
    EXPECT_NEAR(proposed.left(), old.left(), 1e-6);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(item->GetInnerRect(), innerBefore);

    // Narrower than 5 units it stops at 5.
    AnnotationKitDrag(item.get(), rightHandle, rightHandle - QPointF(innerBefore.width() - 3, 0));
    ASSERT_EQ(resized.count(), 2);
    proposed = resized[1][2].toRectF();
    EXPECT_NEAR(proposed.width(), 5 / unit + 10, 1e-6);

    // Past the page's right edge the preview stops on it.
    AnnotationKitDrag(item.get(), rightHandle, rightHandle + QPointF(5000, 0), false);
    const QRectF page = s.page->mapRectToScene(s.page->boundingRect());
    EXPECT_NEAR(preview->mapRectToScene(preview->GetRect()).right(), page.right(), 1e-6);
    AnnotationKitDrag(item.get(), rightHandle + QPointF(5000, 0), rightHandle + QPointF(5000, 0), false);
    EXPECT_FALSE(preview->isVisible());
    ASSERT_EQ(resized.count(), 3);

    // A move by (10, 0).
    const QPointF middle = innerBefore.center();
    AnnotationKitDrag(item.get(), middle, middle + QPointF(10, 0));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_NEAR(moved[0][1].toPointF().x(), 10 / unit, 1e-6);
    EXPECT_NEAR(moved[0][1].toPointF().y(), 0, 1e-6);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->mapRectToParent(preview->GetRect()), innerBefore);

    // Releases 1 and 1.5 units from the press.
    for (const auto& [distance, reports] : {std::pair{1.0, 0}, std::pair{1.5, 1}}) {
      SCOPED_TRACE(distance);
      moved.clear();
      AnnotationKitDrag(item.get(), middle, middle + QPointF(distance, 0));
      EXPECT_EQ(moved.count(), reports);
    }
    // Not editable: nothing.
    item->SetEditable(false);
    moved.clear();
    AnnotationKitDrag(item.get(), middle, middle + QPointF(10, 0));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(item->GetInnerRect(), innerBefore);
  }
}

// A press closer than the handle size to a vertex grabs it; its drag stops on the page's
// edge and reports the polygon changed in that vertex only.
TEST(ShapeItems, PolygonGestures) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeScene s;
  auto item = s.Make<PolygonAnnotationViewItem, PolygonAnnotation>(6);
  ASSERT_NE(item, nullptr);
  item->SetEditable(true);
  item->SetEditState(true);
  const qreal size = item->GetHandleSize();
  const QPointF vertex = item->GetVertices()[2];
  EXPECT_EQ(item->VertexIndexAt(vertex + QPointF(size - 0.1, 0)), 2);
  EXPECT_EQ(item->VertexIndexAt(vertex + QPointF(size, 0)), 3);
  QSignalSpy reshaped(item.get(), &PolygonAnnotationViewItem::PolygonPointsCoordindateChanged);
  QSignalSpy moved(item.get(), &AnnotationViewItem::ItemMoved);

  AnnotationKitDrag(item.get(), vertex + QPointF(size, 0), vertex + QPointF(size + 10, 0));
  EXPECT_EQ(reshaped.count(), 0);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 10 / s.Unit(), 1e-6);

  auto* preview = static_cast<PolygonAnnotationPrediction*>(item->GetPrediction());
  const QPointF grab = vertex + QPointF(size - 0.1, 0);
  AnnotationKitDrag(item.get(), grab, grab + QPointF(5000, 0), false);
  const QRectF page = s.page->mapRectToScene(s.page->boundingRect());
  EXPECT_NEAR(preview->mapToScene(preview->GetVertex(2)).x(), page.right(), 1e-6);
  AnnotationKitDrag(item.get(), grab + QPointF(5000, 0), grab + QPointF(5000, 0), false);
  ASSERT_EQ(reshaped.count(), 1);
  const QPolygonF before = reshaped[0][2].value<QPolygonF>();
  const QPolygonF after = reshaped[0][4].value<QPolygonF>();
  ASSERT_EQ(before.size(), 3);
  ASSERT_EQ(after.size(), 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(before[i].x(), after[i].x(), 1e-6);
    EXPECT_NEAR(before[i].y(), after[i].y(), 1e-6);
  }
  EXPECT_GT(after[2].x(), before[2].x() + 100);
  EXPECT_FALSE(preview->isVisible());
  EXPECT_EQ(item->GetVertices()[2], vertex);
}

// The opacity field and slider, the style box, the thickness, the end box and a cancelled
// palette, in both dialogs.
TEST(ShapeDialogs, FieldsAndSignals) {
  KaxOpenStartLibraries();
  ClosedShapeOptionsDialog closed;
  OpenShapeOptionsDialog open;
  for (ShapeOptionsForm* dialog :
       {static_cast<ShapeOptionsForm*>(&closed), static_cast<ShapeOptionsForm*>(&open)}) {
    SCOPED_TRACE(dialog->metaObject()->className());
    auto* slider = dialog->findChild<QSlider*>("m_opacitySlider");
    auto* edit = dialog->findChild<QLineEdit*>("m_opacityLineEdit");
    auto* style = dialog->findChild<QComboBox*>("m_lineStyleComboBox");
    auto* thickness = dialog->findChild<QSpinBox*>("m_lineThicknesSpinBox");
    ASSERT_TRUE(slider && edit && style && thickness);
    const struct {
      qreal opacity;
      int slider;
      const char* text;
    } presets[] = {{0.5, 50, "50"}, {1, 100, "100"}, {0.555, 55, "55.5"}};
    for (const auto& c : presets) {
      dialog->SetOpacity(c.opacity);
      EXPECT_EQ(slider->value(), c.slider);
      EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
    }
    QSignalSpy opacity(dialog, &MarkupOptionsForm::OpacityChanged);
    slider->setValue(37);
    EXPECT_EQ(edit->text(), QStringLiteral("37"));
    ASSERT_EQ(opacity.count(), 1);
    EXPECT_DOUBLE_EQ(opacity[0][0].toDouble(), 0.37);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(slider->value(), 7);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("101"));
    EXPECT_EQ(edit->text(), QStringLiteral("10"));

    EXPECT_EQ(style->count(), 7);
    QSignalSpy dash(dialog, &ShapeOptionsForm::LineDashPatternChanged);
    style->setCurrentIndex(5);
    ASSERT_EQ(dash.count(), 1);
    EXPECT_EQ(dash[0][0].value<DashPattern>(), (DashPattern{{4, 3, 16, 3}, 0}));
    dialog->SetDashPattern(DashPattern{{4, 3}, 0});
    EXPECT_EQ(style->currentIndex(), 3);
    dialog->SetDashPattern(DashPattern{{4, 3}, 2});
    EXPECT_EQ(style->count(), 8);
    EXPECT_EQ(style->currentIndex(), 7);
    EXPECT_EQ(dialog->GetDashPattern(), (DashPattern{{4, 3}, 2}));
    EXPECT_EQ(dash.count(), 1);

    // The width shows truncated and reads exact until the box is changed.
    QSignalSpy thick(dialog, &ShapeOptionsForm::ThicknessChanged);
    dialog->SetLineWidth(2.7);
    EXPECT_EQ(thickness->value(), 2);
    EXPECT_DOUBLE_EQ(dialog->GetLineWidth(), 2.7);
    EXPECT_EQ(thick.count(), 0);
    thickness->setValue(4);
    EXPECT_DOUBLE_EQ(dialog->GetLineWidth(), 4);
    ASSERT_EQ(thick.count(), 1);

    // A cancelled palette changes nothing.
    dialog->SetFillColor(Qt::red);
    QSignalSpy fill(dialog, &ShapeOptionsForm::FillColorChanged);
    const QImage icon = dialog->findChild<QPushButton*>("m_fillColorButton")->icon().pixmap(16, 16).toImage();
    AnnotationKitOnDialog<BasicColorPickDialog>([](BasicColorPickDialog* palette) { palette->reject(); });
    dialog->ShowFillColorPickDialog();
    EXPECT_EQ(dialog->GetFillColor(), QColor(Qt::red));
    EXPECT_EQ(fill.count(), 0);
    EXPECT_EQ(dialog->findChild<QPushButton*>("m_fillColorButton")->icon().pixmap(16, 16).toImage(), icon);
  }
  QSignalSpy ending(&open, &OpenShapeOptionsDialog::EndingChanged);
  open.findChild<QComboBox*>("m_lineEndComboBox")->setCurrentIndex(5);
  ASSERT_EQ(ending.count(), 1);
  EXPECT_EQ(ending[0][0].toUInt(), 1u);
  EXPECT_EQ(ending[0][1].toInt(), 5);
  EXPECT_EQ(open.findChild<QComboBox*>("m_lineEndComboBox")->currentText(), QStringLiteral("None"));
  EXPECT_EQ(open.GetEndEnding(), 5);
}

// The dialog previews on the item; cancelled, the item is drawn as the model says and
// nothing is reported; an unchanged OK reports equal records with the exact width.
TEST(ShapeDialogs, ExchangeWithTheItem) {
  KaxOpenStartLibraries();
  if (!ShapeToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ShapeScene s;
  auto item = s.Make<SquareAnnotationViewItem, SquareAnnotation>(kShapeSquareWide);
  ASSERT_NE(item, nullptr);
  QSignalSpy properties(item.get(), &SquareAnnotationViewItem::InDialogPropertiesChanged);
  const QImage before = AnnotationKitPaint(item.get());
  int shownThickness = -1;
  AnnotationKitOnDialog<ClosedShapeOptionsDialog>([&](ClosedShapeOptionsDialog* dialog) {
    dialog->findChild<QSpinBox*>("m_lineThicknesSpinBox")->setValue(9);
    shownThickness = item->GetPenThickness();
    dialog->reject();
  });
  item->ShowPropertiesDialog();
  EXPECT_EQ(shownThickness, 9);
  EXPECT_EQ(item->GetPenThickness(), 2);
  EXPECT_EQ(properties.count(), 0);
  EXPECT_EQ(AnnotationKitPaint(item.get()), before);

  AnnotationKitOnDialog<ClosedShapeOptionsDialog>([](ClosedShapeOptionsDialog* dialog) { dialog->accept(); });
  item->ShowPropertiesDialog();
  ASSERT_EQ(properties.count(), 1);
  const auto old = properties[0][1].value<InDialogClosedShapeProperties>();
  const auto proposed = properties[0][2].value<InDialogClosedShapeProperties>();
  EXPECT_EQ(old, proposed);
  EXPECT_DOUBLE_EQ(proposed.lineWidth, 2.7);
  EXPECT_EQ(proposed.fillColor, QColor(Qt::red));
  EXPECT_EQ(proposed.title, QStringLiteral("Ann"));
}

}  // namespace Velmora::Kax::Testing::shapeannotations_test
