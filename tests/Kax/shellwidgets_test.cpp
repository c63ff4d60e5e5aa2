// The frame of the document views (its bars, the wheel and the keys, Ctrl with the wheel to
// zoom) and the main window's guided-step hint bubbles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/mainwindow.h"

namespace Velmora::Kax::Testing {

namespace {

// The view behind a scroll area: counts the key presses that reach it.
class ShellViewStandIn : public QWidget {
 public:
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

struct ShellScrollFixture {
  ShellScrollFixture() : area(new BasicScrollArea(&view)) {
    view.resize(300, 300);
    area->setGeometry(0, 0, 300, 300);
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
      area->ScrollBar(orientation)->setRange(0, 1000);
      area->ScrollBar(orientation)->setValue(500);
      area->ScrollBar(orientation)->setSingleStep(10);
      area->ScrollBar(orientation)->setPageStep(100);
    }
    view.show();
  }
  int Value(Qt::Orientation orientation) const { return area->ScrollBar(orientation)->value(); }
  // Sends a wheel turn; true when the receiver left it for the widgets behind it (Qt hands an
  // ignored wheel of the user's on to the parent).
  bool Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers, bool horizontal = false) {
    const QPoint angle = horizontal ? QPoint(delta, 0) : QPoint(0, delta);
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return !event.isAccepted();
  }
  ShellViewStandIn view;
  BasicScrollArea* area;
};

}  // namespace

TEST(KaxScrollAreaTest, CtrlWithTheWheelOnABarZooms) {
  ShellScrollFixture fixture;
  BasicScrollBar* bar = fixture.area->ScrollBar(Qt::Vertical);
  QSignalSpy zoomIn(ActionManager::Instance()->GetAction(BasicScrollBar::kZoomInAction), &QAction::triggered);
  QSignalSpy zoomOut(ActionManager::Instance()->GetAction(BasicScrollBar::kZoomOutAction),
                     &QAction::triggered);
  const struct {
    int delta;
    Qt::KeyboardModifiers modifiers;
    int zoomIns, zoomOuts, value;
  } cases[] = {
      {120, Qt::ControlModifier, 1, 0, 500},                      // away from the user: in
      {-120, Qt::ControlModifier, 1, 1, 500},                     // towards the user: out
      {120, Qt::ControlModifier | Qt::ShiftModifier, 1, 1, 490},  // Ctrl and Shift scroll
      {-120, Qt::ControlModifier | Qt::ShiftModifier, 1, 1, 500},
      {-120, Qt::NoModifier, 1, 1, 510},
      {0, Qt::NoModifier, 1, 1, 510},
  };
  for (const auto& c : cases) {
    fixture.Wheel(bar, c.delta, c.modifiers);
    EXPECT_EQ(zoomIn.count(), c.zoomIns) << c.delta;
    EXPECT_EQ(zoomOut.count(), c.zoomOuts) << c.delta;
    EXPECT_EQ(bar->value(), c.value) << c.delta;
  }
}

TEST(KaxScrollAreaTest, KeysAndWheelMoveTheBarsAndStillReachTheView) {
  ShellScrollFixture fixture;
  const struct {
    int key;
    bool horizontalShown;
    int vertical, horizontal;
  } cases[] = {
      {Qt::Key_Down, true, 510, 500},   {Qt::Key_Up, true, 500, 500},    {Qt::Key_PageDown, true, 600, 500},
      {Qt::Key_PageUp, true, 500, 500}, {Qt::Key_Right, true, 500, 510}, {Qt::Key_Left, true, 500, 500},
      {Qt::Key_Right, false, 500, 500}, {Qt::Key_Left, false, 500, 500},  // the bar is hidden
      {Qt::Key_Down, false, 510, 500},  {Qt::Key_A, true, 510, 500},
  };
  int keys = 0;
  for (const auto& c : cases) {
    fixture.area->SetScrollBarVisible(Qt::Horizontal, c.horizontalShown);
    QTest::keyClick(fixture.area, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(fixture.Value(Qt::Vertical), c.vertical) << c.key;
    EXPECT_EQ(fixture.Value(Qt::Horizontal), c.horizontal) << c.key;
    EXPECT_EQ(fixture.view.keys, ++keys) << c.key;
  }
  fixture.area->SetScrollBarVisible(Qt::Horizontal, true);
  EXPECT_TRUE(fixture.Wheel(fixture.area, -120, Qt::NoModifier));
  EXPECT_TRUE(fixture.Wheel(fixture.area, -120, Qt::NoModifier, true));
  EXPECT_EQ(fixture.Value(Qt::Vertical), 520);
  EXPECT_EQ(fixture.Value(Qt::Horizontal), 510);

  // With scrolling off nothing moves, and the view still gets every event.
  fixture.area->SetScrollingEnabled(false);
  for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Left})
    QTest::keyClick(fixture.area, static_cast<Qt::Key>(key));
  EXPECT_TRUE(fixture.Wheel(fixture.area, -120, Qt::NoModifier));
  EXPECT_EQ(fixture.Value(Qt::Vertical), 520);
  EXPECT_EQ(fixture.Value(Qt::Horizontal), 510);
  EXPECT_EQ(fixture.view.keys, keys + 5);
}

TEST(KaxScrollAreaTest, TellsOfResizesAndOwnsItsParts) {
  ShellScrollFixture fixture;
  QSignalSpy resized(fixture.area, &BasicScrollArea::Resized);
  fixture.area->resize(200, 150);
  EXPECT_EQ(resized.count(), 1);
  EXPECT_EQ(fixture.area->objectName(), QStringLiteral("BasicScrollArea"));
  EXPECT_EQ(fixture.area->ScrollBar(Qt::Vertical)->orientation(), Qt::Vertical);
  EXPECT_EQ(fixture.area->ScrollBar(Qt::Horizontal)->orientation(), Qt::Horizontal);
  fixture.area->TriggerScrollBarAction(Qt::Vertical, QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(fixture.Value(Qt::Vertical), 600);
}

class KaxBubbleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(nullptr);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    bubbles_ = window_->GetBubbleHintController();
    bubbles_->SetBubblesEnabled(true);
  }
  bool Visible(int index) const { return bubbles_->GetBubble(index)->isVisible(); }

  std::unique_ptr<MainWindow> window_;
  BubbleHintController* bubbles_ = nullptr;
};

TEST_F(KaxBubbleTest, OneBubbleAtATimeAndEachGoesAfterTwentySeconds) {
  EXPECT_TRUE(window_->GetBubblesEnabledFlag());
  EXPECT_FALSE(bubbles_->IsBubbleShown());
  bubbles_->ShowBubble(0);
  EXPECT_TRUE(Visible(0));
  EXPECT_EQ(bubbles_->GetBubble(0)->pos(), window_->GetBubbleHintPosition(0));
  bubbles_->ShowBubble(1);
  EXPECT_FALSE(Visible(0));
  EXPECT_TRUE(Visible(1));
  EXPECT_EQ(bubbles_->GetCurrentBubble(), 1);
  // Centred on its place as far as the window allows, its pointer on the place.
  const QPoint anchor = window_->GetBubbleHintPosition(1);
  const QRect shown = bubbles_->GetBubble(1)->geometry();
  EXPECT_EQ(shown.left(),
            std::clamp(anchor.x() - shown.width() / 2, 0, std::max(0, window_->width() - shown.width())));
  EXPECT_EQ(shown.top(), anchor.y());
  auto* hint = qobject_cast<BubbleHintDialog*>(bubbles_->GetBubble(1));
  ASSERT_NE(hint, nullptr);
  // The pointer stays clear of the rounded corners.
  EXPECT_LE(std::abs(shown.left() + hint->GetPointerX() - anchor.x()), hint->GetPointerHeight() + 4);

  ASSERT_TRUE(bubbles_->GetTimer()->isActive());
  EXPECT_EQ(bubbles_->GetTimer()->interval(), 20000);
  // The timer's end hides the bubble: run it out at once.
  const_cast<QTimer*>(bubbles_->GetTimer())->start(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bubbles_->IsBubbleShown(); }, 5000));
  EXPECT_FALSE(Visible(1));
  EXPECT_FALSE(bubbles_->GetTimer()->isActive());
}

TEST_F(KaxBubbleTest, TheLastStepEndsTheBubblesUntilTheyAreEnabledAgain) {
  // The last step's bubble comes with the first preview panel.
  window_->ShowPreviewPanel(true);
  bubbles_->ShowBubble(2);
  EXPECT_TRUE(Visible(2));
  bubbles_->HideBubble();
  EXPECT_FALSE(bubbles_->GetBubblesEnabled());
  // The window's flag stays as it was.
  EXPECT_TRUE(window_->GetBubblesEnabledFlag());
  bubbles_->ShowBubble(0);
  EXPECT_FALSE(bubbles_->IsBubbleShown());
  EXPECT_FALSE(Visible(0));
  bubbles_->SetBubblesEnabled(true);
  bubbles_->ShowBubble(0);
  EXPECT_TRUE(Visible(0));
  // Hiding another step's bubble leaves them enabled.
  bubbles_->HideBubble();
  EXPECT_TRUE(bubbles_->GetBubblesEnabled());
}

}  // namespace Velmora::Kax::Testing
