// The free text annotation: its model over pikepdf-made dictionaries whose appearance the
// library wrote, its moves through a save and pdftoppm, the drag previews, the options dialog
// driven as a user would, the on-page text box with real key and mouse events in a shown view,
// and the scene item's gestures and dialog exchange.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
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
#include <sstream>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationprediction.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/FreeText/freetextoptionsdialog.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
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
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::freetextannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with three free texts appended to page 1: "full" (a box of 60 x 75 inside RD,
// a three-point callout, a dashed border of width 2, an open arrow), "four" (a four-number CL,
// no RD, no appearance) and "clear" (no callout, no RD).
const char* const kFreeTextVariant = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, **entries)))
add(Rect=Array([50, 490, 260, 620]), RD=Array([55, 50, 95, 5]), CL=Array([60, 500, 80, 580, 105, 577.5]),
    BS=Dictionary(W=2, S=Name.D, D=Array([3, 2])), LE=Name.OpenArrow, T=String('Ann'), NM=String('full'),
    DA=String('/Helv 12 Tf 0 g'))
add(Rect=Array([300, 625, 390, 670]), CL=Array([290, 600, 300, 640]), BS=Dictionary(W=1), NM=String('four'),
    DA=String('/Helv 12 Tf 0 g'), Contents=String('Four'))
add(Rect=Array([420, 40, 580, 100]), NM=String('clear'), DA=String('/Helv 12 Tf 0 g'))
pdf.save(sys.argv[2])
)PY";

constexpr int kFreeTextMutool = 2;
constexpr int kFreeTextFull = 26;
constexpr int kFreeTextFour = 27;
constexpr int kFreeTextClear = 28;

// Reads, from a saved file, each free text's NM (or "mutool"), Rect, CL, whether it has an
// N, and the N's decoded data, one free text per block.
const char* const kFreeTextRead = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    if a.Subtype != '/FreeText': continue
    name = str(a.NM) if '/NM' in a else 'mutool'
    cl = [float(x) for x in a.CL] if '/CL' in a else []
    n = a.AP.N.read_bytes().decode('latin-1') if '/AP' in a and '/N' in a.AP else 'NONE'
    print('@', name, [float(x) for x in a.Rect], cl)
    print(n)
)PY";

struct FreeTextFiles {
  fs::path raw;
  // "full" and "clear" with the appearances the library writes.
  fs::path made;
};

QPainterPath FreeTextOpenArrow(const QVector<QPointF>& callout, qreal width) {
  return Annotations::GetLineEndingPath(QLineF(callout[0], callout[1]), Annotations::LineEndingOpenArrow,
                                        width, 9);
}

const FreeTextFiles& FreeTextVariant() {
  static ScratchFolder folder;
  static const FreeTextFiles files = [] {
    FreeTextFiles made{folder.Path() / "raw.pdf", folder.Path() / "made.pdf"};
    AnnotationKitVariant(kFreeTextVariant, {made.raw});
    if (!fs::exists(made.raw)) return made;
    KaxOpenStartLibraries();
    PdfDocument document(KaxOpenQPath(made.raw), QString(), nullptr);
    auto* full = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), kFreeTextFull);
    auto* clear = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), kFreeTextClear);
    if (!full || !clear) return made;
    const QRectF box = full->GetTextEditRect();
    full->SaveAppearanceStream(Qt::red, Qt::yellow, Qt::blue,
                               FreeTextOpenArrow(full->GetCalloutCoordinates(), 2),
                               {{QStringLiteral("Hello"), box.topLeft() + QPointF(4, 20)},
                                {QStringLiteral("World"), QPointF(0, 16)}});
    const QRectF clearBox = clear->GetTextEditRect();
    clear->SaveAppearanceStream(Qt::black, Qt::transparent, Qt::black, QPainterPath(),
                                {{QStringLiteral("x"), clearBox.topLeft() + QPointF(4, 20)}});
    Error err;
    document.SaveTo(KaxOpenQPath(made.made), &err);
    return made;
  }();
  return files;
}

bool FreeTextToolsPresent() { return fs::exists(FreeTextVariant().made); }

// The blocks of kFreeTextRead by name: "Rect CL" line, then the appearance data.
std::map<std::string, std::pair<std::string, std::string>> FreeTextSaved(const fs::path& file) {
  const std::string out =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kFreeTextRead) + " " + ShellQuote(file));
  std::map<std::string, std::pair<std::string, std::string>> blocks;
  std::string current;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("@ ", 0) == 0) {
      const auto space = line.find(' ', 2);
      current = line.substr(2, space - 2);
      blocks[current].first = line.substr(space + 1);
    } else if (!current.empty()) {
      blocks[current].second += line + "\n";
    }
  }
  return blocks;
}

// Page 1 of `file` rendered by pdftoppm at `dpi`.
QImage FreeTextPoppler(const fs::path& file, const fs::path& folder, int dpi) {
  const fs::path root = folder / ("page" + std::to_string(dpi));
  RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile -png " + ShellQuote(file) + " " +
             ShellQuote(root));
  return QImage(QString::fromStdString(root.string() + ".png")).convertToFormat(QImage::Format_RGB888);
}

// The pixel rectangle of a scene rectangle of page 1 (612 x 792) at `dpi`.
QRect FreeTextPixels(const QRectF& scene, int dpi) {
  const double k = dpi / 72.0;
  return QRectF(scene.x() * k, (792 + scene.y()) * k, scene.width() * k, scene.height() * k).toAlignedRect();
}

// A page item of the variant in a scene without a view.
struct FreeTextScene : AnnotationKitScene {
  explicit FreeTextScene(const fs::path& file) : AnnotationKitScene(file) {}
  FreeTextAnnotation* Model(int index) { return ModelAt<FreeTextAnnotation>(index); }
  std::unique_ptr<FreeTextAnnotationViewItem> Make(int index) {
    return AnnotationKitScene::Make<FreeTextAnnotationViewItem, FreeTextAnnotation>(index);
  }
};

bool FreeTextSamePoints(const QVector<QPointF>& a, const QVector<QPointF>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (QLineF(a[i], b[i]).length() > 1e-6) return false;
  return true;
}

}  // namespace

// The callout, the boxes, the colours, the pen, the ending and the text lines read back from
// the appearance the library wrote; the callout setter's comparisons.
TEST(FreeTextModel, ReadsItsAppearance) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  PdfDocument document(KaxOpenQPath(FreeTextVariant().made), QString(), nullptr);
  IPage* page = document.GetPage(1);
  auto* full = AnnotationKitModel<FreeTextAnnotation>(page, kFreeTextFull);
  auto* four = AnnotationKitModel<FreeTextAnnotation>(page, kFreeTextFour);
  auto* clear = AnnotationKitModel<FreeTextAnnotation>(page, kFreeTextClear);
  ASSERT_TRUE(full && four && clear);
  EXPECT_EQ(full->GetType(), AnnotationFreeText);
  EXPECT_TRUE(FreeTextSamePoints(full->GetCalloutCoordinates(), {{60, -500}, {80, -580}, {105, -577.5}}));
  EXPECT_TRUE(FreeTextSamePoints(four->GetCalloutCoordinates(), {{290, -600}, {300, -640}}));
  EXPECT_TRUE(clear->GetCalloutCoordinates().isEmpty());
  EXPECT_EQ(full->GetBoundingRect(), QRectF(50, -620, 210, 130));
  EXPECT_EQ(full->GetTextEditRect(), QRectF(105, -615, 60, 75));
  EXPECT_EQ(four->GetTextEditRect(), four->GetBoundingRect());
  EXPECT_EQ(full->GetLineColor(), QColor(Qt::red));
  EXPECT_EQ(full->GetInteriorColor(), QColor(Qt::yellow));
  EXPECT_EQ(full->GetTextColor(), QColor(Qt::blue));
  EXPECT_DOUBLE_EQ(full->GetLineWidth(), 2);
  EXPECT_EQ(full->GetDashPattern(), (DashPattern{{3, 2}, 0}));
  EXPECT_EQ(four->GetDashPattern(), DashPattern::Solid());
  EXPECT_EQ(full->GetCalloutEndingStyle(), Annotations::LineEndingOpenArrow);
  const QPainterPath ending = full->GetCalloutEndingPath();
  const QPainterPath expected = FreeTextOpenArrow(full->GetCalloutCoordinates(), 2);
  ASSERT_EQ(ending.elementCount(), expected.elementCount());
  for (int i = 0; i < ending.elementCount(); ++i)
    EXPECT_LT(QLineF(QPointF(ending.elementAt(i)), QPointF(expected.elementAt(i))).length(), 1e-3) << i;
  const FreeTextLines lines = full->GetTextFromAppStream();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].first, QStringLiteral("Hello"));
  EXPECT_EQ(lines[0].second, QPointF(109, -595));
  EXPECT_EQ(lines[1].first, QStringLiteral("World"));
  EXPECT_EQ(lines[1].second, QPointF(0, 16));
  // No appearance: the getters' defaults, each logged.
  {
    KaxLogWatch log;
    EXPECT_FALSE(four->GetLineColor().isValid());
    EXPECT_TRUE(four->GetTextFromAppStream().isEmpty());
    EXPECT_NE(log.NewText().find("Kax::FreeTextAnnotation::GetLineColor"), std::string::npos)
        << log.NewText();
  }

  QSignalSpy changed(full, &FreeTextAnnotation::CalloutCoordinatesChanged);
  const QVector<QPointF> same = full->GetCalloutCoordinates();
  const struct {
    QVector<QPointF> points;
    bool force;
    int emitted;
    QVector<QPointF> after;
  } cases[] = {
      {same, false, 0, same},
      {same, true, 1, same},
      {{{70, -510}, {90, -585}}, true, 1, same},
      {{{70, -510}, {90, -585}}, false, 1, {{70, -510}, {90, -585}}},
      {{}, false, 1, {}},
      {same, false, 1, same},
      {{{1, -1}, {2, -2}, {3, -3}, {4, -4}}, false, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points.size());
    changed.clear();
    full->SetCalloutCoordinates(c.points, c.force);
    EXPECT_EQ(changed.count(), c.emitted);
    EXPECT_TRUE(FreeTextSamePoints(full->GetCalloutCoordinates(), c.after));
  }
}

// MoveBy(10, 0) moves the rectangle and the callout and keeps the appearance as it is: the text
// and the ending read back where they now show, and pdftoppm draws the text inside the moved
// box; a zero move writes nothing and re-announces the geometry in order.
TEST(FreeTextModel, MoveByKeepsTheAppearance) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path saved = scratch.Path() / "moved.pdf";
  QRectF movedBox;
  {
    PdfDocument document(KaxOpenQPath(FreeTextVariant().made), QString(), nullptr);
    auto* full = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), kFreeTextFull);
    ASSERT_NE(full, nullptr);
    const QRectF rect = full->GetBoundingRect();
    const QPainterPath ending = full->GetCalloutEndingPath();
    std::vector<std::string> order;
    QObject::connect(full, &Annotation::AnnotationCoordinatesChanged, [&] { order.push_back("rect"); });
    QObject::connect(full, &FreeTextAnnotation::TextEditRectChanged, [&] { order.push_back("box"); });
    QObject::connect(full, &FreeTextAnnotation::CalloutCoordinatesChanged,
                     [&] { order.push_back("callout"); });
    QSignalSpy appearance(full, &FreeTextAnnotation::AppearanceStreamChanged);
    full->MoveBy(QPointF(0, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"rect", "box", "callout"}));
    EXPECT_EQ(full->GetBoundingRect(), rect);
    order.clear();
    KaxLogWatch log;
    full->MoveBy(QPointF(10, 0));
    EXPECT_EQ(log.NewText(), "");
    EXPECT_EQ(appearance.count(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"rect", "callout", "box"}));
    movedBox = full->GetTextEditRect();
    EXPECT_EQ(movedBox, QRectF(115, -615, 60, 75));
    const FreeTextLines lines = full->GetTextFromAppStream();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].second, QPointF(119, -595));
    EXPECT_EQ(lines[1].second, QPointF(0, 16));
    const QPainterPath movedEnding = full->GetCalloutEndingPath();
    ASSERT_EQ(movedEnding.elementCount(), ending.elementCount());
    for (int i = 0; i < ending.elementCount(); ++i)
      EXPECT_LT(QLineF(QPointF(movedEnding.elementAt(i)), QPointF(ending.elementAt(i)) + QPointF(10, 0)).length(),
                1e-6)
          << i;
    Error err;
    document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  auto before = FreeTextSaved(FreeTextVariant().made);
  auto blocks = FreeTextSaved(saved);
  EXPECT_EQ(blocks["full"].first, "[60.0, 490.0, 270.0, 620.0] [70.0, 500.0, 90.0, 580.0, 115.0, 577.5]");
  EXPECT_EQ(blocks["full"].second, before["full"].second) << "the appearance's bytes";

  // pdftoppm draws the blue text inside the moved box.
  const QImage page = FreeTextPoppler(saved, scratch.Path(), 96);
  ASSERT_FALSE(page.isNull());
  const QRect box = FreeTextPixels(movedBox, 96);
  const QRect around = box.adjusted(-40, -40, 40, 40);
  QRect text;
  for (int y = around.top(); y <= around.bottom(); ++y)
    for (int x = around.left(); x <= around.right(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100) text |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(box.contains(text)) << text.x() << "," << text.y() << " " << text.width() << "x"
                                  << text.height();
  EXPECT_GT(text.left(), FreeTextPixels(movedBox.translated(-10, 0), 96).left() + 10);
}

// A free text whose appearance is not the library's pairs of Td and Tj, and one without
// appearance: the rectangle and the callout move, the appearance keeps its bytes, and pdftoppm
// draws at the new place what it drew at the old.
TEST(FreeTextModel, MoveByKeepsAForeignAppearance) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path saved = scratch.Path() / "moved.pdf";
  QRectF oldRects[2];
  {
    PdfDocument document(KaxOpenQPath(FreeTextVariant().made), QString(), nullptr);
    const int indices[] = {kFreeTextMutool, kFreeTextFour};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(indices[i]);
      auto* model = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), indices[i]);
      ASSERT_NE(model, nullptr);
      oldRects[i] = model->GetBoundingRect();
      QSignalSpy appearance(model, &FreeTextAnnotation::AppearanceStreamChanged);
      model->MoveBy(QPointF(10, 0));
      EXPECT_EQ(appearance.count(), 0);
      EXPECT_EQ(model->GetBoundingRect(), oldRects[i].translated(10, 0));
    }
    Error err;
    document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  auto before = FreeTextSaved(FreeTextVariant().made);
  auto after = FreeTextSaved(saved);
  EXPECT_EQ(after["mutool"].first, "[310.0, 492.0, 510.0, 542.0] [210.0, 560.0, 260.0, 560.0, 310.0, 520.0]");
  EXPECT_EQ(after["mutool"].second, before["mutool"].second);
  EXPECT_EQ(after["four"].first, "[310.0, 625.0, 400.0, 670.0] [300.0, 600.0, 310.0, 640.0]");
  EXPECT_EQ(after["four"].second, "NONE\n");

  fs::create_directories(scratch.Path() / "old");
  fs::create_directories(scratch.Path() / "new");
  const QImage old = FreeTextPoppler(FreeTextVariant().made, scratch.Path() / "old", 72);
  const QImage moved = FreeTextPoppler(saved, scratch.Path() / "new", 72);
  ASSERT_FALSE(old.isNull());
  ASSERT_FALSE(moved.isNull());
  for (const QRectF& rect : oldRects) {
    const QRect from = FreeTextPixels(rect, 72);
    const QImage a = old.copy(from);
    const QImage b = moved.copy(from.translated(10, 0));
    EXPECT_LE(ViewKitMaxDifference(a, b), 2) << from.x() << "," << from.y();
  }
}

// A transparent fill writes no fill colour: the model reads none and pdftoppm shows the box
// white inside.
TEST(FreeTextModel, TransparentFillIsWhite) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  PdfDocument document(KaxOpenQPath(FreeTextVariant().made), QString(), nullptr);
  auto* clear = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), kFreeTextClear);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->GetInteriorColor(), QColor(Qt::transparent));
  const QImage page = FreeTextPoppler(FreeTextVariant().made, scratch.Path(), 96);
  ASSERT_FALSE(page.isNull());
  const QRect box = FreeTextPixels(clear->GetTextEditRect(), 96);
  // The lower half of the box, below the one line of text.
  const QRect inside(box.left() + 5, box.center().y() + 10, box.width() - 10, box.height() / 2 - 15);
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255));
}

// The previews' geometry and painting, as one table.
TEST(FreeTextPreviews, GeometryAndPainting) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  FreeTextScene s(FreeTextVariant().made);
  FreeTextAnnotation* model = s.Model(kFreeTextFull);
  ASSERT_NE(model, nullptr);
  // Another parent: nothing read but the pen.
  QGraphicsRectItem plain(0, 0, 10, 10);
  FreeTextAnnotationViewItemPrediction orphan(model, &plain);
  EXPECT_TRUE(orphan.boundingRect().isEmpty());
  EXPECT_TRUE(orphan.GetCalloutLine().isEmpty());

  auto item = s.Make(kFreeTextFull);
  ASSERT_NE(item, nullptr);
  auto* preview = static_cast<FreeTextAnnotationViewItemPrediction*>(item->GetPrediction());
  const QRectF box = preview->GetBox();
  // One point: no line, no ending in the extent; two: the open arrow's wings reach above.
  const QPointF start(box.left() - 30, box.top());
  for (const QVector<QPointF>& callout :
       {QVector<QPointF>{start}, QVector<QPointF>{start, start + QPointF(20, 0)}}) {
    const bool line = callout.size() == 2;
    SCOPED_TRACE(callout.size());
    preview->SetCalloutLine(callout);
    const QRectF extent = preview->boundingRect();
    EXPECT_DOUBLE_EQ(extent.left(), start.x());
    if (line)
      EXPECT_LT(extent.top(), start.y());
    else
      EXPECT_DOUBLE_EQ(extent.top(), start.y());
    preview->SetVisible(true);
    const QRectF area = extent.adjusted(-5, -5, 5, 5);
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    preview->paint(&painter, nullptr, nullptr);
    painter.end();
    // Around the line, left of the box.
    const QPoint at = (start + QPointF(10, 0) - area.topLeft()).toPoint();
    bool drawn = false;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) drawn |= image.pixel(at + QPoint(dx, dy)) != qRgb(255, 255, 255);
    EXPECT_EQ(drawn, line);
  }
  // A circle ending's extent holds the whole circle.
  FreeTextAnnotationViewItemPrediction circle(model, item.get());
  const QVector<QPointF> circleCallout = {circle.mapFromParent(start),
                                          circle.mapFromParent(start + QPointF(20, 0))};
  const QVector<QPointF> points =
      FreeTextExtentPoints(circleCallout, Annotations::LineEndingCircle, 2, QRectF());
  const QRectF circleExtent = QPolygonF(points).boundingRect();
  const QRectF drawn = Annotations::GetLineEndingPath(QLineF(circleCallout[0], circleCallout[1]),
                                                      Annotations::LineEndingCircle, 2, 9)
                           .boundingRect();
  EXPECT_TRUE(circleExtent.contains(drawn));

  // Hidden through SetVisible(false): painted nothing, still shown.
  preview->SetVisible(false);
  EXPECT_TRUE(preview->isVisible());
  const QRectF extent = preview->boundingRect();
  QImage image(extent.size().toSize() + QSize(2, 2), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(-extent.topLeft() + QPointF(1, 1));
  preview->paint(&painter, nullptr, nullptr);
  painter.end();
  QImage white(image.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(image, white);
}

// The dialog's opacity field and slider, the style box, the presets read back untouched, and
// a cancelled palette.
TEST(FreeTextDialog, FieldsAndSignals) {
  KaxOpenStartLibraries();
  FreeTextOptionsDialog dialog;
  auto* slider = dialog.findChild<QSlider*>("m_opacitySlider");
  auto* edit = dialog.findChild<QLineEdit*>("m_opacityLineEdit");
  auto* style = dialog.findChild<QComboBox*>("m_borderStyleComboBox");
  auto* ending = dialog.findChild<QComboBox*>("m_calloutLineEndComboBox");
  auto* thickness = dialog.findChild<QSpinBox*>("m_lineThicknesSpinBox");
  ASSERT_TRUE(slider && edit && style && ending && thickness);
  EXPECT_EQ(ending->itemText(7), QStringLiteral("Open (Reverse)"));
  EXPECT_EQ(ending->itemText(8), QStringLiteral("Closed (Reverse)"));
  EXPECT_FALSE(dialog.findChild<QWidget*>("m_lockedCheckBox")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QWidget*>("m_makePropsDefCheckBox")->isEnabled());

  QSignalSpy opacity(&dialog, &FreeTextOptionsDialog::OpacityChanged);
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("50"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(slider->value(), 50);
  ASSERT_EQ(opacity.count(), 1);
  EXPECT_DOUBLE_EQ(opacity[0][0].toDouble(), 0.5);
  for (const auto& [typed, shown] : {std::pair{"100", "100"}, std::pair{"250", "25"}, std::pair{"-5", "5"}}) {
    SCOPED_TRACE(typed);
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(shown));
  }

  // Untouched, the presets read back exactly.
  dialog.SetLineWidth(2.7);
  dialog.SetOpacity(0.004);
  dialog.SetCalloutEnding(Annotations::LineEndingCircle);
  EXPECT_EQ(thickness->value(), 2);
  EXPECT_DOUBLE_EQ(dialog.GetLineWidth(), 2.7);
  EXPECT_DOUBLE_EQ(dialog.GetOpacity(), 0.004);
  EXPECT_EQ(dialog.GetCalloutEnding(), 1);
  QSignalSpy dash(&dialog, &FreeTextOptionsDialog::DashPatternChanged);
  EXPECT_EQ(style->count(), 7);
  dialog.SetDashPattern(DashPattern{{4, 3}, 0});
  EXPECT_EQ(style->currentIndex(), 3);
  dialog.SetDashPattern(DashPattern{{4, 3}, 2});
  EXPECT_EQ(style->count(), 8);
  EXPECT_EQ(style->currentIndex(), 7);
  EXPECT_EQ(dialog.GetDashPattern(), (DashPattern{{4, 3}, 2}));
  EXPECT_EQ(dash.count(), 0);
  style->setCurrentIndex(5);
  ASSERT_EQ(dash.count(), 1);
  EXPECT_EQ(dash[0][0].value<DashPattern>(), (DashPattern{{4, 2, 16, 2}, 22}));

  dialog.SetFillColor(Qt::red);
  QSignalSpy fill(&dialog, &FreeTextOptionsDialog::FillColorChanged);
  auto* button = dialog.findChild<QPushButton*>("m_fillColorButton");
  const QImage icon = button->icon().pixmap(16, 16).toImage();
  AnnotationKitOnDialog<BasicColorPickDialog>([](BasicColorPickDialog* palette) { palette->reject(); });
  dialog.ShowFillColorPickDialog();
  EXPECT_EQ(dialog.GetFillColor(), QColor(Qt::red));
  EXPECT_EQ(fill.count(), 0);
  EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), icon);
}

namespace {

// A shown view of the variant with the full free text's item in edit state.
struct FreeTextWindow : AnnotationKitWindow {
  FreeTextAnnotationViewItem* item = nullptr;
  FreeTextAnnotationEditAreaItem* area = nullptr;

  FreeTextWindow() : AnnotationKitWindow(FreeTextVariant().made) {}
  bool Open() {
    if (!Ready()) return false;
    item = Make<FreeTextAnnotationViewItem, FreeTextAnnotation>(kFreeTextFull);
    if (!item) return false;
    item->SetEditable(true);
    item->SetEditState(true);
    area = item->GetEditArea();
    kit.View()->activateWindow();
    return QTest::qWaitForWindowActive(kit.View());
  }
  QWidget* Viewport() { return Graphics()->viewport(); }
  QPoint Window(const QPointF& scene) { return Graphics()->mapFromScene(scene); }
  // Item units per page unit.
  double Unit() const {
    return page->MapPointFromPage(QPointF(100, 0)).x() / 100 - page->MapPointFromPage({}).x() / 100;
  }
};

}  // namespace

// The text box under real key and mouse events: keys wait for a double click, a finished edit
// is reported once, focus lost without a change reports nothing; the grips' limits, a click
// and the context menu.
TEST(FreeTextItems, TextBoxEditing) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  FreeTextWindow w;
  ASSERT_TRUE(w.Open());
  TextEditWidget* editor = w.area->GetTextEdit();
  ASSERT_EQ(editor->toPlainText(), QString());
  const QPoint box = w.Window(w.area->GetProxy()->sceneBoundingRect().center());
  // Somewhere else on the page that takes the focus when clicked.
  auto* elsewhere = new QGraphicsRectItem(
      QRectF(w.Layer()->mapFromItem(w.page, w.page->MapPointFromPage(QPointF(560, -480))), QSizeF(20, 20)),
      w.Layer());
  elsewhere->setFlag(QGraphicsItem::ItemIsFocusable);
  const QPoint outside = w.Window(elsewhere->sceneBoundingRect().center());
  QSignalSpy typed(w.area, &FreeTextAnnotationEditAreaItem::TextChanged);
  QSignalSpy content(w.item, &FreeTextAnnotationViewItem::ContentTextChanged);

  QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, box);
  QTest::keyClicks(w.Viewport(), QStringLiteral("xy"));
  EXPECT_EQ(editor->toPlainText(), QString());

  // The test library's double click ends on the second press; a user lets go.
  QTest::mouseDClick(w.Viewport(), Qt::LeftButton, {}, box);
  QTest::mouseRelease(w.Viewport(), Qt::LeftButton, {}, box);
  EXPECT_TRUE(editor->IsEditing());
  QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, outside);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(typed.count(), 0);

  // The box selected again first, as a user does on coming back to it.
  QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, box);
  // The test library's double click ends on the second press; a user lets go.
  QTest::mouseDClick(w.Viewport(), Qt::LeftButton, {}, box);
  QTest::mouseRelease(w.Viewport(), Qt::LeftButton, {}, box);
  QTest::keyClicks(w.Viewport(), QStringLiteral("abc"));
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("abc"));
  QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, outside);
  ASSERT_EQ(typed.count(), 1);
  EXPECT_EQ(typed[0][0].toString(), QStringLiteral("abc"));
  ASSERT_EQ(content.count(), 1);
  EXPECT_EQ(content[0][1].toString(), QString());
  EXPECT_EQ(content[0][2].value<FreeTextLines>().size(), 2);
  EXPECT_EQ(content[0][3].toString(), QStringLiteral("abc"));
  const FreeTextLines lines = content[0][4].value<FreeTextLines>();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].first, QStringLiteral("abc"));
  const QRectF modelBox = w.item->GetFreeTextAnnotation()->GetTextEditRect();
  EXPECT_TRUE(modelBox.contains(lines[0].second)) << lines[0].second.x() << "," << lines[0].second.y();

  // The right grip, dragged leftwards, stops at a width of 5; past the page's edge, at the edge.
  const QRectF area = w.area->GetBox();
  const QPointF right(area.right() + w.area->lineWidth, area.center().y());
  auto* boxPreview = w.area->GetBoxPreview();
  QSignalSpy resized(w.area, &FreeTextAnnotationEditAreaItem::RectChanged);
  QSignalSpy clicked(w.area, &FreeTextAnnotationEditAreaItem::Clicked);
  AnnotationKitDrag(w.area, right, right - QPointF(area.width() + 20, 0));
  ASSERT_EQ(resized.count(), 1);
  EXPECT_NEAR(resized[0][0].toRectF().width(), 5, 1e-6);
  AnnotationKitDrag(w.area, right, right + QPointF(5000, 0), false);
  const QRectF pageInPreview = boxPreview->mapRectFromItem(w.page, w.page->boundingRect());
  EXPECT_NEAR(boxPreview->boundingRect().right(), pageInPreview.right(), 1e-6);
  AnnotationKitDrag(w.area, right + QPointF(5000, 0), right + QPointF(5000, 0));
  EXPECT_FALSE(boxPreview->isVisible());
  // A press and a release in one place is a click.
  resized.clear();
  clicked.clear();
  AnnotationKitDrag(w.area, area.center(), area.center());
  EXPECT_EQ(resized.count(), 0);
  EXPECT_EQ(clicked.count(), 1);

  // A right click opens the annotation's menu without the pop-up and reply entries.
  QStringList entries;
  QTimer::singleShot(0, [&entries] {
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000);
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator()) entries << action->text();
      menu->close();
    }
  });
  AnnotationKitDrag(w.area, area.center(), area.center(), true, Qt::RightButton);
  EXPECT_FALSE(entries.isEmpty());
  EXPECT_FALSE(entries.contains(QStringLiteral("Open Pop-Up Note"))) << entries.join(u'|').toStdString();
  EXPECT_FALSE(entries.contains(QStringLiteral("Reply"))) << entries.join(u'|').toStdString();
}

// Dragging the annotation, a callout point, the end point and the box; short drags; the hit
// shape around the callout.
TEST(FreeTextItems, Gestures) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  FreeTextWindow w;
  ASSERT_TRUE(w.Open());
  FreeTextAnnotationViewItem* item = w.item;
  FreeTextAnnotation* model = item->GetFreeTextAnnotation();
  const double unit = w.Unit();
  const QVector<QPointF> callout = item->GetCallout();
  ASSERT_EQ(callout.size(), 3);
  QSignalSpy moved(item, &AnnotationViewItem::ItemMoved);
  QSignalSpy reshaped(item, &FreeTextAnnotationViewItem::CalloutPositionChanged);
  QSignalSpy boxed(item, &FreeTextAnnotationViewItem::EditRectChanged);
  const QPointF middle = (callout[0] + callout[1]) / 2;

  AnnotationKitDrag(item, middle, middle + QPointF(10, 0));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 10 / unit, 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 0, 1e-6);
  moved.clear();
  AnnotationKitDrag(item, middle, middle + QPointF(0.5, 0));
  EXPECT_EQ(moved.count(), 0);

  // Callout point 1.
  AnnotationKitDrag(item, callout[0], callout[0] + QPointF(-12, 6));
  ASSERT_EQ(reshaped.count(), 1);
  const auto oldCallout = reshaped[0][2].value<QVector<QPointF>>();
  const auto newCallout = reshaped[0][5].value<QVector<QPointF>>();
  EXPECT_TRUE(FreeTextSamePoints(oldCallout, model->GetCalloutCoordinates()));
  ASSERT_EQ(newCallout.size(), 3);
  EXPECT_NEAR(newCallout[0].x(), oldCallout[0].x() - 12 / unit, 1e-6);
  EXPECT_NEAR(newCallout[0].y(), oldCallout[0].y() + 6 / unit, 1e-6);
  EXPECT_TRUE(FreeTextSamePoints(newCallout.mid(1), oldCallout.mid(1)));
  const QRectF oldEnding = reshaped[0][3].value<QPainterPath>().boundingRect();
  const QRectF newEnding = reshaped[0][6].value<QPainterPath>().boundingRect();
  EXPECT_FALSE(oldEnding.isEmpty());
  // Rebuilt where the point went.
  EXPECT_LT(QLineF(newEnding.center(), newCallout[0]).length(),
            QLineF(newEnding.center(), oldCallout[0]).length());
  EXPECT_LT(QLineF(oldEnding.center(), oldCallout[0]).length(),
            QLineF(oldEnding.center(), newCallout[0]).length());
  EXPECT_TRUE(FreeTextSamePoints(item->GetCallout(), callout));

  // The end point: the arrow cursor, and nothing moves.
  item->setFocus();
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
  hover.setPos(callout[2]);
  w.page->scene()->sendEvent(item, &hover);
  EXPECT_EQ(item->cursor().shape(), Qt::ArrowCursor);
  hover.setPos(callout[1]);
  w.page->scene()->sendEvent(item, &hover);
  EXPECT_EQ(item->cursor().shape(), Qt::SizeAllCursor);
  moved.clear();
  reshaped.clear();
  AnnotationKitDrag(item, callout[2], callout[2] + QPointF(10, 10));
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(reshaped.count(), 0);

  // The box moved left of the knee: the end point goes to the middle of its right side.
  FreeTextAnnotationEditAreaItem* area = item->GetEditArea();
  const QPointF inside = area->GetBox().center();
  AnnotationKitDrag(area, inside, inside - QPointF(100 * unit, 0));
  ASSERT_EQ(boxed.count(), 1);
  const QRectF oldBox = boxed[0][2].toRectF();
  const QRectF newBox = boxed[0][6].toRectF();
  EXPECT_NEAR(newBox.left(), oldBox.left() - 100, 1e-3);
  const auto endCallout = boxed[0][7].value<QVector<QPointF>>();
  ASSERT_EQ(endCallout.size(), 3);
  EXPECT_NEAR(endCallout[2].x(), newBox.right(), 1e-3);
  EXPECT_NEAR(endCallout[2].y(), newBox.center().y(), 1e-3);
  const auto oldLines = boxed[0][4].value<FreeTextLines>();
  const auto newLines = boxed[0][8].value<FreeTextLines>();
  ASSERT_EQ(newLines.size(), 2);
  EXPECT_NEAR(newLines[0].second.x(), oldLines[0].second.x() - 100, 1e-3);
  EXPECT_EQ(newLines[1], oldLines[1]);

  // The hit shape: 2.9 units from the callout in, 3.1 out.
  const QLineF first(callout[0], callout[1]);
  const QLineF normal = first.normalVector().unitVector();
  const QPointF n(normal.dx(), normal.dy());
  EXPECT_TRUE(item->shape().contains(middle + 2.9 * n));
  EXPECT_FALSE(item->shape().contains(middle + 3.1 * n));
}

// Cancelled after previewing a line colour and a width, the item looks as the model says and
// nothing is reported; OK after choosing "Closed" reports the old and the new values.
TEST(FreeTextItems, DialogExchange) {
  KaxOpenStartLibraries();
  if (!FreeTextToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  FreeTextScene s(FreeTextVariant().made);
  auto item = s.Make(kFreeTextFull);
  ASSERT_NE(item, nullptr);
  QSignalSpy properties(item.get(), &FreeTextAnnotationViewItem::InDialogPropertiesChanged);
  const QImage before = AnnotationKitPaint(item.get(), nullptr, true);
  QColor previewed;
  qreal previewedWidth = 0;
  AnnotationKitOnDialog<FreeTextOptionsDialog>([&](FreeTextOptionsDialog* dialog) {
    AnnotationKitOnDialog<BasicColorPickDialog>([](BasicColorPickDialog* palette) {
      palette->SetColor(Qt::green);
      palette->accept();
    });
    dialog->ShowLineColorPickDialog();
    dialog->findChild<QSpinBox*>("m_lineThicknesSpinBox")->setValue(9);
    previewed = item->GetLineColor();
    previewedWidth = item->GetLineWidth();
    dialog->reject();
  });
  item->ShowPropertiesDialog();
  EXPECT_EQ(previewed, QColor(Qt::green));
  EXPECT_EQ(previewedWidth, 9);
  EXPECT_EQ(item->GetLineColor(), QColor(Qt::red));
  EXPECT_EQ(item->GetLineWidth(), 2);
  EXPECT_EQ(properties.count(), 0);
  EXPECT_EQ(AnnotationKitPaint(item.get(), nullptr, true), before);

  AnnotationKitOnDialog<FreeTextOptionsDialog>([](FreeTextOptionsDialog* dialog) {
    dialog->findChild<QComboBox*>("m_calloutLineEndComboBox")
        ->setCurrentIndex(Annotations::LineEndingClosedArrow);
    dialog->accept();
  });
  item->ShowPropertiesDialog();
  ASSERT_EQ(properties.count(), 1);
  const auto old = properties[0][1].value<InDialogFreeTextAnnotationProperties>();
  const auto proposed = properties[0][4].value<InDialogFreeTextAnnotationProperties>();
  EXPECT_EQ(old.endingStyle, Annotations::LineEndingOpenArrow);
  EXPECT_EQ(proposed.endingStyle, Annotations::LineEndingClosedArrow);
  EXPECT_EQ(old.lineColor, QColor(Qt::red));
  EXPECT_EQ(proposed.lineColor, QColor(Qt::red));
  EXPECT_EQ(proposed.dashPattern, (DashPattern{{3, 2}, 0}));
  EXPECT_DOUBLE_EQ(proposed.lineWidth, 2);
  EXPECT_EQ(proposed.title, QStringLiteral("Ann"));
  EXPECT_EQ(properties[0][2].toRectF(), item->GetFreeTextAnnotation()->GetBoundingRect());
  const QPainterPath oldEnding = properties[0][3].value<QPainterPath>();
  const QPainterPath newEnding = properties[0][6].value<QPainterPath>();
  EXPECT_FALSE(oldEnding.isEmpty());
  EXPECT_FALSE(newEnding.isEmpty());
  EXPECT_NE(oldEnding, newEnding);
  EXPECT_EQ(item->GetEndingStyle(), Annotations::LineEndingOpenArrow);
}

}  // namespace Velmora::Kax::Testing::freetextannotations_test
