// Selecting and moving form fields on the page in the form-field editing sub-mode: the hover
// border's colours and label box, the drag frame's zones, cursors and resize, selection by
// clicks and rubber band, the group drag and the distribution data.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/predictiongroupitem.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldselection_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Field indexes of forms.pdf's page 1.
constexpr quint32 kText = 0, kList = 6, kCombo = 7, kButton = 8;

// The coordinates are cut down to whole pixels, and the mask drops the alpha byte so that the
// result compares with Rgb().
QRgb Pixel(const QImage& image, QPointF point) { return image.pixel(int(point.x()), int(point.y())) & 0xffffff; }
// Qt::transparent has black as its RGB part, so a fully transparent colour is mapped to white, the
// fill of the test image, instead of being compared as black.
QRgb Rgb(const QColor& colour) { return colour.alpha() == 0 ? 0xffffff : colour.rgb() & 0xffffff; }

}  // namespace

// ---- the hover border ----

TEST(FormFieldHoverBorder, StatesPaintTheirColours) {
  struct Row {
    const char* name;
    bool current, selected, hovered, required;
    QColor border, label, handle;  // transparent: the white underneath shows
  };
  // Where several states are set, the rows fix which one shows: current beats selected, selected
  // beats hovered for the border, and required beats hovered. The handles follow their own rule: a
  // field that is just hovered has a black border but blue handles, and one that is just selected
  // has none.
  const Row rows[] = {
      {"current", true, true, false, false, Qt::blue, Qt::blue, Qt::blue},
      {"selected", false, true, false, false, Qt::cyan, Qt::blue, Qt::transparent},
      {"selected hovered", false, true, true, false, Qt::cyan, Qt::blue, Qt::blue},
      {"hovered required", false, false, true, true, Qt::red, Qt::red, Qt::red},
      {"hovered", false, false, true, false, Qt::black, Qt::black, Qt::blue},
      {"required", false, false, false, true, Qt::red, Qt::red, Qt::transparent},
      // A transparent border leaves the black outline.
      {"none", false, false, false, false, Qt::black, Qt::black, Qt::transparent},
  };
  // Each row gets a new border item, so no state carries over from the row before.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EditHoverIndicatorBorder border(nullptr);
    border.SetBorderRect(QRectF(10, 10, 120, 40));
    border.SetLabel("o");
    border.SetCurrent(row.current);
    border.SetSelected(row.selected);
    border.SetHovered(row.hovered);
    border.SetRequired(row.required);
    QImage image(150, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      // The item is painted without a scene, so no transform applies and its coordinates are the
      // image's pixels. The border rectangle starts at (10, 10), which leaves room in the image
      // for the handles that stick out of it.
      border.paint(&painter, nullptr, nullptr);
    }
    // The label box depends on the size of the text, so the text is measured here in Arial at 8
    // points. If paint() used another font, the box computed below could differ from the painted
    // one and the label sample would hit the wrong pixel.
    QFont font("Arial");
    font.setPointSizeF(8);
    const QRect text = QFontMetrics(font).boundingRect("o");
    const QRectF label = EditHoverIndicatorBorder::LabelRect(border.rect(), QSizeF(text.size()));
    // The point (30, 10) lies on the top edge, to the right of the corner handle, which ends at x
    // = 13, and well before the middle of the edge at x = 70. It therefore shows the border's own
    // colour.
    EXPECT_EQ(Pixel(image, QPointF(30, 10)), Rgb(row.border));
    EXPECT_EQ(Pixel(image, label.topLeft()), Rgb(row.label));
    // The top-left handle square (7, 7, 6, 6) outside the outline.
    EXPECT_EQ(Pixel(image, QPointF(7, 7)), Rgb(row.handle));
  }
}

TEST(FormFieldHoverBorder, LabelBoxAndZValues) {
  // Narrower than the label: the whole width; larger both ways: centred; too low: full height.
  EXPECT_EQ(EditHoverIndicatorBorder::LabelRect(QRectF(0, 0, 10, 40), QSizeF(30, 12)), QRectF(0, 14, 10, 12));
  // Centred both ways: x = (100 - 30) / 2 = 35 and y = (40 - 12) / 2 = 14.
  EXPECT_EQ(EditHoverIndicatorBorder::LabelRect(QRectF(0, 0, 100, 40), QSizeF(30, 12)), QRectF(35, 14, 30, 12));
  // Each direction is decided on its own: the 12 high label is cut to the 8 of the border and
  // starts at y = 0, while x is still centred at 35.
  EXPECT_EQ(EditHoverIndicatorBorder::LabelRect(QRectF(0, 0, 100, 8), QSizeF(30, 12)), QRectF(35, 0, 30, 8));
  EXPECT_EQ(EditHoverIndicatorBorder::LabelRect(QRectF(0, 0, 10, 8), QSizeF(30, 12)), QRectF(0, 0, 10, 8));

  // Hovering lifts a border to 2 and leaving drops it to 0, but a current border stays at 1
  // through both. SetHovered(false) must therefore not reset the value without looking at the
  // current state.
  EditHoverIndicatorBorder hovered(nullptr), current(nullptr);
  hovered.SetHovered(true);
  EXPECT_EQ(hovered.zValue(), 2);
  hovered.SetHovered(false);
  EXPECT_EQ(hovered.zValue(), 0);
  current.SetCurrent(true);
  current.SetHovered(true);
  EXPECT_EQ(current.zValue(), 1);
  current.SetHovered(false);
  EXPECT_EQ(current.zValue(), 1);
}

// ---- frames on a shown page ----

class FormFieldSelection : public ::testing::Test {
 protected:
  // Shows the file, switches to the form-field sub-mode and fetches the objects of page 1. The
  // ASSERT macros return from this function alone and need it to be void. The raw pointers set
  // here belong to this window, so a test that calls Open again has to fetch its frames anew.
  void Open(const fs::path& file) {
    window_ = std::make_unique<ViewKitWindow>(file, QSize(900, 700));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    window_->Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeFormFields);
    item_ = window_->View()->GetPageItem(1);
    fields_ = item_->GetFormFieldsControler();
    main_ = window_->View()->GetMainFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
    ASSERT_EQ(fields_->GetInteractionSubMode(), 32);
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // A point of the page item in the viewport, and back.
  QPoint At(QPointF inItem) const { return Graphics()->mapFromScene(item_->mapToScene(inItem)); }
  // At() rounds to whole viewport pixels, so InItem(At(p)) is in general not exactly p. Tests that
  // need the precise pointer position map the rounded QPoint back with this instead of using the
  // point they started from.
  QPointF InItem(QPoint inViewport) const { return item_->mapFromScene(Graphics()->mapToScene(inViewport)); }
  // This is the frame's own rect(), which Centre() then hands to At() as a position on the page
  // item. The two agree as long as the frame's pos() is zero, which the group drag test checks
  // after a move.
  QRectF FrameRect(quint32 index) const { return fields_->GetFrame(index)->rect(); }
  QPoint Centre(quint32 index) const { return At(FrameRect(index).center()); }
  // The click goes to the viewport, so it takes the same way through view and scene as a real one,
  // and whatever lies on top at the field's centre receives it.
  void Click(quint32 index, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Viewport(), button, modifiers, Centre(index));
  }
  // Sends the hover move straight to the frame, so the exact point arrives without rounding to
  // viewport pixels. The position is given both in item and in scene coordinates, since a
  // hand-made event fills in neither.
  void Hover(FormFieldsPrediction* frame, QPointF point) {
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
    event.setPos(point);
    event.setScenePos(frame->mapToScene(point));
    Graphics()->scene()->sendEvent(frame, &event);
  }
  QList<quint32> Selected() const { return fields_->GetSelectedIndexes(); }
  // Gives -1 when no frame is current. The index is asked for only after that check, and -1 cannot
  // be mistaken for field 0.
  int Current() const { return fields_->GetCurrentFrame() ? int(fields_->GetCurrentIndex()) : -1; }

  // Members are destroyed in reverse order, so declaring the folder before the window closes the
  // window first, while the folder object still exists.
  ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  MainDocViewPageItem* item_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
  MainFormFieldsControler* main_ = nullptr;
};

// The zone is found in the frame's own coordinates and so is the same at both rotations. The
// cursor has to match what the user sees: a quarter turn swaps the two diagonals and the two split
// cursors, while the arrow inside stays.
TEST_F(FormFieldSelection, ZonesAndCursorsAtBothRotations) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "needs qpdf";
  const fs::path turned = folder_ / "turned.pdf";
  RunCommand("qpdf --rotate=+90 " + ShellQuote(KaxOpenFixture("forms.pdf")) + " " + ShellQuote(turned));
  struct Row {
    const char* name;
    double fx, fy;  // fractions of the frame's width and height
    int zone;
    Qt::CursorShape upright, turned;
  };
  // The zones count from the top-left corner down the left side, along the bottom, up the right
  // side and back along the top, with 8 for the inside. The fractions 0 and 1 put the pointer
  // exactly on the frame's edge, which still has to count as the handle.
  const Row rows[] = {
      {"top-left", 0, 0, 0, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor},
      {"middle-left", 0, 0.5, 1, Qt::SplitHCursor, Qt::SplitVCursor},
      {"bottom-left", 0, 1, 2, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
      {"bottom-middle", 0.5, 1, 3, Qt::SplitVCursor, Qt::SplitHCursor},
      {"bottom-right", 1, 1, 4, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor},
      {"middle-right", 1, 0.5, 5, Qt::SplitHCursor, Qt::SplitVCursor},
      {"top-right", 1, 0, 6, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor},
      {"top-middle", 0.5, 0, 7, Qt::SplitVCursor, Qt::SplitHCursor},
      {"inside", 0.3, 0.5, 8, Qt::ArrowCursor, Qt::ArrowCursor},
  };
  for (const bool rotated : {false, true}) {
    SCOPED_TRACE(rotated ? "rotated" : "upright");
    Open(rotated ? turned : KaxOpenFixture("forms.pdf"));
    // A rotation of 90 or 270 degrees leaves a remainder of 90, while 0 and 180 leave none. This
    // makes sure that the turned file really is shown sideways before the cursors are compared.
    ASSERT_EQ(fields_->GetPageRotation() % 180 != 0, rotated);
    FormFieldsPrediction* frame = fields_->GetFrame(kText);
    const QRectF r = frame->rect();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Hover(frame, QPointF(r.x() + r.width() * row.fx, r.y() + r.height() * row.fy));
      EXPECT_EQ(frame->GetZone(), row.zone);
      EXPECT_EQ(frame->cursor().shape(), rotated ? row.turned : row.upright);
    }
    // The window goes before the next one is opened, and the frame pointer of this round dies with
    // it.
    window_.reset();
  }
  // On a 10 x 10 frame x = 3 is the right edge of the top-left zone and the left edge of the
  // top-middle one: the first in hover order wins.
  Open(KaxOpenFixture("forms.pdf"));
  // A frame of its own with a round size makes the zone limits easy to reckon, and ZoneAt() can be
  // asked without any hover event. Being a local made after Open(), it is destroyed before the
  // window that owns fields_.
  FormFieldsPrediction frame(fields_, nullptr);
  frame.SetFrameRect(QRectF(0, 0, 10, 10));
  EXPECT_EQ(frame.ZoneAt(QPointF(3, 0)), FormFieldsPrediction::ZoneTopLeft);
  EXPECT_EQ(frame.ZoneAt(QPointF(3.5, 0)), FormFieldsPrediction::ZoneTopMiddle);
}

// Two presses on the bottom-right handle: one without a move, which must leave no trace but the
// selection, and one dragged across the opposite corner, which turns the rectangle inside out.
TEST_F(FormFieldSelection, ResizeByHandle) {
  Open(KaxOpenFixture("forms.pdf"));
  FormFieldsPrediction* frame = fields_->GetFrame(kText);
  const QRectF r = frame->rect();
  // The point lies 1.5 inside the corner so that rounding to a viewport pixel does not push it off
  // the frame.
  const QPoint handle = At(r.bottomRight() - QPointF(1.5, 1.5));

  // A press and release without a move: no request, the frame transparent again.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, handle);
  EXPECT_EQ(Selected(), QList<quint32>{kText});
  // While the button is down the frame is filled and the view's scrolling is off, so that the drag
  // does not also pan the page. The release has to restore both even if nothing was resized.
  EXPECT_NE(frame->brush().color().alpha(), 0);
  EXPECT_FALSE(window_->View()->IsScrollingEnabled());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, handle);
  EXPECT_TRUE(main_->GetResizeRequests().isEmpty());
  EXPECT_EQ(frame->brush().color().alpha(), 0);
  EXPECT_TRUE(window_->View()->IsScrollingEnabled());

  // Above and left of the top-left corner: normalised, its top-left the pointer.
  const QPoint target = At(r.topLeft() - QPointF(30, 12));
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, handle);
  QTest::mouseMove(Viewport(), target);
  // The expected corner comes from the rounded pixel, the position the frame really receives,
  // which is why the limits below can be as tight as 1e-6.
  const QPointF pointer = InItem(target);
  // The top-left corner stays fixed and the dragged corner passes it. With a frame from (100, 50)
  // to (200, 70) and the pointer at (70, 38), the result runs from (70, 38) to (100, 50): the old
  // left edge has become the right one and the old top the bottom.
  EXPECT_NEAR(frame->rect().left(), pointer.x(), 1e-6);
  EXPECT_NEAR(frame->rect().top(), pointer.y(), 1e-6);
  EXPECT_NEAR(frame->rect().right(), r.left(), 1e-6);
  EXPECT_NEAR(frame->rect().bottom(), r.top(), 1e-6);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, target);
  // The resize is a command now: the frame follows the field to its new rectangle.
  const QRectF resized = QRectF(pointer, r.topLeft()).normalized();
  // The frame has now been placed from the field's stored rectangle instead of from the pointer,
  // so the limit is wider than during the drag.
  EXPECT_NEAR(frame->rect().left(), resized.left(), 1e-3);
  EXPECT_NEAR(frame->rect().top(), resized.top(), 1e-3);
  EXPECT_NEAR(frame->rect().right(), resized.right(), 1e-3);
  EXPECT_NEAR(frame->rect().bottom(), resized.bottom(), 1e-3);
  // One request for two presses: the first press and release without a move added none.
  ASSERT_EQ(main_->GetResizeRequests().size(), 1);
  const auto request = main_->GetResizeRequests()[0];
  EXPECT_EQ(request.page, 1u);
  EXPECT_EQ(request.index, kText);
  // The request holds page coordinates, not item pixels, so the expected rectangle is mapped the
  // same way. Its page number counts from 1 and its field index from 0.
  const QRectF expected = item_->MapRectToPage(QRectF(pointer, r.topLeft()));
  EXPECT_NEAR(request.rect.x(), expected.x(), 1e-6);
  EXPECT_NEAR(request.rect.y(), expected.y(), 1e-6);
  EXPECT_NEAR(request.rect.width(), expected.width(), 1e-6);
  EXPECT_NEAR(request.rect.height(), expected.height(), 1e-6);
}

// The events go straight to the frame because the pointer has to be outside the page at an exact
// position. With no rounding to pixels, the clipped rectangle can be compared for equality.
TEST_F(FormFieldSelection, HandleDraggedPastThePageIsClipped) {
  Open(KaxOpenFixture("forms.pdf"));
  FormFieldsPrediction* frame = fields_->GetFrame(kText);
  const QRectF r = frame->rect();
  const QRectF page = item_->boundingRect();
  QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
  press.setButton(Qt::LeftButton);
  press.setPos(r.topLeft() + QPointF(1, 1));
  Graphics()->scene()->sendEvent(frame, &press);
  QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
  move.setButtons(Qt::LeftButton);
  move.setPos(QPointF(page.left() - 50, page.top() - 40));
  move.setScenePos(frame->mapToScene(move.pos()));
  Graphics()->scene()->sendEvent(frame, &move);
  // The pointer is 50 left of and 40 above the page's corner, yet the dragged corner stops at the
  // page's own. The opposite corner stays where it was, so clipping shortens the frame and does
  // not shift it.
  EXPECT_EQ(frame->rect(), QRectF(page.topLeft(), r.bottomRight()));
  // The release is given no position, so the request has to come from the rectangle that the move
  // left behind.
  QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
  release.setButton(Qt::LeftButton);
  Graphics()->scene()->sendEvent(frame, &release);
  ASSERT_EQ(main_->GetResizeRequests().size(), 1);
  // The clipped frame shares its left edge with the page, so the page's mapped x is the expected
  // value although the widths differ.
  EXPECT_NEAR(main_->GetResizeRequests()[0].rect.x(), item_->MapRectToPage(page).x(), 1e-6);
}

// Each step starts from the selection the step before it left, so steps cannot be reordered or
// dropped without changing the expected values after them.
TEST_F(FormFieldSelection, ClicksSelect) {
  Open(KaxOpenFixture("forms.pdf"));
  struct Step {
    const char* name;
    quint32 field;
    Qt::KeyboardModifiers modifiers;
    QList<quint32> selected;
    int current;
  };
  // The lists are in the order of selection and are compared with that order. Removing a field
  // that is not current leaves the current one alone: from text, list, combo, taking out the list
  // keeps the combo current. Removing the current field passes the role to the last one left, here
  // the text field.
  const Step steps[] = {
      {"click", kText, {}, {kText}, int(kText)},
      {"ctrl adds", kList, Qt::ControlModifier, {kText, kList}, int(kList)},
      {"ctrl adds another", kCombo, Qt::ControlModifier, {kText, kList, kCombo}, int(kCombo)},
      {"ctrl removes", kList, Qt::ControlModifier, {kText, kCombo}, int(kCombo)},
      {"ctrl removes the current", kCombo, Qt::ControlModifier, {kText}, int(kText)},
      {"ctrl+shift is a plain click", kButton, Qt::ControlModifier | Qt::ShiftModifier, {kButton}, int(kButton)},
      {"ctrl", kText, Qt::ControlModifier, {kButton, kText}, int(kText)},
      {"ctrl", kList, Qt::ControlModifier, {kButton, kText, kList}, int(kList)},
      {"a click on one of three keeps it alone", kText, {}, {kText}, int(kText)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Click(step.field, step.modifiers);
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_EQ(Current(), step.current);
    // All frames are checked, including the unselected ones, so a frame that kept its mark after
    // leaving the list is found.
    for (quint32 i = 0; i < quint32(fields_->GetItemCount()); ++i)
      EXPECT_EQ(fields_->GetFrame(i)->IsSelected(), step.selected.contains(i)) << i;
  }
  EXPECT_TRUE(main_->GetMoveRequests().isEmpty());

  // A handle press on an unselected field selects it alone and moves nothing.
  const QPoint corner = At(FrameRect(kCombo).topLeft() + QPointF(1, 1));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, corner);
  EXPECT_EQ(Selected(), QList<quint32>{kCombo});
  EXPECT_TRUE(main_->GetMoveRequests().isEmpty());

  // A right click on the current field asks for its menu and keeps the selection.
  Click(kText, Qt::ControlModifier);
  ASSERT_EQ(Current(), int(kText));
  // The answerer has to be in place before the events below open the menu.
  MenuAnswerer closer;
  QTest::mouseClick(Viewport(), Qt::RightButton, {}, Centre(kText));
  // QTest sends only the mouse events, and the context menu event that the platform would add is
  // sent by hand. The two together must lead to a single menu request.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, Centre(kText), Viewport()->mapToGlobal(Centre(kText)));
  QCoreApplication::sendEvent(Viewport(), &menu);
  EXPECT_EQ(main_->GetFieldContextMenuRequests().size(), 1);
  EXPECT_EQ(Selected(), (QList<quint32>{kCombo, kText}));
  EXPECT_EQ(Current(), int(kText));
}

TEST_F(FormFieldSelection, RubberBandAndPlacement) {
  Open(KaxOpenFixture("forms.pdf"));
  const QRectF text = FrameRect(kText);
  // Covering a corner of the field is enough.
  const QPoint start = At(text.topLeft() - QPointF(8, 8));
  // The band starts 8 above and left of the field, so the press does not hit its frame, and ends 6
  // by 4 inside it.
  const QPoint end = At(text.topLeft() + QPointF(6, 4));
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(Viewport(), end);
  EXPECT_TRUE(fields_->IsRubberBandShown());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, end);
  EXPECT_EQ(Selected(), QList<quint32>{kText});
  EXPECT_EQ(Current(), int(kText));
  EXPECT_FALSE(fields_->IsRubberBandShown());

  // Past the page the band is cut at its edge.
  const QRectF page = item_->boundingRect();
  // The controller is called directly here because the end point lies beyond the page. Beginning a
  // band already clears the selection made above, before anything is covered.
  fields_->BeginRectSelection();
  EXPECT_TRUE(Selected().isEmpty());
  fields_->UpdateSelectionRect(QPointF(40, 30), page.bottomRight() + QPointF(100, 60));
  EXPECT_EQ(fields_->GetRubberBand(), QRectF(QPointF(40, 30), page.bottomRight()));
  fields_->SelectItemsInRect(false);

  // With a placement pending, after an earlier drag, a click without a move asks for a field at
  // the press point.
  main_->StartAddingNewTextField();
  // The new field is appended, so the old count is its index.
  const int placed = fields_->GetItemCount();
  const QPoint click = At(QPointF(page.width() * 0.5, page.height() - 30));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, click);
  ASSERT_EQ(fields_->GetItemCount(), placed + 1);
  // The default height does not fit below the press point: the field moves up into the page.
  const QRectF added = fields_->GetItem(placed)->GetGeometry();
  // The left edge stays at the press point and only the height causes a shift: the press is 30
  // above the page's end, so the field's bottom is moved up to rest on that end.
  EXPECT_NEAR(added.left(), InItem(click).x(), 1e-6);
  EXPECT_NEAR(added.bottom(), page.bottom(), 1e-3);
}

// The two pages hold the same form, so index 0 exists on both and a selection is told apart only
// by its controller.
TEST_F(FormFieldSelection, SelectionLivesOnOnePage) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "needs qpdf";
  const fs::path two = folder_ / "two.pdf";
  const std::string forms = ShellQuote(KaxOpenFixture("forms.pdf"));
  RunCommand("qpdf " + forms + " --pages " + forms + " " + forms + " -- " + ShellQuote(two));
  Open(two);
  FormFieldsControler* second = window_->View()->GetPageItem(2)->GetFormFieldsControler();
  ASSERT_GT(second->GetItemCount(), 0);
  Click(kText);
  ASSERT_EQ(Selected(), QList<quint32>{kText});
  FormFieldsPrediction* frame = second->GetFrame(kText);
  // The press is handed to the controller itself, so page 2 need not be scrolled into view. It
  // makes that controller the active one, and the first page has to lose both its list and the
  // marks on its frames.
  second->HandleFramePress({Qt::RightButton, {}, false, false, frame, frame->GetOrigin(), frame->rect().center()});
  EXPECT_EQ(main_->GetActiveFormFieldsControler(), second);
  EXPECT_TRUE(Selected().isEmpty());
  EXPECT_FALSE(fields_->GetFrame(kText)->IsSelected());
  EXPECT_EQ(second->GetSelectedIndexes(), QList<quint32>{kText});
}

// Three fields are selected, one is dragged and the others follow. The drag must end in one
// request for the whole group and must leave the selection as it was.
TEST_F(FormFieldSelection, GroupDragAsksForOneMove) {
  Open(KaxOpenFixture("forms.pdf"));
  // Two item pixels per page unit, so that 10 units are whole viewport pixels.
  window_->View()->SetZoomDouble(2.0 / item_->GetScaleX());
  QTest::qWait(50);
  // Item pixels per page unit times the item's scale gives viewport pixels per page unit. With a
  // scale of 4, for example, the zoom is set to 0.5 and the product is 2.
  const double pixels = item_->GetScaleX() * item_->scale();
  ASSERT_NEAR(pixels, 2.0, 1e-9);
  Click(kText);
  Click(kList, Qt::ControlModifier);
  Click(kCombo, Qt::ControlModifier);
  const QRectF before[] = {FrameRect(kText), FrameRect(kList), FrameRect(kCombo)};

  const QPoint press = Centre(kCombo);
  // The press carries no Ctrl key but hits a field that is already selected, so the group has to
  // survive it. A plain click reduces the selection to one field, but here a move follows before
  // the release.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, press);
  EXPECT_FALSE(window_->View()->IsScrollingEnabled());
  EXPECT_TRUE(fields_->GetGroupItem()->isVisible());
  // Two moves, but one request: the steps on the way must not be reported or added up. The end is
  // 20 pixels from the press, which at 2 pixels per unit is 10 page units.
  QTest::mouseMove(Viewport(), press + QPoint(10, 0));
  QTest::mouseMove(Viewport(), press + QPoint(20, 0));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, press + QPoint(20, 0));
  EXPECT_TRUE(window_->View()->IsScrollingEnabled());
  EXPECT_FALSE(fields_->GetGroupItem()->isVisible());
  ASSERT_EQ(main_->GetMoveRequests().size(), 1);
  const auto move = main_->GetMoveRequests()[0];
  EXPECT_EQ(move.page, 1u);
  EXPECT_NEAR(move.dx, 10, 0.01);
  EXPECT_NEAR(move.dy, 0, 0.01);
  EXPECT_EQ(move.indexes, (QList<quint32>{kText, kList, kCombo}));
  const quint32 indexes[] = {kText, kList, kCombo};
  for (int i = 0; i < 3; ++i) {
    FormFieldsPrediction* frame = fields_->GetFrame(indexes[i]);
    // The move is a command now: each frame is where the move put its field.
    const QRectF moved = before[i].translated(move.dx * item_->GetScaleX(), -move.dy * item_->GetScaleY());
    EXPECT_NEAR(frame->rect().left(), moved.left(), 1e-3) << i;
    EXPECT_NEAR(frame->rect().top(), moved.top(), 1e-3) << i;
    EXPECT_NEAR(frame->rect().width(), moved.width(), 1e-3) << i;
    // The offset used during the drag has to be gone. If it stayed in pos() while rect() already
    // held the new place, the frame would show moved twice.
    EXPECT_LT(frame->pos().manhattanLength(), 1e-6) << i;
    EXPECT_EQ(frame->brush().color().alpha(), 0) << i;
  }
  EXPECT_EQ(Selected(), (QList<quint32>{kText, kList, kCombo}));
}

// Sorted by position the centres are 100, 130 and 400. The outer two stay, so the start is 100,
// the step is (400 - 100) / 2 = 150, and the combo field is the one to be moved, to 250.
TEST_F(FormFieldSelection, DistributionData) {
  Open(KaxOpenFixture("forms.pdf"));
  const double sx = item_->GetScaleX();
  const quint32 indexes[] = {kText, kList, kCombo};
  const double centres[] = {400, 100, 130};
  for (int i = 0; i < 3; ++i) {
    FormFieldsPrediction* frame = fields_->GetFrame(indexes[i]);
    // The centres are page units, so they are scaled to item pixels, and half the width of 10 is
    // taken off to get the left edge. Only the frames are moved, not the fields, so the
    // distribution is read from the frames.
    frame->SetFrameRect(QRectF(centres[i] * sx - 5, 20 + 30 * i, 10, 10));
    fields_->HandleFramePress({Qt::RightButton, Qt::ControlModifier, false, false, frame, frame->GetOrigin(),
                               frame->rect().center()});
  }
  ASSERT_EQ(Selected().size(), 3);
  double start = 0, step = 0;
  EXPECT_EQ(fields_->GetHorizontalDistribution(start, step), QList<quint32>{kCombo});
  EXPECT_NEAR(start, 100, 1e-9);
  EXPECT_NEAR(step, 150, 1e-9);

  Click(kList);
  // Two fields have none between them, so there is nothing to distribute and the list is empty.
  Click(kCombo, Qt::ControlModifier);
  EXPECT_TRUE(fields_->GetVerticalDistribution(start, step).isEmpty());
}

}  // namespace Velmora::Kax::Testing::formfieldselection_test
