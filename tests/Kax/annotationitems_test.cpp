// The annotation scene item base on a real page item (handles, outline, clicks, menu, status
// entries, mappings, tooltip), and the palette, dash-sample and icon-options widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationtooltipdisplay.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/attachedannotationsoptionsdialog.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/Annotations/dashlineimagegenerator.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/dal/annotation.h"
#include "pdf/error.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/testpaths.h"

namespace Velmora::Kax::Testing::annotationitems_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// A library annotation whose modification date cannot be read, as a detached one.
class ItemsDetachedAnnotation : public Mosk::DAL::Annotation {
 public:
  // Reuses the dictionary, page dictionary and core of the real annotation, so both stand for the
  // same square and the date read is the one method replaced here.
  explicit ItemsDetachedAnnotation(const Mosk::DAL::Annotation& real)
      : Mosk::DAL::Annotation(real.GetDictionary(), real.GetPageDictionary(), real.GetCore()) {}
  bool GetModificationDate(Mosk::DAL::DateFields&, Mosk::WString&) override {
    // A library error rather than a false return: the tooltip test needs ShowTooltip to catch it
    // and turn it into its log line.
    throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, "Fake::GetModificationDate", 3);
  }
};

// A model the tests can build directly on a library annotation and a page. The tooltip test uses
// it to put the throwing annotation under an item.
class ItemsModel : public Annotation {
 public:
  using Annotation::Annotation;
  void MoveBy(const QPointF&) override {}
};

// pdfmark-annotations.pdf with its page 1 on a page item at a zoom and a rotation, and the
// square's model.
struct ItemsStage {
  // Members are destroyed in reverse order, so the scene and the page item it owns go before the
  // document whose page they show. Keep the document declared first.
  PdfDocument document;
  QGraphicsScene scene;
  MainDocViewPageItem* pageItem;
  // Stays null when page 1 has no annotation named square-1, so a test has to assert it before
  // making an item of it.
  Annotation* square = nullptr;

  explicit ItemsStage(double zoom, double rotation = 0)
      : document(KaxOpenQPath(fs::path(Paths::TestData()) / "typed/pdfmark-annotations.pdf"), QString(), nullptr) {
    auto* page = static_cast<PdfPage*>(document.GetPage(1));
    pageItem = new MainDocViewPageItem(page, nullptr);
    scene.addItem(pageItem);
    pageItem->setScale(zoom);
    pageItem->setRotation(rotation);
    const auto models = page->GetAnnotations();
    for (Annotation* model : *models)
      if (model->GetAnnotationName() == QStringLiteral("square-1")) square = model;
  }
  // The tests send the new item scene events without adding it to the scene themselves; it gets
  // there through the annotation layer passed here.
  AnnotationViewItem* Item(Annotation* model) {
    return new AnnotationViewItem(model, pageItem, pageItem->GetLayerItem(MainDocViewPageItem::AnnotationLayer));
  }
};

// Calls paint directly, so the page item's zoom does not apply and one item unit is one pixel. The
// shift by 20 keeps what lies left of and above the origin inside the image: a bounding rectangle
// starting at -2.5 lands at 17.5. Only pure blue counts, not pixels blended with the white.
int ItemsBluePixels(AnnotationViewItem* item) {
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(20, 20);
  item->paint(&painter, nullptr, nullptr);
  painter.end();
  int blue = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(0, 0, 255)) ++blue;
  return blue;
}

// Delivers the event straight to the item, without a view and without a search for what lies under
// the pointer. The scene position and the item position are derived from the same point, so a
// handler may use either.
void ItemsSendMouse(QGraphicsScene& scene, QGraphicsItem* item, QEvent::Type type, QPointF scenePos,
                    Qt::MouseButton button) {
  QGraphicsSceneMouseEvent event(type);
  event.setScenePos(scenePos);
  event.setPos(item->mapFromScene(scenePos));
  event.setButton(button);
  scene.sendEvent(item, &event);
}

// Sends a context-menu event; true when a menu popped up (it is closed at once).
bool ItemsContextMenu(QGraphicsScene& scene, QGraphicsItem* item, bool* accepted) {
  // Set from the timer only. The timer can fire during sendEvent only if the menu runs an event
  // loop of its own, and closing the popup there is what lets sendEvent return.
  bool shown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = true;
      popup->close();
    }
  });
  // Repeats every 20 ms, so a tick that comes before the popup is up does no harm.
  closer.start(20);
  QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
  event.setScreenPos(QPoint(50, 50));
  // A new event starts out accepted. Ignoring it first means that an accepted event afterwards was
  // accepted by the handler.
  event.ignore();
  scene.sendEvent(item, &event);
  *accepted = event.isAccepted();
  return shown;
}

QStringList ItemsChecked(AnnotationViewItem* item) {
  QStringList checked;
  for (QAction* action : item->GetStatusMenu()->actions())
    if (action->isChecked()) checked << action->text();
  return checked;
}

}  // namespace

// At zoom 2 handles are 2.5 units; a 100 by 50 border gives the bounding rectangle grown by
// them and an outline grown by half; the blue outline is drawn in the edit state only.
TEST(AnnotationItems, HandlesOutlineAndClicks) {
  KaxOpenStartLibraries();
  ItemsStage stage(2);
  ASSERT_NE(stage.square, nullptr);
  AnnotationViewItem* item = stage.Item(stage.square);
  EXPECT_EQ(item->GetHandleSize(), 2.5);
  EXPECT_EQ(item->GetColor(), QColor(Qt::blue));
  // The item's origin is the annotation's top-left corner in page-item pixels.
  const QRectF pixels = stage.pageItem->MapRectFromPage(stage.square->GetBoundingRect());
  EXPECT_EQ(item->mapToItem(stage.pageItem, QPointF(0, 0)), pixels.topLeft());
  EXPECT_EQ(item->GetBorderRect(), QRectF(QPointF(0, 0), pixels.size()));
  // SetBorderRect takes page coordinates, so the wanted 100 by 50 rectangle is mapped back to the
  // page from the item's own corner. That leaves the origin in place, and the border reads back as
  // starting at (0, 0).
  const QRectF page100x50 = stage.pageItem->MapRectToPage(QRectF(pixels.topLeft(), QSizeF(100, 50)));
  item->SetBorderRect(page100x50);
  EXPECT_EQ(item->GetBorderRect(), QRectF(0, 0, 100, 50));
  // Handles of 2.5 on both sides: 100 + 2 × 2.5 = 105 and 50 + 2 × 2.5 = 55. The outline below
  // takes half a handle, 1.25, giving 102.5 by 52.5.
  EXPECT_EQ(item->boundingRect(), QRectF(-2.5, -2.5, 105, 55));
  EXPECT_EQ(item->GetSelectionOutline(), QRectF(-1.25, -1.25, 102.5, 52.5));
  // A rectangle of negative width maps to the normalised one.
  EXPECT_EQ(item->MapRectFromPdf(QRectF(page100x50.topRight(), QSizeF(-page100x50.width(), page100x50.height()))),
            QRectF(0, 0, 100, 50));
  // The handle size follows the zoom at once and stays 5 on screen: 2.5 × 2 before, 1.25 × 4 now.
  stage.pageItem->setScale(4);
  EXPECT_EQ(item->GetHandleSize(), 1.25);
  stage.pageItem->setScale(2);

  EXPECT_EQ(ItemsBluePixels(item), 0);
  QSignalSpy editState(item, &AnnotationViewItem::EditStateChanged);
  item->SetEditState(true);
  // Repeating the same value must not emit again, hence one signal for two calls.
  item->SetEditState(true);
  EXPECT_EQ(editState.count(), 1);
  // The outline is 2 × (102.5 + 52.5) = 310 units round, so a limit of 100 leaves room for pixels
  // that are not pure blue.
  EXPECT_GT(ItemsBluePixels(item), 100);
  item->SetEditState(false);
  EXPECT_EQ(ItemsBluePixels(item), 0);

  int clicks = 0;
  QObject::connect(item, &AnnotationViewItem::Clicked, [&clicks] { ++clicks; });
  const QPointF press = item->mapToScene(QPointF(10, 10));
  struct Release {
    double distance;
    Qt::MouseButton button;
    int clicks;
  };
  // Distances are in scene units and the limit is strict: a release 0.99 away is still a click,
  // one exactly 1.0 away is not. A right button release on the very same spot does not count
  // either.
  for (const Release& r : {Release{0.99, Qt::LeftButton, 1}, Release{1.0, Qt::LeftButton, 0},
                           Release{0, Qt::RightButton, 0}}) {
    SCOPED_TRACE(r.distance);
    clicks = 0;
    ItemsSendMouse(stage.scene, item, QEvent::GraphicsSceneMousePress, press, r.button);
    ItemsSendMouse(stage.scene, item, QEvent::GraphicsSceneMouseRelease, press + QPointF(r.distance, 0), r.button);
    EXPECT_EQ(clicks, r.clicks);
  }
}

// The menu opens in the edit state only, and the event never reaches the page; the status
// entries follow the model's state and SetState.
TEST(AnnotationItems, ContextMenuAndStatus) {
  KaxOpenStartLibraries();
  ItemsStage stage(2);
  ASSERT_NE(stage.square, nullptr);
  {
    // The library annotation is changed under the document's lock, and the block ends the lock
    // before the item is made. Setting the state before that shows that a new item takes its
    // checked entry from the model.
    LockableGuard guard(&stage.document);
    stage.square->GetLibraryAnnotation()->SetAnnotationState(StateCancelled);
  }
  AnnotationViewItem* item = stage.Item(stage.square);
  EXPECT_EQ(ItemsChecked(item), QStringList{QStringLiteral("Cancelled")});
  bool accepted = false;
  EXPECT_FALSE(ItemsContextMenu(stage.scene, item, &accepted));
  EXPECT_TRUE(accepted);
  item->SetEditState(true);
  EXPECT_TRUE(ItemsContextMenu(stage.scene, item, &accepted));
  EXPECT_TRUE(accepted);

  QSignalSpy states(item, &AnnotationViewItem::StateChanged);
  item->SetState(StateAccepted);
  ASSERT_EQ(states.count(), 2);  // the old entry going off, then the new one
  // The second argument of the signal carries the state.
  EXPECT_EQ(states[0][1].value<StickyNoteState>(), StateCancelled);
  EXPECT_EQ(states[1][1].value<StickyNoteState>(), StateAccepted);
  states.clear();
  // Neither the state already set nor StateMarked emits. The spy was cleared just before, so the
  // count covers these two calls alone.
  item->SetState(StateAccepted);
  item->SetState(StateMarked);
  EXPECT_EQ(states.count(), 0);
  item->SetState(StateNotSet);
  EXPECT_TRUE(ItemsChecked(item).isEmpty());
  QSignalSpy deleted(item, &AnnotationViewItem::DeleteRequested);
  // The entry is found by its text, so a missing Delete would show as a count of 0 below.
  for (QAction* action : item->GetContextMenu()->actions())
    if (action->text() == QStringLiteral("Delete")) action->trigger();
  EXPECT_EQ(deleted.count(), 1);
}

// Page space and item coordinates at zoom 1.5 and on a page turned by 90 degrees.
TEST(AnnotationItems, Mappings) {
  KaxOpenStartLibraries();
  for (double rotation : {0.0, 90.0}) {
    SCOPED_TRACE(rotation);
    ItemsStage stage(1.5, rotation);
    ASSERT_NE(stage.square, nullptr);
    AnnotationViewItem* item = stage.Item(stage.square);
    const QRectF rect = stage.square->GetBoundingRect();
    // The item's origin in page item coordinates. Item coordinates are the page item's mapping
    // less this point, which is how the expected values below are formed.
    const QPointF origin = stage.pageItem->MapPointFromPage(rect.topLeft());
    const double kx = stage.pageItem->GetScaleX(), ky = stage.pageItem->GetScaleY();
    // The corners of the square, and two points away from it, one with a negative coordinate: the
    // mappings must not clamp to the item.
    for (const QPointF& p : {rect.topLeft(), rect.bottomRight(), QPointF(0, 0), QPointF(300, -20)}) {
      const QPointF expected = stage.pageItem->MapPointFromPage(p) - origin;
      // Compared by distance because the mapping and the subtraction round differently; the next
      // line checks the way back.
      EXPECT_LT(QLineF(item->MapPointFromPdf(p), expected).length(), 1e-9);
      EXPECT_LT(QLineF(item->MapPointToPdf(expected), p).length(), 1e-9);
    }
    EXPECT_EQ(item->MapRectFromPdf(rect), QRectF(QPointF(0, 0), QSizeF(rect.width() * kx, rect.height() * ky)));
    const QVector<QPointF> polygon{rect.topLeft(), rect.bottomRight()};
    EXPECT_EQ(item->MapPolygonFromPdf(polygon), (QVector<QPointF>{item->MapPointFromPdf(polygon[0]),
                                                                   item->MapPointFromPdf(polygon[1])}));
    QPainterPath path;
    path.moveTo(10, 20);
    path.lineTo(30, 40);
    const QPainterPath scaled = item->MapPathFromPdf(path);
    // Unlike points, a path is mapped without taking off the item's origin: the end of its line
    // lands where the page item itself maps (30, 40). Element 0 is the moveTo, element 1 the end
    // of the line.
    EXPECT_EQ(QPointF(scaled.elementAt(1)), stage.pageItem->MapPointFromPage(QPointF(30, 40)));
    EXPECT_EQ(item->MapPathToPdf(scaled).elementAt(1).y, 40);
    EXPECT_EQ(item->GetPageRotation(), rotation);
  }
}

// The tooltip shows the modification date and the content under the item; a model whose date
// cannot be read gets none and one log line.
TEST(AnnotationItems, Tooltip) {
  KaxOpenStartLibraries();
  ItemsStage stage(2);
  ASSERT_NE(stage.square, nullptr);
  // Changing the content stamps the modification date, so the clock is fixed around that one call
  // and released right after it, before other code can see the fixed time.
  Mosk::DAL::AnnotationClock::SetTimeSourceForTesting([] { return std::time_t(1900000000); });
  stage.square->SetAnnotationContent(QStringLiteral("Tip text"));
  Mosk::DAL::AnnotationClock::SetTimeSourceForTesting({});
  AnnotationViewItem* item = stage.Item(stage.square);
  item->ShowTooltip(true);
  AnnotationTooltipDisplay* tip = item->GetTooltip();
  ASSERT_NE(tip, nullptr);
  // Both the expected text and the date shown are in local time, so the check does not depend on
  // the machine's time zone.
  EXPECT_EQ(tip->GetDateText(), QDateTime::fromSecsSinceEpoch(1900000000).toString("dd/MM/yyyy hh:mm:ss"));
  EXPECT_EQ(tip->GetText(), QStringLiteral("Tip text"));
  EXPECT_EQ(tip->parentItem(), item->parentItem());
  // The tooltip is a sibling of the item, so both sides are in the parent's coordinates. Mapping
  // (0, 0) adds the translation the tooltip's transform may hold to its position.
  EXPECT_EQ(tip->pos() + tip->transform().map(QPointF(0, 0)),
            item->mapToParent(item->GetBorderRect().bottomLeft()) + QPointF(10, 10));
  item->ShowTooltip(false);
  EXPECT_EQ(item->GetTooltip(), nullptr);

  auto detached = std::make_shared<ItemsDetachedAnnotation>(*stage.square->GetLibraryAnnotation());
  ItemsModel model(detached, stage.square->GetPage());
  AnnotationViewItem* lone = stage.Item(&model);
  // Created just before the call, so that the new text is what ShowTooltip wrote.
  KaxLogWatch log;
  lone->ShowTooltip(true);
  EXPECT_EQ(lone->GetTooltip(), nullptr);
  ASSERT_TRUE(log.Found());
  const std::string text = log.NewText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("Kax::AnnotationViewItem::ShowTooltip: [Mosk Error: "), std::string::npos) << text;
  // The model is a local declared after the stage and is destroyed before it. Left to the scene,
  // the item would outlive the model it points to.
  delete lone;
}

// Each palette button ends the dialog accepted with its colour; a cancelled colour dialog
// leaves the palette rejected with its colour.
TEST(AnnotationWidgets, Palette) {
  // fromRgb ignores the alpha bits of its argument and gives opaque colours, so 0xFF0000 is full
  // red. Only the first entry, with alpha 0, is transparent.
  const std::pair<const char*, QColor> buttons[] = {
      {"m_noColorButton", QColor(0, 0, 0, 0)},   {"m_standardColor1", QColor::fromRgb(QRgb(0xFF0000))},
      {"m_standardColor2", QColor::fromRgb(QRgb(0x000000))},    {"m_standardColor3", QColor::fromRgb(QRgb(0xFFFFFF))},
      {"m_standardColor4", QColor::fromRgb(QRgb(0x008080))},    {"m_standardColor5", QColor::fromRgb(QRgb(0xA0A0A4))},
      {"m_standardColor6", QColor::fromRgb(QRgb(0xC0C0C0))},    {"m_standardColor7", QColor::fromRgb(QRgb(0x00FF00))},
      {"m_standardColor8", QColor::fromRgb(QRgb(0x0000FF))},    {"m_standardColor9", QColor::fromRgb(QRgb(0x00FFFF))},
      {"m_standardColor10", QColor::fromRgb(QRgb(0xFF00FF))}};
  for (const auto& [name, color] : buttons) {
    SCOPED_TRACE(name);
    // A fresh dialog for each button, since the click ends it.
    BasicColorPickDialog palette;
    palette.show();
    auto* button = palette.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(palette.result(), QDialog::Accepted);
    EXPECT_EQ(palette.GetColor(), color);
    EXPECT_EQ(palette.GetColor().alpha(), name == std::string("m_noColorButton") ? 0 : 255);
  }
  BasicColorPickDialog palette;
  palette.SetColor(Qt::green);
  // Both answers are set up before exec, which blocks until the palette closes: one opens the
  // colour dialog from the palette, the other rejects it.
  AnswerModal cancel(IsA<QColorDialog>, [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
  AnswerModal choose(IsA<BasicColorPickDialog>, [](QWidget* d) { ClickButton(d, QStringLiteral("m_openColorPickButton")); });
  EXPECT_EQ(palette.exec(), QDialog::Rejected);
  // Without this, a palette rejected before the colour dialog ever opened would pass as well.
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(palette.GetColor(), QColor(Qt::green));
}

// The dash sample: the truncated size, the line on the middle row, (3, 2) as three dark and
// two light pixels, and patterns a pen cannot take drawn solid.
TEST(AnnotationWidgets, DashSample) {
  // Draws a pattern and returns row 9 as text, one character per pixel. On the way it checks that
  // 80.9 by 20.5 becomes 80 by 20 and that rows 8 and 10 stay light, so the line is one pixel
  // thick.
  auto row = [](const DashPattern& pattern) {
    const QImage image = DashLineImageGenerator::GeneratePixmap(pattern, QSizeF(80.9, 20.5)).toImage();
    EXPECT_EQ(image.size(), QSize(80, 20));
    QString dark;
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, 9)) < 128 ? QLatin1Char('#') : QLatin1Char('.');
    for (int y : {8, 10})
      for (int x = 0; x < image.width(); ++x) EXPECT_GE(qGray(image.pixel(x, y)), 128) << y;
    return dark;
  };
  EXPECT_EQ(row(DashPattern::Solid()), QString(80, QLatin1Char('#')));
  EXPECT_TRUE(row(DashPattern{{3, 2}, 0}).startsWith(QStringLiteral("###..###..###..")));
  // Each length here is valid on its own, so it is the number of entries that makes the pattern
  // refused. The others fail by a negative, a zero or a not-a-number length.
  QVector<qreal> many(256, 2.0);
  for (const DashPattern& refused :
       {DashPattern{{3, -2}, 0}, DashPattern{{0, 2}, 0}, DashPattern{{NAN, 2}, 0}, DashPattern{many, 0}})
    EXPECT_EQ(row(refused), QString(80, QLatin1Char('#')));
}

// The icon form: the opacity field sets the slider within 1..100, an untouched control reports
// its preset, and the two unread boxes are disabled.
TEST(AnnotationWidgets, IconOptionsForm) {
  AttachedAnnotationsOptionsDialog dialog;
  dialog.SetOpacity(0.333);
  dialog.SetColor(Qt::red);
  // The slider holds whole percents and shows 33, so a value read back from it would be 0.33. The
  // exact 0.333 shows that the preset is returned while the control is untouched.
  EXPECT_EQ(dialog.GetOpacity(), 0.333);
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("m_opacityLineEdit"));
  auto* slider = dialog.findChild<QSlider*>(QStringLiteral("m_opacitySlider"));
  ASSERT_TRUE(edit && slider);
  EXPECT_EQ(slider->value(), 33);
  QSignalSpy opacity(&dialog, &AttachedAnnotationsOptionsDialog::OpacityChanged);
  // Above the range gives 100, text that is no number gives 1, and 50 is taken as it is. Each case
  // differs from the value before it (33, 100, 1, 50), so the slider has to move every time.
  for (const auto& [typed, expected] : {std::pair{"250", 100}, std::pair{"abc", 1}, std::pair{"50", 50}}) {
    edit->setText(QString::fromLatin1(typed));
    // setText does not emit editingFinished, so the test emits it itself.
    emit edit->editingFinished();
    EXPECT_EQ(slider->value(), expected) << typed;
  }
  // Now the slider has moved, so the opacity comes from the last value typed, 50 of 100, and no
  // longer from the preset. The colour, not touched, is still the preset one.
  EXPECT_EQ(dialog.GetOpacity(), 0.5);
  EXPECT_EQ(opacity.last()[0].toDouble(), 0.5);
  EXPECT_EQ(dialog.GetColor(), QColor(Qt::red));
  for (const char* box : {"m_lockedCheckBox", "m_makePropsDefCheckBox"})
    EXPECT_FALSE(dialog.findChild<QWidget*>(QString::fromLatin1(box))->isEnabled()) << box;
}

}  // namespace Velmora::Kax::Testing::annotationitems_test
