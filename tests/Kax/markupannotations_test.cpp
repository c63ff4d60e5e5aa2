// The markup annotation items on a shown page of annots.pdf at zoom 1: where and how each
// text-markup item and the caret draw against the page without them, hover tooltips, sticky
// notes (icons, tint, turned pages, dragging, review states), the options dialogs driven as a
// user would, and the dialogs' fields.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QValidator>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/Caret/caretannotationdialog.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/StickyNote/stickynoteannotationpropertydialog.h"
#include "Kax/Annotations/StickyNote/stickynoteannotationviewitem.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/Annotations/highlightannotation.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Annotations/squigglyannotation.h"
#include "Kax/Annotations/strikeoutannotation.h"
#include "Kax/Annotations/underlineannotation.h"
#include "Kax/Annotations/underlineoptionsdialog.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::markupannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with the highlight at CA 0.4 and, appended to page 1's annotations: a caret on
// the scene rectangle (0, 0, 20, 10) whose RD gives the insets bottom 1, top 2, left 3,
// right 4 and a paragraph symbol; a caret whose RD is wider than its Rect; red notes named
// Check and Foo; a note in the state Unmarked; a squiggly without QuadPoints or appearance.
const char* const kMarkupVariant = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
annots[8].CA = 0.4
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
add(Subtype=Name.Caret, Rect=Array([0, -10, 20, 0]), RD=Array([3, 1, 4, 2]), Sy=Name.P, C=Array([0, 0, 1]))
add(Subtype=Name.Caret, Rect=Array([100, 100, 110, 110]), RD=Array([15, 0, 15, 0]), C=Array([0, 0, 1]))
add(Subtype=Name.Text, Rect=Array([200, 600, 220, 620]), Name=Name.Check, C=Array([1, 0, 0]), Contents=String('Checked'))
add(Subtype=Name.Text, Rect=Array([230, 600, 250, 620]), Name=Name('/Foo'), C=Array([1, 0, 0]))
add(Subtype=Name.Text, Rect=Array([260, 600, 280, 620]), State=String('Unmarked'), StateModel=String('Marked'))
add(Subtype=Name.Squiggly, Rect=Array([400, 600, 460, 620]), C=Array([0, 0, 1]))
pdf.save(sys.argv[2])
)PY";

constexpr int kCaretOnOrigin = 26;
constexpr int kCaretTooWide = 27;
constexpr int kNoteCheck = 28;
constexpr int kNoteFoo = 29;
constexpr int kNoteUnmarked = 30;
constexpr int kSquigglyWithoutQuads = 31;

const fs::path& MarkupVariant() {
  static ScratchFolder folder;
  static const fs::path file = [] {
    const fs::path out = folder.Path() / "markup.pdf";
    RunCommand("/usr/bin/python3 -c " + ShellQuote(kMarkupVariant) + " " +
               ShellQuote(KaxOpenFixture("annots.pdf")) + " " + ShellQuote(out));
    return out;
  }();
  return file;
}

bool MarkupToolsPresent() { return fs::exists(MarkupVariant()); }

// A window on the variant at zoom 1, its page 1 drawn.
struct MarkupWindow : AnnotationKitWindow {
  MarkupWindow() : AnnotationKitWindow(MarkupVariant()) {}
  // The item's border rectangle in window pixels.
  QRect WindowRect(AnnotationViewItem* item) {
    return Graphics()->mapFromScene(item->mapToScene(item->GetBorderRect())).boundingRect();
  }
  QPoint WindowCentre(AnnotationViewItem* item) { return WindowRect(item).center(); }
  // Window pixels per page unit.
  double PixelsPerUnit() {
    return QLineF(page->mapToScene(page->MapPointFromPage(QPointF(0, 0))),
                  page->mapToScene(page->MapPointFromPage(QPointF(100, 0))))
               .length() /
           100;
  }
};

// The pixels in which two images of one size differ, and how many.
QRect MarkupChanged(const QImage& a, const QImage& b, int* count = nullptr) {
  QRect box;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        box |= QRect(x, y, 1, 1);
        ++n;
      }
  if (count) *count = n;
  return box;
}

int MarkupCount(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  int n = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (test(image.pixel(x, y))) ++n;
  return n;
}

bool MarkupIsBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }

// The signal InDialogPropertiesChanged of `item`, spied by its name.
std::unique_ptr<QSignalSpy> MarkupSpyProperties(QObject* item) {
  const QMetaObject* meta = item->metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.methodType() == QMetaMethod::Signal && method.name() == "InDialogPropertiesChanged")
      return std::make_unique<QSignalSpy>(item, (QByteArray("2") + method.methodSignature()).constData());
  }
  return nullptr;
}

// The colour of any of the three value records.
QColor MarkupRecordColor(const QVariant& record) {
  if (record.metaType() == QMetaType::fromType<InDialogTextMarkupAnnotationProperties>())
    return record.value<InDialogTextMarkupAnnotationProperties>().color;
  if (record.metaType() == QMetaType::fromType<InDialogCaretAnnotationProperties>())
    return record.value<InDialogCaretAnnotationProperties>().color;
  return record.value<InDialogStickyNoteAnnotationProperties>().color;
}

}  // namespace

// Each item changes pixels only inside its rectangle, where pdftoppm also draws the
// annotation; the highlight multiplies as its appearance says, the transparent colour draws nothing, the
// strike-out lies on the middle row, squiggles follow their width, the caret shows its file's
// appearance as pdftoppm does and, previewing another colour, its own shape with the apex at
// the top middle of its inner rectangle, and only the underline shows a selection outline.
TEST(MarkupItems, DrawInsideTheirRectangles) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MarkupWindow window;
  ASSERT_TRUE(window.Ready());
  ScratchFolder scratch;
  // pdftoppm's page with and without its annotations, at the window's resolution.
  const std::string root = scratch.Slash();
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + ShellQuote(MarkupVariant()) + " " +
             ShellQuote(root + "with"));
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -png -hide-annotations " + ShellQuote(MarkupVariant()) + " " +
             ShellQuote(root + "without"));
  const QImage with(QString::fromStdString(root + "with-1.png"));
  const QImage without(QString::fromStdString(root + "without-1.png"));
  ASSERT_FALSE(with.isNull() || without.isNull());
  const double unit = window.PixelsPerUnit();
  const QImage bare = window.Grab();

  struct Case {
    const char* name;
    int index;
    std::function<AnnotationViewItem*()> make;
  };
  const Case cases[] = {
      {"highlight", 8, [&] { return window.Make<HighlightAnnotationViewItem, HighlightAnnotation>(8); }},
      {"underline", 9, [&] { return window.Make<UnderlineAnnotationViewItem, UnderlineAnnotation>(9); }},
      {"squiggly", 10, [&] { return window.Make<SquigglyAnnotationViewItem, SquigglyAnnotation>(10); }},
      {"strike-out", 11, [&] { return window.Make<StrikeOutAnnotationViewItem, StrikeOutAnnotation>(11); }},
      {"caret", 12, [&] { return window.Make<CaretAnnotationViewItem, CaretAnnotation>(12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AnnotationViewItem> item(c.make());
    ASSERT_NE(item, nullptr);
    const QImage shown = window.Grab();
    int count = 0;
    const QRect changed = MarkupChanged(bare, shown, &count);
    const QRect rect = window.WindowRect(item.get());
    EXPECT_GT(count, 0);
    // The squiggle runs on past its right end, up to the item's bounding rectangle.
    const QRect allowed =
        c.index == 10 ? window.Graphics()->mapFromScene(item->sceneBoundingRect()).boundingRect() : rect;
    EXPECT_TRUE(allowed.adjusted(-2, -2, 2, 2).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    // pdftoppm draws the annotation over the same rectangle of its page.
    const QRectF pageRect = item->GetAnnotation()->GetBoundingRect();
    const double height = with.height() * 72.0 / 96;
    const QRect popplerRect(
        QPoint(int(pageRect.left() * 96 / 72), int((height + pageRect.top()) * 96 / 72)),
        QPoint(int(pageRect.right() * 96 / 72), int((height + pageRect.bottom()) * 96 / 72)));
    int poppler = 0;
    EXPECT_TRUE(
        popplerRect.adjusted(-2, -2, 2, 2)
            .contains(MarkupChanged(with, without, nullptr).intersected(popplerRect.adjusted(-2, -2, 2, 2))));
    (void)MarkupChanged(with.copy(popplerRect), without.copy(popplerRect), &poppler);
    EXPECT_GT(poppler, 0);

    // Selected in the edit state: a blue dashed outline for the underline only.
    item->SetEditState(true);
    const QImage selected = window.Grab();
    const int blue = MarkupCount(selected, rect.adjusted(-6, -6, 6, 6), MarkupIsBlue) -
                     MarkupCount(shown, rect.adjusted(-6, -6, 6, 6), MarkupIsBlue);
    if (c.index == 9) {
      EXPECT_GT(blue, 10);
    } else {
      EXPECT_EQ(MarkupChanged(shown, selected), QRect());
    }
    item->SetEditState(false);

    if (c.index == 8) {
      // Its appearance multiplies yellow into the page as its own graphics state says (no
      // alpha there): the annotation's CA 0.4 is not applied again, as pdftoppm and mutool
      // draw it, so no blue is left inside the rectangle.
      const QPoint p = rect.center();
      const QRgb below = bare.pixel(p);
      const QRgb got = shown.pixel(p);
      EXPECT_NEAR(qRed(got), qRed(below), 3);
      EXPECT_NEAR(qGreen(got), qGreen(below), 3);
      EXPECT_NEAR(qBlue(got), 0, 3);
      item->SetColor(Qt::transparent);
      EXPECT_EQ(MarkupChanged(bare, window.Grab()), QRect());
    }
    if (c.index == 11) {
      // The appearance's line, 1.125 units wide, covers up to three rows and holds the
      // rectangle's middle.
      const QPointF middle = window.Graphics()->viewportTransform().map(
          item->mapToScene(QPointF(item->GetBorderRect().x(), item->GetBorderRect().center().y())));
      EXPECT_LE(changed.height(), 3);
      EXPECT_LE(changed.top(), middle.y());
      EXPECT_GE(changed.bottom() + 1, middle.y());
    }
    if (c.index == 12) {
      // The file's appearance as pdftoppm draws it (the words under it differ in their fonts):
      // as many bluish pixels.
      const auto bluish = [](QRgb p) { return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 60; };
      const int mine = MarkupCount(shown, rect, bluish);
      EXPECT_NEAR(mine, MarkupCount(with, popplerRect, bluish), mine / 4 + 2);
      // Previewing another colour, the item draws its own shape: the apex, the top changed row,
      // lies at the inner rectangle's top, around its middle.
      auto* caret = static_cast<CaretAnnotationViewItem*>(item.get());
      caret->SetColor(QColor(255, 0, 255));
      const QImage own = window.Grab();
      const QRect drawn = MarkupChanged(bare, own);
      const QRect inner =
          window.Graphics()->mapFromScene(caret->mapToScene(caret->GetInnerRect())).boundingRect();
      EXPECT_TRUE(inner.adjusted(-2, -2, 2, 2).contains(drawn));
      const QRect apex = MarkupChanged(bare.copy(0, drawn.top(), bare.width(), 2),
                                       own.copy(0, drawn.top(), bare.width(), 2));
      EXPECT_LE(std::abs(drawn.top() - inner.top()), 2);
      EXPECT_LE(std::abs(apex.center().x() - inner.center().x()), 2);
      EXPECT_LE(apex.width(), inner.width() / 3);
    }
  }

  // The squiggly with a quadrilateral waves along its lower edge, over its length and no
  // further.
  {
    std::unique_ptr<SquigglyAnnotationViewItem> item(
        window.Make<SquigglyAnnotationViewItem, SquigglyAnnotation>(10));
    ASSERT_NE(item, nullptr);
    const QRectF wave = item->GetWavePath().boundingRect();
    const QPointF left = item->MapPointFromPdf(QPointF(220, -696));
    const QPointF right = item->MapPointFromPdf(QPointF(280, -696));
    EXPECT_NEAR(wave.center().y(), left.y(), 1.01);
    EXPECT_NEAR(wave.left(), left.x(), 1.01);
    EXPECT_NEAR(wave.right(), right.x(), 2.01);
  }

  // Copies of the squiggly without QuadPoints 3.5 and 0.9 item units wide wave along their
  // rectangle's lower edge: three wave points at 1, 4 and 5 from the left end, then nothing.
  auto* squiggly = AnnotationKitModel<SquigglyAnnotation>(window.Page(), kSquigglyWithoutQuads);
  ASSERT_NE(squiggly, nullptr);
  const QRectF original = squiggly->GetBoundingRect();
  for (const auto& [width, points] : {std::pair{3.5, 3}, std::pair{0.9, 0}}) {
    SCOPED_TRACE(width);
    squiggly->SetBoundingRect(QRectF(original.topLeft(), QSizeF(width / unit, original.height())));
    std::unique_ptr<SquigglyAnnotationViewItem> item(
        window.Make<SquigglyAnnotationViewItem, SquigglyAnnotation>(kSquigglyWithoutQuads));
    const QPainterPath wave = item->GetWavePath();
    // A start above the bottom edge, then the points.
    ASSERT_EQ(wave.elementCount(), points + 1);
    const QRectF border = item->GetBorderRect();
    for (int i = 0; i < points; ++i)
      EXPECT_NEAR(wave.elementAt(i + 1).x - border.x(), (QList<double>{1, 4, 5})[i], 1e-6);
    if (points == 0) {
      EXPECT_EQ(MarkupChanged(bare, window.Grab()), QRect());
    }
  }
}

// A highlight with a text shows its tooltip on hovering, not with Ctrl held; one without a
// text shows none; a note shows its tooltip with Ctrl held too.
TEST(MarkupItems, HoverTooltips) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MarkupWindow window;
  ASSERT_TRUE(window.Ready());
  AnnotationKitModel<HighlightAnnotation>(window.Page(), 8)
      ->SetAnnotationContent(QStringLiteral("Marked words"));
  std::unique_ptr<AnnotationViewItem> highlight(
      window.Make<HighlightAnnotationViewItem, HighlightAnnotation>(8));
  std::unique_ptr<AnnotationViewItem> underline(
      window.Make<UnderlineAnnotationViewItem, UnderlineAnnotation>(9));
  std::unique_ptr<AnnotationViewItem> note(
      window.Make<StickyNoteAnnotationViewItem, StickyNoteAnnotation>(0));
  ASSERT_TRUE(highlight && underline && note);
  QWidget* viewport = window.Graphics()->viewport();
  const struct {
    AnnotationViewItem* item;
    Qt::KeyboardModifiers keys;
    bool tooltip;
  } cases[] = {{highlight.get(), {}, true},
               {highlight.get(), Qt::ControlModifier, false},
               {underline.get(), {}, false},
               {note.get(), Qt::ControlModifier, true}};
  // Moves go through the window, which delivers them at once with their keys.
  QWindow* handle = viewport->window()->windowHandle();
  auto move = [&](QPoint at, Qt::KeyboardModifiers keys) {
    QTest::mouseEvent(QTest::MouseMove, handle, Qt::NoButton, keys, viewport->mapTo(viewport->window(), at));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->GetAnnotation()->GetType());
    move(QPoint(600, 600), c.keys);
    move(window.WindowCentre(c.item), c.keys);
    EXPECT_EQ(c.item->GetTooltip() != nullptr, c.tooltip);
    move(QPoint(600, 600), {});
    EXPECT_EQ(c.item->GetTooltip(), nullptr);
  }
}

// Icon names, the tint, a note on a turned page, and review states through a saved file.
TEST(MarkupItems, StickyNotes) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  PdfDocument document(KaxOpenQPath(MarkupVariant()), QString(), nullptr);
  IPage* page = document.GetPage(1);
  QGraphicsScene scene;
  auto* pageItem = new MainDocViewPageItem(static_cast<PdfPage*>(page), nullptr);
  scene.addItem(pageItem);
  QGraphicsItem* layer = pageItem->GetLayerItem(MainDocViewPageItem::AnnotationLayer);

  // The library answers "Note" for a note without Name.
  const struct {
    int index;
    int type;
    const char* text;
    const char* file;
  } icons[] = {{kNoteCheck, 7, "Check Mark", "checkmark.png"},
               {kNoteFoo, 0, "Comment", "comment.png"},
               {0, 2, "Note", "textNote.png"}};
  for (const auto& c : icons) {
    SCOPED_TRACE(c.index);
    auto* model = AnnotationKitModel<StickyNoteAnnotation>(page, c.index);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetIconType(), c.type);
    EXPECT_EQ(Annotations::StickyNoteIconText(c.type), QString::fromLatin1(c.text));
    EXPECT_EQ(Annotations::StickyNoteIconImagePath(c.type),
              QStringLiteral("/Images/Annotations/StickyNote/icons/") + QString::fromLatin1(c.file));
    StickyNoteAnnotationViewItem item(model, pageItem, layer);
    EXPECT_EQ(item.GetIconType(), c.type);
  }
  EXPECT_EQ(Annotations::StickyNoteIconImagePath(16), Annotations::StickyNoteIconImagePath(0));

  // Red turns the picture's white pixels red and keeps its transparent ones transparent.
  {
    StickyNoteAnnotationViewItem item(AnnotationKitModel<StickyNoteAnnotation>(page, kNoteCheck), pageItem,
                                      layer);
    const QImage picture = QImage(GetResDirPath(false) + Annotations::StickyNoteIconImagePath(7))
                               .convertToFormat(QImage::Format_ARGB32);
    const QImage tinted = item.GetIconImage().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tinted.size(), picture.size());
    int white = 0, clear = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb p = picture.pixel(x, y);
        const QRgb t = tinted.pixel(x, y);
        if (qAlpha(p) == 0) {
          ++clear;
          EXPECT_EQ(qAlpha(t), 0);
        } else if (qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255) {
          ++white;
          EXPECT_EQ(t, qRgba(255, 0, 0, 255));
        }
      }
    EXPECT_GT(white, 0);
    EXPECT_GT(clear, 0);
    // Drawn, the icon covers its rectangle with red where the picture is white.
    QImage drawn(int(item.boundingRect().width()) + 20, int(item.boundingRect().height()) + 20,
                 QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.translate(10 - item.boundingRect().x(), 10 - item.boundingRect().y());
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_GT(MarkupCount(drawn, drawn.rect(), [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; }), 0);
  }

  // On a page turned by 90 degrees the icon stays upright; a further 90 turns it back about
  // its top-left corner.
  {
    pageItem->setRotation(90);
    StickyNoteAnnotationViewItem item(AnnotationKitModel<StickyNoteAnnotation>(page, kNoteCheck), pageItem,
                                      layer);
    auto angle = [&] {
      return QLineF(item.mapToScene(QPointF(0, 0)), item.mapToScene(QPointF(10, 0))).angle();
    };
    const QPointF corner = item.mapToItem(pageItem, item.GetBorderRect().topLeft());
    EXPECT_NEAR(angle(), 0, 1e-6);
    pageItem->setRotation(180);
    EXPECT_NEAR(std::fmod(angle() + 360, 360), 0, 1e-6);
    EXPECT_LT(QLineF(item.mapToItem(pageItem, item.GetBorderRect().topLeft()), corner).length(), 1e-6);
    pageItem->setRotation(0);
  }

  // Review states.
  EXPECT_EQ(AnnotationKitModel<StickyNoteAnnotation>(page, kNoteUnmarked)->GetState(), StateUnmarked);
  {
    KaxLogWatch log;
    EXPECT_EQ(AnnotationKitModel<StickyNoteAnnotation>(page, 0)->GetState(), StateNotSet);
    ASSERT_TRUE(log.Found());
    const std::string text = log.NewText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("Kax::StickyNoteAnnotation::GetState"), std::string::npos) << text;
  }
  auto* note = AnnotationKitModel<StickyNoteAnnotation>(page, kNoteCheck);
  StickyNoteAnnotationViewItem item(note, pageItem, layer);
  QSignalSpy changed(note, &Annotation::StateChanged);
  std::unique_ptr<StickyNoteAnnotation> reply(note->SetAnnotationState(StateAccepted));
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->parent(), page);
  EXPECT_EQ(reply->GetState(), StateAccepted);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<StickyNoteState>(), StateAccepted);
  EXPECT_EQ(note->GetAnnotationState(), StateAccepted);
  QStringList checked;
  for (QAction* action : item.GetStatusMenu()->actions())
    if (action->isChecked()) checked << action->text();
  EXPECT_EQ(checked, QStringList{QStringLiteral("Accepted")});

  ScratchFolder scratch;
  const std::string saved = scratch.Slash() + "saved.pdf";
  Error error;
  document.SaveTo(QString::fromStdString(saved), &error);
  const QJsonObject objects =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(RunCommand("qpdf --json=1 --json-key=objects " + ShellQuote(saved))))
          .object()
          .value(QStringLiteral("objects"))
          .toObject();
  ASSERT_FALSE(objects.isEmpty());
  // The note is the one named Check; its replies name it in IRT.
  QString noteRef;
  for (auto it = objects.begin(); it != objects.end(); ++it)
    if (it.value().toObject().value(QStringLiteral("/Name")).toString() == QStringLiteral("/Check"))
      noteRef = it.key();
  ASSERT_FALSE(noteRef.isEmpty());
  int replies = 0;
  for (const QJsonValue& value : objects) {
    const QJsonObject object = value.toObject();
    if (object.value(QStringLiteral("/IRT")).toString() != noteRef) continue;
    ++replies;
    EXPECT_EQ(object.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/Text"));
    EXPECT_EQ(object.value(QStringLiteral("/State")).toString(), QStringLiteral("Accepted"));
    EXPECT_EQ(object.value(QStringLiteral("/StateModel")).toString(), QStringLiteral("Review"));
  }
  EXPECT_EQ(replies, 1);
}

// Dragging a note moves its blue preview within the page; a release 0.99 units from the press
// reports nothing, 1.0 and more report the offset in page units; the note stays.
TEST(MarkupItems, DragANote) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MarkupWindow window;
  ASSERT_TRUE(window.Ready());
  std::unique_ptr<StickyNoteAnnotationViewItem> note(
      window.Make<StickyNoteAnnotationViewItem, StickyNoteAnnotation>(kNoteCheck));
  ASSERT_NE(note, nullptr);
  note->SetEditable(true);
  note->SetEditState(true);
  QSignalSpy moved(note.get(), &AnnotationViewItem::ItemMoved);
  AnnotationViewPrediciton* preview = note->GetPrediction();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->isVisible());
  const QRectF itemScene = note->sceneBoundingRect();
  const double unit = window.PixelsPerUnit();
  EXPECT_NEAR(unit, window.kit.View()->GetZoom() * window.Graphics()->logicalDpiX() / 72.0, 1e-6);

  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press = window.WindowCentre(note.get());
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(30, 20));
  EXPECT_TRUE(preview->isVisible());
  const QRectF previewScene = preview->mapRectToScene(preview->boundingRect());
  const QRectF borderScene = note->mapRectToScene(note->GetBorderRect());
  EXPECT_NEAR(previewScene.x() - borderScene.x(), 30, 1e-6);
  EXPECT_NEAR(previewScene.y() - borderScene.y(), 20, 1e-6);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(30, 20));
  EXPECT_FALSE(preview->isVisible());
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 30 / unit, 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 20 / unit, 1e-6);
  EXPECT_EQ(note->sceneBoundingRect(), itemScene);

  // Far past the page's left and top edges the preview stops on them.
  moved.clear();
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(-500, -1000));
  const QRectF page = window.page->mapRectToScene(window.page->boundingRect());
  const QRectF stopped = preview->mapRectToScene(preview->boundingRect());
  EXPECT_NEAR(stopped.left(), page.left(), 1e-6);
  EXPECT_NEAR(stopped.top(), page.top(), 1e-6);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(-500, -1000));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), (page.left() - borderScene.left()) / unit, 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), (page.top() - borderScene.top()) / unit, 1e-6);
  EXPECT_EQ(note->sceneBoundingRect(), itemScene);

  // Below and at the threshold, with the preview where it was.
  const QPointF centre = note->mapToScene(note->GetBorderRect().center());
  for (const auto& [distance, emitted] : {std::pair{0.99, 0}, std::pair{1.0, 1}}) {
    SCOPED_TRACE(distance);
    moved.clear();
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
      QGraphicsSceneMouseEvent event(type);
      const QPointF at = type == QEvent::GraphicsSceneMousePress ? centre : centre + QPointF(distance, 0);
      event.setScenePos(at);
      event.setPos(note->mapFromScene(at));
      event.setButton(Qt::LeftButton);
      window.Graphics()->scene()->sendEvent(note.get(), &event);
    }
    ASSERT_EQ(moved.count(), emitted);
    if (emitted) {
      EXPECT_LT(QLineF(moved[0][1].toPointF(), QPointF(0, 0)).length(), 1e-6);
    }
  }
}

// The options dialogs of the six items driven as a user would: the slider previews, Cancel
// restores and reports nothing, OK reports the preset when nothing changed and a picked
// colour as new; a note's dialog retints its icons and keeps their selected row.
TEST(MarkupItems, DialogExchanges) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MarkupWindow window;
  ASSERT_TRUE(window.Ready());
  struct Case {
    const char* name;
    std::function<MarkupAnnotationViewItem*()> make;
    const char* colorButton;
  };
  const Case cases[] = {
      {"highlight", [&] { return window.Make<HighlightAnnotationViewItem, HighlightAnnotation>(8); },
       "m_colorButton"},
      {"underline", [&] { return window.Make<UnderlineAnnotationViewItem, UnderlineAnnotation>(9); },
       "m_lineColorButton"},
      {"squiggly", [&] { return window.Make<SquigglyAnnotationViewItem, SquigglyAnnotation>(10); },
       "m_lineColorButton"},
      {"strike-out", [&] { return window.Make<StrikeOutAnnotationViewItem, StrikeOutAnnotation>(11); },
       "m_colorButton"},
      {"caret", [&] { return window.Make<CaretAnnotationViewItem, CaretAnnotation>(12); }, "m_colorButton"},
      {"note", [&] { return window.Make<StickyNoteAnnotationViewItem, StickyNoteAnnotation>(kNoteCheck); },
       "m_colorButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MarkupAnnotationViewItem> item(c.make());
    ASSERT_NE(item, nullptr);
    const QColor modelColor = item->GetMarkupAnnotation()->GetColor();
    const qreal modelOpacity = item->GetMarkupAnnotation()->GetOpacity();
    const QImage before = window.Grab();
    const QRect rect = window.WindowRect(item.get());
    const std::unique_ptr<QSignalSpy> spy = MarkupSpyProperties(item.get());
    ASSERT_NE(spy, nullptr);

    // Slider to 75, then Cancel.
    QImage previewed;
    qreal previewOpacity = 0;
    {
      AnswerModal answer(IsA<MarkupOptionsForm>, [&](QWidget* dialog) {
        dialog->findChild<QSlider*>(QStringLiteral("m_opacitySlider"))->setValue(75);
        previewOpacity = item->GetOpacity();
        previewed = window.Grab();
        ClickButton(dialog, QStringLiteral("Cancel"));
      });
      item->ShowPropertiesDialog();
      EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(previewOpacity, 0.75);
    EXPECT_NE(MarkupChanged(before, previewed), QRect());
    if (std::string(c.name) == "highlight") {
      // The highlight's own CA is 0.4; at 0.75 the yellow covers more of the page below.
      const QPoint p = rect.center();
      const QImage bare = [&] {
        item->setVisible(false);
        const QImage image = window.Grab();
        item->setVisible(true);
        return image;
      }();
      EXPECT_NEAR(qBlue(previewed.pixel(p)), 0.25 * qBlue(bare.pixel(p)), 3);
    }
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(item->GetOpacity(), modelOpacity);
    EXPECT_EQ(item->GetColor(), modelColor);
    EXPECT_EQ(MarkupChanged(before, window.Grab()), QRect());

    // OK without a change.
    {
      AnswerModal answer(IsA<MarkupOptionsForm>,
                         [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("OK")); });
      item->ShowPropertiesDialog();
    }
    ASSERT_EQ(spy->count(), 1);
    EXPECT_TRUE(spy->at(0).at(1) == spy->at(0).at(2));
    EXPECT_EQ(MarkupRecordColor(spy->at(0).at(1)), modelColor);

    // OK after picking blue in the palette.
    spy->clear();
    int rowBefore = -1, rowAfter = -2;
    QList<QImage> iconsBefore, iconsAfter;
    {
      AnswerModal palette(IsA<BasicColorPickDialog>,
                          [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("m_standardColor8")); });
      AnswerModal answer(IsA<MarkupOptionsForm>, [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("m_iconListWidget"));
        auto icons = [list] {
          QList<QImage> images;
          for (int i = 0; list && i < list->count(); ++i)
            images << list->item(i)->icon().pixmap(16).toImage();
          return images;
        };
        if (list) {
          rowBefore = list->currentRow();
          iconsBefore = icons();
        }
        ClickButton(dialog, QString::fromLatin1(c.colorButton));
        if (list) {
          rowAfter = list->currentRow();
          iconsAfter = icons();
        }
        ClickButton(dialog, QStringLiteral("OK"));
      });
      item->ShowPropertiesDialog();
      EXPECT_TRUE(palette.Answered());
    }
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(MarkupRecordColor(spy->at(0).at(1)), modelColor);
    EXPECT_EQ(MarkupRecordColor(spy->at(0).at(2)), QColor(Qt::blue));
    EXPECT_EQ(item->GetColor(), modelColor);
    if (std::string(c.name) == "note") {
      EXPECT_EQ(rowBefore, Annotations::StickyNoteIconCheck);
      EXPECT_EQ(rowAfter, rowBefore);
      ASSERT_EQ(iconsBefore.size(), Annotations::kStickyNoteIconCount);
      ASSERT_EQ(iconsAfter.size(), iconsBefore.size());
      for (int i = 0; i < iconsBefore.size(); ++i) EXPECT_NE(iconsBefore[i], iconsAfter[i]) << i;
    }
  }
}

// A caret's paragraph box changes nothing on screen and OK reports the new flag.
TEST(MarkupItems, CaretParagraphSymbol) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MarkupWindow window;
  ASSERT_TRUE(window.Ready());
  std::unique_ptr<CaretAnnotationViewItem> caret(window.Make<CaretAnnotationViewItem, CaretAnnotation>(12));
  ASSERT_NE(caret, nullptr);
  EXPECT_FALSE(caret->IsParagraphSymbol());
  const QImage before = window.Grab();
  QSignalSpy spy(caret.get(), &CaretAnnotationViewItem::InDialogPropertiesChanged);
  QImage toggled;
  AnswerModal answer(IsA<CaretAnnotationDialog>, [&](QWidget* dialog) {
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("m_paragraphSymbolCheckBox"));
    QTest::mouseClick(box, Qt::LeftButton);
    toggled = window.Grab();
    ClickButton(dialog, QStringLiteral("OK"));
  });
  caret->ShowPropertiesDialog();
  EXPECT_EQ(MarkupChanged(before, toggled), QRect());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy[0][1].value<InDialogCaretAnnotationProperties>().paragraphSymbol);
  EXPECT_TRUE(spy[0][2].value<InDialogCaretAnnotationProperties>().paragraphSymbol);
}

// The dialogs' fields: presets shown on the slider and in the field, an untouched slider
// reporting its preset, what each opacity field accepts, and the two unread boxes disabled.
TEST(MarkupDialogs, Fields) {
  std::unique_ptr<MarkupOptionsForm> dialogs[] = {
      std::make_unique<MarkupAnnotationOptionsDialog>(), std::make_unique<UnderlineOptionsDialog>(),
      std::make_unique<CaretAnnotationDialog>(), std::make_unique<StickyNoteAnnotationPropertyDialog>()};
  for (auto& dialog : dialogs) {
    SCOPED_TRACE(dialog->metaObject()->className());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("m_opacityLineEdit"));
    auto* slider = dialog->findChild<QSlider*>(QStringLiteral("m_opacitySlider"));
    ASSERT_TRUE(edit && slider);
    for (const auto& [opacity, value, text] : {std::tuple{0.5, 50, "50"}, std::tuple{0.333, 33, "33.3"}}) {
      dialog->SetOpacity(opacity);
      EXPECT_EQ(slider->value(), value);
      EXPECT_EQ(edit->text(), QString::fromLatin1(text));
      EXPECT_EQ(dialog->GetOpacity(), opacity);
    }
    dialog->SetOpacity(0.004);
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_EQ(dialog->GetOpacity(), 0.004);
    for (const char* box : {"m_lockedCheckBox", "m_makePropsDefCheckBox"})
      EXPECT_FALSE(dialog->findChild<QWidget*>(QString::fromLatin1(box))->isEnabled()) << box;

    const bool underline = qobject_cast<UnderlineOptionsDialog*>(dialog.get()) != nullptr;
    const bool markup = qobject_cast<MarkupAnnotationOptionsDialog*>(dialog.get()) != nullptr;
    EXPECT_EQ(slider->minimum(),
              underline || qobject_cast<StickyNoteAnnotationPropertyDialog*>(dialog.get()) ? 1 : 0);
    const QValidator* validator = edit->validator();
    if (underline) {
      EXPECT_EQ(validator, nullptr);
      for (const auto& [typed, expected] :
           {std::pair{"abc", 1}, std::pair{"250", 100}, std::pair{"30", 30}}) {
        edit->setText(QString::fromLatin1(typed));
        emit edit->editingFinished();
        EXPECT_EQ(slider->value(), expected) << typed;
      }
      EXPECT_EQ(dialog->GetOpacity(), 0.3);
      continue;
    }
    ASSERT_NE(validator, nullptr);
    for (const auto& [typed, accepted] :
         {std::pair{"5", true}, std::pair{"55", true}, std::pair{"100", true}, std::pair{"101", false},
          std::pair{"-1", false}, std::pair{"5a", false}}) {
      QString text = QString::fromLatin1(typed);
      int position = 0;
      EXPECT_EQ(validator->validate(text, position) == QValidator::Acceptable, accepted) << typed;
    }
    QString empty;
    int position = 0;
    EXPECT_EQ(validator->validate(empty, position) == QValidator::Acceptable, !markup);
  }
}

// The caret's inner rectangle from RD; an RD wider than Rect gives (0, 0, 0, 0), one log line
// and an item that draws nothing.
TEST(MarkupItems, CaretInnerRectangle) {
  KaxOpenStartLibraries();
  if (!MarkupToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  PdfDocument document(KaxOpenQPath(MarkupVariant()), QString(), nullptr);
  IPage* page = document.GetPage(1);
  auto* caret = AnnotationKitModel<CaretAnnotation>(page, kCaretOnOrigin);
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->GetBoundingRect(), QRectF(0, 0, 20, 10));
  EXPECT_EQ(caret->GetInnerRect(), QRectF(3, 2, 13, 7));
  EXPECT_TRUE(caret->IsParagraphSymbol());
  // Without RD the inner rectangle is the whole rectangle.
  auto* plain = AnnotationKitModel<CaretAnnotation>(page, 12);
  EXPECT_EQ(plain->GetInnerRect(), plain->GetBoundingRect());

  auto* wide = AnnotationKitModel<CaretAnnotation>(page, kCaretTooWide);
  ASSERT_NE(wide, nullptr);
  KaxLogWatch log;
  EXPECT_EQ(wide->GetInnerRect(), QRectF(0, 0, 0, 0));
  ASSERT_TRUE(log.Found());
  const std::string text = log.NewText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("Kax::CaretAnnotation::GetInnerRect"), std::string::npos) << text;

  QGraphicsScene scene;
  auto* pageItem = new MainDocViewPageItem(static_cast<PdfPage*>(page), nullptr);
  scene.addItem(pageItem);
  CaretAnnotationViewItem item(wide, pageItem, pageItem->GetLayerItem(MainDocViewPageItem::AnnotationLayer));
  EXPECT_TRUE(item.GetCaretOutline().isEmpty());
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(20, 20);
  item.paint(&painter, nullptr, nullptr);
  painter.end();
  EXPECT_EQ(MarkupCount(image, image.rect(), [](QRgb p) { return p != qRgb(255, 255, 255); }), 0);
}

}  // namespace Velmora::Kax::Testing::markupannotations_test
