// The ink and stamp annotations: their models over pikepdf-made dictionaries and through a
// save, their items drawn on a shown page of annots.pdf against pdftoppm, the handle and
// corner gestures sent to the items, and their options dialogs driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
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

#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationdialog.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotationviewitem.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"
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

namespace Velmora::Kax::Testing::inkstampannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with its ink 13 and stamp 14 moved up into the window's first screen and,
// appended to page 1's annotations: an ink with a
// one-point stroke, an empty stroke and a two-point stroke and no border style; an ink with
// an odd count of numbers; an ink at (10, 700) named "ink"; an ink whose only stroke and
// rectangle are horizontal; stamps named SBApproved, #DApproved, the bytes EF BF BD then
// "pproved", approved, none, SBRejected, SHAccepted; stamps with an appearance: a square box
// in a 100 x 50 rectangle, a 100 x 50 box turned by 90 degrees, and (without appearance) an
// SBApproved 20,000 units high. "bare" drops the appearances of 13 and 14; "hidden" hides them.
const char* const kInkStampVariant = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String, Stream
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
fixture_ink, fixture_stamp = annots[13], annots[14]
fixture_ink.Rect = Array([59, 460, 281, 502])
fixture_ink.InkList = Array([Array([float(x) - 20 if i % 2 == 0 else float(x) + 269 for i, x in enumerate(s)])
                     for s in fixture_ink.InkList])
fixture_stamp.Rect = Array([50, 552.26316, 200, 591.73685])
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
add(Subtype=Name.Ink, Rect=Array([90, 90, 170, 170]), C=Array([0, 0, 1]),
    InkList=Array([Array([100, 100]), Array([]), Array([150, 150, 160, 160])]))
add(Subtype=Name.Ink, Rect=Array([0, 0, 30, 30]), InkList=Array([Array([10, 10, 20])]))
add(Subtype=Name.Ink, Rect=Array([5, 695, 25, 715]), NM=String('ink'), BS=Dictionary(W=2, S=Name.S),
    InkList=Array([Array([10, 700, 20, 710])]))
add(Subtype=Name.Ink, Rect=Array([100, 600, 200, 600]), InkList=Array([Array([100, 600, 150, 600, 200, 600])]))
for name in ('/SBApproved', '/#23DApproved', '/\ufffdpproved', '/approved', None, '/SBRejected', '/SHAccepted'):
    extra = {} if name is None else {'Name': Name(name)}
    add(Subtype=Name.Stamp, Rect=Array([300, 100, 400, 166]), **extra)
def stamp(rect, box, matrix, **extra):
    form = Stream(pdf, b'0 0 1 rg 0 0 10 10 re f')
    form.Type = Name.XObject
    form.Subtype = Name.Form
    form.BBox = Array(box)
    form.Matrix = Array(matrix)
    add(Subtype=Name.Stamp, Rect=Array(rect), AP=Dictionary(N=form), **extra)
stamp([100, 500, 200, 550], [0, 0, 50, 50], [1, 0, 0, 1, 0, 0])
stamp([300, 500, 400, 550], [0, 0, 100, 50], [0, 1, -1, 0, 0, 0])
add(Subtype=Name.Stamp, Rect=Array([600, 0, 610, 20000]), Name=Name.SBApproved)
pdf.save(sys.argv[2])
for i in (13, 14):
    annots[i].F = 2
pdf.save(sys.argv[4])
for i in (13, 14):
    annots[i].F = 4
    del annots[i].AP
pdf.save(sys.argv[3])
)PY";

// Indices into page 1's annotation array, relied on by both the script and the tests. The script
// appends in a fixed order from 26 on, so an entry added in the middle of it shifts each constant
// after it. The seven named stamps take 30 to 36 and are reached as kStampSBApproved plus 0 to 6,
// which puts the square box at 37.
constexpr int kInkFixture = 13;
constexpr int kStampFixture = 14;
constexpr int kInkShortStrokes = 26;
constexpr int kInkOdd = 27;
constexpr int kInkNamed = 28;
constexpr int kInkFlat = 29;
constexpr int kStampSBApproved = 30;
constexpr int kStampSquareBox = 37;
constexpr int kStampTurned = 38;
constexpr int kStampTall = 39;

// The three outputs differ in annotations 13 and 14: full keeps their appearances, bare has the
// appearances removed, and hidden keeps them but sets the annotation flag that stops a viewer from
// showing them. Comparing full with hidden therefore isolates what these two annotations paint.
struct InkStampFiles {
  fs::path full;
  fs::path bare;
  fs::path hidden;
};

// The files are made on the first call and shared by the tests of the process, so no test may
// write to them. The folder is declared before the files because the lambda builds its paths from
// it.
const InkStampFiles& InkStampVariant() {
  static ScratchFolder folder;
  static const InkStampFiles files = [] {
    InkStampFiles made{folder.Path() / "inkstamp.pdf", folder.Path() / "bare.pdf",
                       folder.Path() / "hidden.pdf"};
    // The list's order must match the script's argv[2], argv[3] and argv[4], with argv[1] being
    // the source document. Swapping two entries would give the tests a file with the wrong state
    // of 13 and 14 without any error here.
    AnnotationKitVariant(kInkStampVariant, {made.full, made.bare, made.hidden});
    return made;
  }();
  return files;
}

// The first call also runs the script, through InkStampVariant. If Python or pikepdf cannot do its
// work, the hidden file does not exist and the tests skip instead of failing.
bool InkStampToolsPresent() { return fs::exists(InkStampVariant().hidden); }

// A page item of the variant's page 1 in a scene without a view, whose items are made
// editable and in their edit state.
struct InkStampScene : AnnotationKitScene {
  InkStampScene() : AnnotationKitScene(InkStampVariant().full) {}
  // Hides the base's Make so that the items of the scene tests start out ready for gestures. A
  // null item from the base is passed on untouched, which lets the caller assert on it.
  template <class Item, class Model>
  std::unique_ptr<Item> Make(int index) {
    std::unique_ptr<Item> item = AnnotationKitScene::Make<Item, Model>(index);
    if (item) {
      item->SetEditable(true);
      item->SetEditState(true);
    }
    return item;
  }
};

// The x check also prints both y values, so a failure in x still shows where the two points lie.
void InkStampExpectNear(const QPointF& a, const QPointF& b, double tolerance) {
  EXPECT_NEAR(a.x(), b.x(), tolerance) << a.y() << " " << b.y();
  EXPECT_NEAR(a.y(), b.y(), tolerance);
}

// The bounding box of the pixels that differ between two pictures.
QRect InkStampChanged(const QImage& before, const QImage& after, const QRect& area) {
  // Starts as a null rectangle, which unites with the first differing pixel to give just that
  // pixel. If nothing differs, the result stays empty, and callers test for that with isEmpty.
  QRect box;
  // Clipping to both pictures keeps pixel() inside its valid range when a caller's margin reaches
  // past an edge or the two sizes differ.
  const QRect inside = area.intersected(before.rect()).intersected(after.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
      // The three channel differences are summed, so faint smoothing noise is ignored. White
      // against (245, 245, 245) sums to exactly 30 and does not count, while (244, 245, 245) sums
      // to 31 and does.
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 30)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

}  // namespace

// Strokes read with y negated and written back, the unchanged write, the zero move, the
// pen's pattern, and a move through a save.
TEST(InkModel, ReadsWritesAndMoves) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path saved = scratch.Path() / "moved.pdf";
  {
    // The scene lives only in this block, so it has ended before the tools below read the saved
    // copy.
    InkStampScene s;
    auto* ink = s.ModelAt<InkAnnotation>(kInkNamed);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->GetType(), 14);
    const QVector<Line> lines = ink->GetLines();
    // The file holds 10 700 20 710 with y pointing up. The model hands out y pointing down, hence
    // -700 and -710.
    EXPECT_EQ(lines, (QVector<Line>{{{10, -700}, {20, -710}}}));
    QSignalSpy changed(ink, &InkAnnotation::LinesPositionChanged);
    QSignalSpy coordinates(ink, &Annotation::AnnotationCoordinatesChanged);
    // Writing back equal strokes is silent when the second argument is false. Passing true
    // announces the change even though nothing differs, so the count goes from 0 to 1.
    ink->SetLines(lines, false);
    EXPECT_EQ(changed.count(), 0);
    ink->SetLines(lines, true);
    EXPECT_EQ(changed.count(), 1);
    // A move by nothing still announces the strokes. By now the coordinates signal has come
    // exactly once, and its argument must equal the rectangle the model reports.
    ink->MoveBy(QPointF(0, 0));
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(coordinates.count(), 1);
    EXPECT_EQ(coordinates[0][0].toRectF(), ink->GetBoundingRect());
    // The offset is in the model's downward y, so adding 5 turns -700 into -695. In the file this
    // becomes 695, meaning the ink has moved down the page, as the saved copy is checked to show.
    ink->MoveBy(QPointF(5, 5));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(ink->GetLines(), (QVector<Line>{{{15, -695}, {25, -705}}}));

    // Solid border style: (1, 0); dashed pattern of the fixture; no border style: nothing.
    const struct {
      int index;
      DashPattern pattern;
    } patterns[] = {{kInkNamed, DashPattern{{1, 0}, 0}}, {kInkShortStrokes, DashPattern{}}};
    // The two rows separate an explicit solid style from an absent style. Both may look like an
    // unbroken line, yet the model must report a (1, 0) pattern for the first and an empty one for
    // the second.
    for (const auto& c : patterns) {
      SCOPED_TRACE(c.index);
      auto* model = s.ModelAt<InkAnnotation>(c.index);
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->GetLineDashPattern(), c.pattern);
    }
    EXPECT_EQ(ink->GetLineWidth(), 2.0);
    Error err;
    s.document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  // Reads the result without the code under test. In qpdf's JSON, text strings carry a "u:"
  // prefix, so the ink is found by the name "u:ink" rather than by an object number, which a save
  // may change. Converting to float makes the printed text the same whether a number was written
  // as 15 or 15.0.
  const char* const kRead =
      "import json,sys\nd=json.load(open(sys.argv[1]))\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  v=v.get('value',{})\n"
      "  if isinstance(v,dict) and v.get('/NM')=='u:ink': print([[float(x) for x in s] for s in "
      "v['/InkList']],[float(x) for x in v['/Rect']])\n";
  RunCommand("qpdf --json " + ShellQuote(saved) + " > " + ShellQuote(scratch.Path() / "saved.json"));
  // The strokes and the rectangle must have moved together: 5 to the right and 5 down from [5,
  // 695, 25, 715] gives [10, 690, 30, 710].
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kRead) + " " +
                       ShellQuote(scratch.Path() / "saved.json")),
            "[[15.0, 695.0, 25.0, 705.0]] [10.0, 690.0, 30.0, 710.0]\n");
}

// The fixture's ink, short strokes and an odd count of numbers all load and draw; the odd
// one reads no strokes with one log line; a one-point stroke takes the mouse within 3 units.
TEST(InkItems, DamagedStrokes) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  // Each item is built, painted and destroyed in its own turn. The image is only a target to paint
  // on, and its pixels are not compared: the point is that damaged or flat strokes get through
  // loading and painting.
  for (int index : {kInkFixture, kInkShortStrokes, kInkOdd, kInkFlat}) {
    SCOPED_TRACE(index);
    auto item = s.Make<InkAnnotationViewItem, InkAnnotation>(index);
    ASSERT_NE(item, nullptr);
    // The three numbers 10, 10, 20 do not pair up into points. The whole stroke is dropped rather
    // than cut down to its first point.
    if (index == kInkOdd) EXPECT_TRUE(item->GetLines().isEmpty());
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item->paint(&painter, nullptr, nullptr);
  }
  auto* odd = s.ModelAt<InkAnnotation>(kInkOdd);
  {
    // The watch opens after the loop, which has already read this ink, so the single line counted
    // belongs to the one GetLines call below.
    KaxLogWatch log;
    EXPECT_TRUE(odd->GetLines().isEmpty());
    const std::string text = log.NewText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  auto item = s.Make<InkAnnotationViewItem, InkAnnotation>(kInkShortStrokes);
  // Make left the item in its edit state. It is switched off here so that the reach is measured in
  // the ordinary state.
  item->SetEditState(false);
  // The empty stroke keeps its place between the other two, so the indices 0 and 2 used below
  // match the positions in the file.
  ASSERT_EQ(item->GetLines().size(), 3);
  EXPECT_TRUE(item->GetLines()[1].isEmpty());
  const QPointF point = item->GetLines()[0].value(0);
  // 2.9 inside and 3.5 outside bracket the reach of 3 units, with a margin on each side for the
  // way a round outline is approximated.
  EXPECT_TRUE(item->contains(point + QPointF(2.9, 0)));
  EXPECT_TRUE(item->contains(point - QPointF(0, 2.9)));
  EXPECT_FALSE(item->contains(point + QPointF(3.5, 0)));
  // The two-point stroke's band: 3 each side, 5 past its ends.
  const Line segment = item->GetLines()[2];
  const QPointF middle = (segment[0] + segment[1]) / 2;
  // normalVector keeps the starting point and turns the line by a right angle. The difference of
  // its ends is thus a pure sideways offset, whose length is then set to 2.9 and 3.2 to bracket
  // the band's half-width of 3.
  QLineF normal = QLineF(segment[0], segment[1]).normalVector();
  normal.setLength(2.9);
  EXPECT_TRUE(item->contains(middle + (normal.p2() - normal.p1())));
  normal.setLength(3.2);
  EXPECT_FALSE(item->contains(middle + (normal.p2() - normal.p1())));
  // Lengthening the line keeps its first point, so p2 lands 4.9 past the stroke's far end in the
  // stroke's own direction, just inside the limit of 5.
  QLineF beyond(segment[0], segment[1]);
  beyond.setLength(beyond.length() + 4.9);
  EXPECT_TRUE(item->contains(beyond.p2()));
}

namespace {

struct InkStampWindow : AnnotationKitWindow {
  // The window opens the bare file so that the page under the items does not already carry the
  // appearances of 13 and 14. What changes when an item is added is then the item's own drawing.
  InkStampWindow() : AnnotationKitWindow(InkStampVariant().bare) {}
  // Goes from page units to the page item, then to the scene, then to the view's pixels, so the
  // result follows the current zoom and scroll position.
  QPoint Window(const QPointF& point) {
    return Graphics()->mapFromScene(page->mapToScene(page->MapPointFromPage(point)));
  }
  // The corners are mapped one by one and then normalized, so the rectangle stays valid even if a
  // mapping swaps its sides.
  QRect Window(const QRectF& rect) { return QRect(Window(rect.topLeft()), Window(rect.bottomRight())).normalized(); }
};

// The box of what pdftoppm draws for annotation `index` at 96 dpi, from its rectangle's
// top-left corner in pixels.
QRect InkStampPoppler(const QRectF& rect) {
  static ScratchFolder scratch;
  // Both pictures are rendered once and kept, as each case asks for a box from the same two pages.
  // The "-1.png" ending is the page number that pdftoppm appends to the given prefix.
  static const std::pair<QImage, QImage> pages = [] {
    RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + ShellQuote(InkStampVariant().full) + " " +
               ShellQuote(scratch.Slash() + "with"));
    RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + ShellQuote(InkStampVariant().hidden) + " " +
               ShellQuote(scratch.Slash() + "without"));
    return std::pair{QImage(QString::fromStdString(scratch.Slash() + "with-1.png")).convertToFormat(QImage::Format_RGB888),
                     QImage(QString::fromStdString(scratch.Slash() + "without-1.png")).convertToFormat(QImage::Format_RGB888)};
  }();
  // The page height in points is worked back from the picture: 1056 pixels at 96 dpi, for example,
  // make 792 points. The rectangle's y is negative and counts up from the page's bottom, so adding
  // the height gives the distance from the top. On such a page y = -720 is 72 points down, or
  // pixel 96.
  const double pageHeight = pages.first.height() * 72.0 / 96;
  const auto pixel = [&](const QPointF& p) {
    return QPoint(int(std::lround(p.x() * 96 / 72)), int(std::lround((pageHeight + p.y()) * 96 / 72)));
  };
  // The margin of 10 pixels catches line width and smoothing outside the rectangle. Other
  // annotations inside it do no harm, since they look the same in both pictures and cancel out.
  const QRect area = QRect(pixel(rect.topLeft()), pixel(rect.bottomRight())).adjusted(-10, -10, 10, 10);
  return InkStampChanged(pages.second, pages.first, area).translated(-pixel(rect.topLeft()));
}

}  // namespace

// The ink's strokes and the stamp's box drawn where pdftoppm draws their appearances.
TEST(InkStampItems, DrawLikePoppler) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampWindow window;
  ASSERT_TRUE(window.Ready());
  // Each case carries a function instead of a finished item, because the first grab has to be
  // taken while the item does not exist yet. The tolerance is in pixels for each edge.
  const struct {
    int index;
    int tolerance;
    std::function<AnnotationViewItem*()> make;
  } cases[] = {
      {kInkFixture, 2, [&] { return window.Make<InkAnnotationViewItem, InkAnnotation>(kInkFixture); }},
      {kStampFixture, 3, [&] { return window.Make<StampAnnotationViewItem, StampAnnotation>(kStampFixture); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const QImage before = window.Grab();
    // Owning the item here removes it at the end of each turn, so the next case's first grab does
    // not contain it.
    std::unique_ptr<AnnotationViewItem> item(c.make());
    ASSERT_NE(item, nullptr);
    const QImage after = window.Grab();
    const QRectF rect = item->GetAnnotation()->GetBoundingRect();
    // Both boxes are measured from the annotation's own top-left corner. Where the page sits in
    // the window then drops out, and only size and offset within the rectangle are compared.
    const QRect ours = InkStampChanged(before, after, window.Window(rect).adjusted(-10, -10, 10, 10))
                           .translated(-window.Window(rect.topLeft()));
    const QRect theirs = InkStampPoppler(rect);
    // Two empty boxes would agree on each edge, so a missing drawing has to be ruled out before
    // the edges are compared.
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_LE(std::abs(ours.left() - theirs.left()), c.tolerance) << ours.left() << " " << theirs.left();
    EXPECT_LE(std::abs(ours.top() - theirs.top()), c.tolerance) << ours.top() << " " << theirs.top();
    EXPECT_LE(std::abs(ours.right() - theirs.right()), c.tolerance) << ours.right() << " " << theirs.right();
    EXPECT_LE(std::abs(ours.bottom() - theirs.bottom()), c.tolerance) << ours.bottom() << " " << theirs.bottom();
  }

  // In the edit state the stamp shows its whole dashed selection border.
  std::unique_ptr<StampAnnotationViewItem> stamp(
      window.Make<StampAnnotationViewItem, StampAnnotation>(kStampFixture));
  ASSERT_NE(stamp, nullptr);
  const QImage plain = window.Grab();
  // The edit state is the one thing changed between the two grabs, so a difference near the
  // outline comes from the selection border.
  stamp->SetEditState(true);
  const QImage selected = window.Grab();
  const QRectF outline = stamp->GetSelectionOutline();
  const QPointF sides[] = {{outline.center().x(), outline.top()},
                           {outline.center().x(), outline.bottom()},
                           {outline.left(), outline.center().y()},
                           {outline.right(), outline.center().y()}};
  for (const QPointF& side : sides) {
    SCOPED_TRACE(side.x());
    const QPoint at = window.Graphics()->mapFromScene(stamp->mapToScene(side));
    // Looks at a square of 13 x 13 pixels around the middle of each side. A single pixel could
    // fall into a gap between two dashes. Checking all four sides catches a border that is clipped
    // at one edge.
    EXPECT_FALSE(InkStampChanged(plain, selected, QRect(at, at).adjusted(-6, -6, 6, 6)).isEmpty());
  }
}

// Scaling by the top-left handle about the bottom-right corner, the width and page limits
// of the right handle, a flat ink scaled by its top handle, the release threshold and a move.
TEST(InkItems, HandleGestures) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  auto item = s.Make<InkAnnotationViewItem, InkAnnotation>(kInkFixture);
  ASSERT_NE(item, nullptr);
  auto* model = s.ModelAt<InkAnnotation>(kInkFixture);
  auto* preview = static_cast<InkAnnotationPrediction*>(item->GetPrediction());
  QSignalSpy scaled(item.get(), &InkAnnotationViewItem::BorderRectScaled);
  QSignalSpy moved(item.get(), &AnnotationViewItem::ItemMoved);
  const QRectF border = item->GetBorderRect();
  // The factor from page units to display units. Gestures are given in display units and signals
  // report page units, hence the divisions by it below.
  const double unit = s.Unit();

  // This call leaves the gesture open, so the preview can be examined while it is showing. The
  // next call, whose start and end are the same point, completes it: the preview is then hidden
  // and one signal has arrived.
  AnnotationKitDrag(item.get(), border.topLeft(), border.topLeft() + QPointF(-20, -10), false);
  EXPECT_TRUE(preview->isVisible());
  // The preview has its own coordinates, so its rectangle is mapped to the item before being
  // compared with the item's border.
  const QRectF shown = preview->mapRectToParent(preview->GetRect());
  InkStampExpectNear(shown.topLeft(), border.topLeft() + QPointF(-20, -10), 1e-6);
  InkStampExpectNear(shown.bottomRight(), border.bottomRight(), 1e-6);
  AnnotationKitDrag(item.get(), border.topLeft() + QPointF(-20, -10), border.topLeft() + QPointF(-20, -10), false);
  EXPECT_FALSE(preview->isVisible());
  ASSERT_EQ(scaled.count(), 1);
  // Read after the gesture on purpose: the item only reports the scaling, and the model still
  // holds the old rectangle and strokes. The signal's arguments 1 and 2 are the old values, 3 and
  // 4 the new ones.
  const QRectF oldRect = model->GetBoundingRect();
  const QVector<Line> oldLines = model->GetLines();
  EXPECT_EQ(scaled[0][1].toRectF(), oldRect);
  EXPECT_EQ(scaled[0][2].value<QVector<Line>>(), oldLines);
  const QRectF newRect = scaled[0][3].toRectF();
  InkStampExpectNear(newRect.topLeft(), oldRect.topLeft() - QPointF(20, 10) / unit, 1e-6);
  InkStampExpectNear(newRect.bottomRight(), oldRect.bottomRight(), 1e-6);
  // The corner opposite the dragged handle stays fixed, and each point's distance from it is
  // scaled separately in x and y. With a unit of 1, the fixture's 222 x 42 rectangle would grow to
  // 242 x 52, so sx is about 1.09 and sy about 1.24, and a point 222 left of the anchor ends up
  // 242 left of it.
  const QPointF anchor = oldRect.bottomRight();
  const double sx = newRect.width() / oldRect.width(), sy = newRect.height() / oldRect.height();
  const QVector<Line> newLines = scaled[0][4].value<QVector<Line>>();
  ASSERT_EQ(newLines.size(), oldLines.size());
  for (qsizetype i = 0; i < oldLines.size(); ++i) {
    ASSERT_EQ(newLines[i].size(), oldLines[i].size());
    for (qsizetype j = 0; j < oldLines[i].size(); ++j) {
      const QPointF p = oldLines[i][j];
      InkStampExpectNear(newLines[i][j],
                         anchor + QPointF((p.x() - anchor.x()) * sx, (p.y() - anchor.y()) * sy), 1e-6);
    }
  }
  // The preview is back on the item.
  const QRectF back = preview->mapRectToParent(preview->GetRect());
  // As the model was not changed, the preview must return to the original border; otherwise the
  // next gesture would start from the wrong place.
  InkStampExpectNear(back.topLeft(), border.topLeft(), 1e-9);
  InkStampExpectNear(back.bottomRight(), border.bottomRight(), 1e-9);

  // The right-middle handle: 5 wide at least, and no further than the page's right edge.
  const QPointF right(border.right(), border.center().y());
  // The pointer goes 50 past the left edge, where an unchecked width would be -50. The preview
  // stops at a width of 5 instead.
  AnnotationKitDrag(item.get(), right, right - QPointF(border.width() + 50, 0), false);
  EXPECT_NEAR(preview->GetRect().width(), 5, 1e-6);
  AnnotationKitDrag(item.get(), right - QPointF(border.width() + 50, 0), right - QPointF(border.width() + 50, 0), false);
  AnnotationKitDrag(item.get(), right, right + QPointF(5000, 0), false);
  // The limit is compared in scene coordinates, the one system that the page and the preview
  // share.
  const QRectF page = s.page->mapRectToScene(s.page->boundingRect());
  EXPECT_NEAR(preview->mapRectToScene(preview->GetRect()).right(), page.right(), 1e-6);
  AnnotationKitDrag(item.get(), right + QPointF(5000, 0), right + QPointF(5000, 0), false);
  // One signal from the corner and one from each of the two limited drags: a gesture that runs
  // into a limit still reports its result.
  EXPECT_EQ(scaled.count(), 3);

  // Within 1 unit nothing; a move reports its offset in page units.
  const QPointF onStroke = item->GetLines()[0][1];
  // A distance of exactly 1 still counts as a click, so neither a move nor a scaling is reported.
  AnnotationKitDrag(item.get(), onStroke, onStroke + QPointF(1, 0));
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(scaled.count(), 3);
  AnnotationKitDrag(item.get(), onStroke, onStroke + QPointF(10, 4));
  ASSERT_EQ(moved.count(), 1);
  InkStampExpectNear(moved[0][1].toPointF(), QPointF(10, 4) / unit, 1e-6);

  // A flat ink: its rectangle has no height, and scaling keeps every x and stays finite.
  auto flat = s.Make<InkAnnotationViewItem, InkAnnotation>(kInkFlat);
  ASSERT_NE(flat, nullptr);
  QSignalSpy flatScaled(flat.get(), &InkAnnotationViewItem::BorderRectScaled);
  const QPointF top(flat->GetBorderRect().center().x(), flat->GetBorderRect().top());
  // The old height is 0, so a plain ratio of new to old height would divide by zero. The strokes
  // must come out with finite y values all the same.
  AnnotationKitDrag(flat.get(), top, top - QPointF(0, 10));
  ASSERT_EQ(flatScaled.count(), 1);
  // value(0) gives an empty stroke when the list is empty, so the size checks below fail cleanly
  // before the loop indexes the points.
  const Line before = flatScaled[0][2].value<QVector<Line>>().value(0);
  const Line after = flatScaled[0][4].value<QVector<Line>>().value(0);
  ASSERT_EQ(before.size(), 3);
  ASSERT_EQ(after.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(after[i].x(), before[i].x(), 1e-6);
    EXPECT_TRUE(std::isfinite(after[i].y()));
  }
}

// The stamp codes of the names and how each is shown.
TEST(StampItems, NamesAndLooks) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  // The two damaged spellings, one starting with "#" and one with the bytes EF BF BD, must share
  // code 31. Lower-case "approved" matches nothing and yields 99 with no text and an invalid
  // colour, so matching is case-sensitive. A stamp without a name is treated as Draft. The last
  // two rows have a code and a colour but no text.
  const struct {
    int index;
    int code;
    const char* text;
    QColor color;
    bool italic;
    double size;  // Of the display height; 0 for the fixed 32 points.
  } cases[] = {
      {kStampFixture, 0, "Approved", QColor(Qt::blue), false, 0},
      {kStampSBApproved, 14, "Approved", QColor(Qt::green), true, 32 / 66.0},
      {kStampSBApproved + 1, 31, "Approved", QColor(Qt::green), true, 32 / 71.768},
      {kStampSBApproved + 2, 31, "Approved", QColor(Qt::green), true, 32 / 71.768},
      {kStampSBApproved + 3, 99, "", QColor(), false, -1},
      {kStampSBApproved + 4, 4, "Draft", QColor(Qt::blue), false, 1.0 / 1},
      {kStampSBApproved + 5, 26, "", QColor(Qt::red), true, 23 / 30.212},
      {kStampSBApproved + 6, 27, "", QColor(Qt::green), true, 23 / 27.2693},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto* model = s.ModelAt<StampAnnotation>(c.index);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetType(), 12);
    EXPECT_EQ(model->GetStampType(), c.code);
    auto item = s.Make<StampAnnotationViewItem, StampAnnotation>(c.index);
    const StampImageViewItem* image = item->GetImage();
    EXPECT_EQ(image->GetText(), QString::fromLatin1(c.text));
    EXPECT_EQ(image->GetColor(), c.color);
    EXPECT_EQ(image->IsItalic(), c.italic);
    const double h = image->GetDisplayRect().height();
    // A positive size is a share of the display height, rounded down: at a height of 66, 32 /
    // 71.768 gives 29.4 and so 29. Zero stands for the fixed 32 points and a negative value for
    // the application font's own size. The next line then limits the result to between 1 and the
    // whole display height.
    const int expected = c.size == 0 ? 32 : c.size < 0 ? QFont().pointSize() : int(std::floor(h * c.size));
    EXPECT_EQ(image->GetPointSize(), std::max(1, std::min(expected, int(h))));
  }
  // The lookup is a static function of the name, so codes that no stamp in the file uses can be
  // checked without a document.
  EXPECT_EQ(StampAnnotation::StampTypeOfName(QStringLiteral("SHSignHere")), 29);
  EXPECT_EQ(StampAnnotation::StampTypeOfName(QStringLiteral("#DConfidential")), 32);
}

// The image fitted into the rectangle: same proportions fill it, a square box is centred, a
// quarter turn takes its width from the rectangle's height, and the point size is capped.
TEST(StampItems, Fitting) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  const double unit = s.Unit();
  // The largest fit that keeps the box's proportions decides each size. The 50 x 50 box in a 100 x
  // 50 rectangle is limited by the height and stays 50 x 50. The turned 100 x 50 box has its width
  // running along the rectangle's height of 50, so it is halved to 50 x 25 in its own coordinates.
  const struct {
    int index;
    std::function<QSizeF(const QRectF&)> size;
  } cases[] = {
      {kStampFixture, [](const QRectF& border) { return border.size(); }},
      {kStampSquareBox, [unit](const QRectF&) { return QSizeF(50 * unit, 50 * unit); }},
      {kStampTurned, [](const QRectF& border) { return QSizeF(border.height(), border.height() / 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto item = s.Make<StampAnnotationViewItem, StampAnnotation>(c.index);
    ASSERT_NE(item, nullptr);
    const QRectF border = item->GetBorderRect();
    const QRectF shown = item->GetImage()->GetDisplayRect();
    const QSizeF expected = c.size(border);
    EXPECT_NEAR(shown.width(), expected.width(), 0.05);
    EXPECT_NEAR(shown.height(), expected.height(), 0.05);
    // The image's origin must sit in the middle of the border in each case, including the turned
    // one, so any space left over is split evenly between opposite sides.
    InkStampExpectNear(item->GetImage()->mapToParent(QPointF(0, 0)), border.center(), 1e-6);
  }
  auto tall = s.Make<StampAnnotationViewItem, StampAnnotation>(kStampTall);
  ASSERT_NE(tall, nullptr);
  // The 32/66 share would give about 9,697 points for 20,000 units at a unit of 1. The cap keeps
  // the font at 1000.
  EXPECT_EQ(tall->GetImage()->GetPointSize(), 1000);
  // The ray helper: the first edge crossed, or (0, 0) for a point ray.
  const QRectF box(0, 0, 100, 50);
  // The line ends at x = 60, well inside the box, and is extended in its direction until it meets
  // the right edge at 100. A line whose two ends coincide has no direction, which the next check
  // covers.
  InkStampExpectNear(StampAnnotationViewItem::IntersectRayWithRect(QLineF({50, 25}, {60, 25}), box), {100, 25}, 1e-9);
  InkStampExpectNear(StampAnnotationViewItem::IntersectRayWithRect(QLineF({50, 25}, {50, 25}), box), {0, 0}, 1e-9);
}

// A corner drag keeps the appearance's proportions; a move; the release threshold.
TEST(StampItems, Gestures) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  auto item = s.Make<StampAnnotationViewItem, StampAnnotation>(kStampFixture);
  ASSERT_NE(item, nullptr);
  auto* model = s.ModelAt<StampAnnotation>(kStampFixture);
  QSignalSpy resized(item.get(), &AnnotationViewItem::BoundingRectChanged);
  QSignalSpy moved(item.get(), &AnnotationViewItem::ItemMoved);
  const QRectF border = item->GetBorderRect();
  const QSizeF box = item->GetImage()->GetAppearanceRect().size();
  // One step is mostly horizontal and the other mostly vertical, so following the pointer freely
  // would break the proportions. At a unit of 1 the border is 150 x 39.47, a ratio of 3.8, and
  // adding (40, 3) directly would make it about 4.47.
  for (const auto& [from, step] : {std::pair{border.bottomRight(), QPointF(40, 3)},
                                   std::pair{border.topLeft(), QPointF(-5, -30)}}) {
    // Cleared for each drag so that the count and the arguments below belong to this drag alone.
    resized.clear();
    AnnotationKitDrag(item.get(), from, from + step);
    ASSERT_EQ(resized.count(), 1);
    // The model still has its old rectangle after the drag, so the second corner starts from the
    // same border as the first.
    EXPECT_EQ(resized[0][1].toRectF(), model->GetBoundingRect());
    const QRectF mine = item->MapRectFromPdf(resized[0][2].toRectF());
    EXPECT_NEAR(mine.width() / mine.height(), border.width() / border.height(), 1e-6);
    EXPECT_NEAR(mine.width() / mine.height(), box.width() / box.height(), 1e-3);
    // The opposite corner stays.
    if (from == border.bottomRight())
      InkStampExpectNear(mine.topLeft(), border.topLeft(), 1e-6);
    else
      InkStampExpectNear(mine.bottomRight(), border.bottomRight(), 1e-6);
  }
  const QPointF middle = border.center();
  AnnotationKitDrag(item.get(), middle, middle + QPointF(1, 0));
  EXPECT_EQ(moved.count(), 0);
  AnnotationKitDrag(item.get(), middle, middle + QPointF(12, -6));
  ASSERT_EQ(moved.count(), 1);
  InkStampExpectNear(moved[0][1].toPointF(), QPointF(12, -6) / s.Unit(), 1e-6);
  EXPECT_FALSE(item->GetPrediction()->isVisible());
  // The one signal left is from the last corner drag. Neither the short drag nor the move may add
  // a resize.
  EXPECT_EQ(resized.count(), 1);
}

// The stamp's dialog: no colour, the opacity shown at once, invalid colours on OK. The ink's
// dialog: its boxes, a cancel that restores the model's look, an unchanged OK.
TEST(InkStampDialogs, Exchanges) {
  KaxOpenStartLibraries();
  if (!InkStampToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  InkStampScene s;
  auto stamp = s.Make<StampAnnotationViewItem, StampAnnotation>(kStampFixture);
  ASSERT_NE(stamp, nullptr);
  auto* stampModel = s.ModelAt<StampAnnotation>(kStampFixture);
  QSignalSpy stampChanged(stamp.get(), &StampAnnotationViewItem::InDialogPropertiesChanged);
  double shownOpacity = -1;
  bool colorEnabled = true;
  // The handler is set up before ShowPropertiesDialog is called, because the dialog has to be
  // answered while that call is running. The locals it captures by reference are read afterwards.
  AnnotationKitOnDialog<MarkupAnnotationOptionsDialog>([&](MarkupAnnotationOptionsDialog* dialog) {
    colorEnabled = dialog->findChild<QPushButton*>("m_colorButton")->isEnabled();
    dialog->findChild<QSlider*>("m_opacitySlider")->setValue(40);
    // Read before the dialog is accepted, which proves that the slider acts on the shown image at
    // once: 40 becomes 0.4.
    shownOpacity = stamp->GetImage()->opacity();
    dialog->accept();
  });
  stamp->ShowPropertiesDialog();
  EXPECT_FALSE(colorEnabled);
  EXPECT_DOUBLE_EQ(shownOpacity, 0.4);
  // After OK the image goes back to the model's opacity. The item only announces the new values,
  // and nothing in this test applies them to the model.
  EXPECT_DOUBLE_EQ(stamp->GetImage()->opacity(), stampModel->GetOpacity());
  ASSERT_EQ(stampChanged.count(), 1);
  const auto oldStamp = stampChanged[0][1].value<InDialogTextMarkupAnnotationProperties>();
  const auto newStamp = stampChanged[0][2].value<InDialogTextMarkupAnnotationProperties>();
  // A stamp has no colour to edit, so both sides of the change must carry an invalid colour rather
  // than a default one that could later be written to the model.
  EXPECT_FALSE(oldStamp.color.isValid());
  EXPECT_FALSE(newStamp.color.isValid());
  EXPECT_DOUBLE_EQ(newStamp.opacity, 0.4);
  EXPECT_DOUBLE_EQ(oldStamp.opacity, stampModel->GetOpacity());

  InkAnnotationDialog fresh;
  // The controls are found by object name, so renaming one in the dialog breaks these lookups.
  auto* thickness = fresh.findChild<QSpinBox*>("m_thicknessSpinBox");
  auto* style = fresh.findChild<QComboBox*>("m_lineStyleComboBox");
  ASSERT_TRUE(thickness && style);
  EXPECT_EQ(thickness->minimum(), 0);
  EXPECT_EQ(thickness->maximum(), 99);
  ASSERT_EQ(fresh.GetDashPatterns().size(), 7);
  EXPECT_EQ(fresh.GetDashPatterns()[5], (DashPattern{{4, 2, 16, 2}, 22}));
  EXPECT_EQ(fresh.GetDashPatterns()[6], (DashPattern{{8, 4, 4, 4}, 17}));
  EXPECT_FALSE(fresh.findChild<QCheckBox*>("m_lockedCheckBox")->isEnabled());
  EXPECT_FALSE(fresh.findChild<QCheckBox*>("m_makePropertiesDefaultCheckBox")->isEnabled());
  ASSERT_NE(fresh.findChild<QPushButton*>("m_lineColorButton"), nullptr);

  auto ink = s.Make<InkAnnotationViewItem, InkAnnotation>(kInkNamed);
  ASSERT_NE(ink, nullptr);
  QSignalSpy inkChanged(ink.get(), &InkAnnotationViewItem::InDialogPropertiesChanged);
  int previewed = -1;
  AnnotationKitOnDialog<InkAnnotationDialog>([&](InkAnnotationDialog* dialog) {
    dialog->findChild<QSpinBox*>("m_thicknessSpinBox")->setValue(9);
    // The new thickness shows on the item while the dialog is still open. Rejecting it must then
    // bring back the model's 2 and emit nothing.
    previewed = ink->GetPenThickness();
    dialog->reject();
  });
  ink->ShowPropertiesDialog();
  EXPECT_EQ(previewed, 9);
  EXPECT_EQ(ink->GetPenThickness(), 2);
  EXPECT_EQ(inkChanged.count(), 0);
  // Accepting without an edit still emits one signal, with equal old and new properties, so a
  // receiver has to compare them itself if it wants to ignore such a change.
  AnnotationKitOnDialog<InkAnnotationDialog>([](InkAnnotationDialog* dialog) { dialog->accept(); });
  ink->ShowPropertiesDialog();
  ASSERT_EQ(inkChanged.count(), 1);
  EXPECT_EQ(inkChanged[0][1].value<InDialogInkAnnotationProperties>(),
            inkChanged[0][2].value<InDialogInkAnnotationProperties>());
  EXPECT_EQ(inkChanged[0][1].value<InDialogInkAnnotationProperties>().lineWidth, 2.0);
}

}  // namespace Velmora::Kax::Testing::inkstampannotations_test
