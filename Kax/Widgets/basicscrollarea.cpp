/*
 * Puts a viewport and two scroll bars in a grid and turns wheel and key input into steps of the
 * bars. The area passes a wheel event to one bar, whose own handler scrolls or, with Ctrl,
 * triggers a zoom action; the keys it handles go straight to the bars' slider actions. A bar
 * accepts the wheel, whereas the area ends by ignoring wheel and key events, so its parent
 * receives them too.
 */
#include "Kax/Widgets/basicscrollarea.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include "Kax/Widgets/actionmanager.h"

namespace Velmora::Kax {

namespace {

// The wheel turn that counts: the vertical one, or the horizontal one of a sideways wheel.
int ScrollWheelDelta(const QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  return delta.y() != 0 ? delta.y() : delta.x();
}

// Must pick the same axis as ScrollWheelDelta: a turn of (120, 0) is horizontal, but (120, 15)
// counts as vertical with delta 15.
bool ScrollWheelIsHorizontal(const QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  return delta.y() == 0 && delta.x() != 0;
}

}  // namespace

BasicScrollBar::BasicScrollBar(Qt::Orientation orientation, BasicScrollArea* parent)
    : QScrollBar(orientation, parent) {}

bool BasicScrollBar::event(QEvent* event) {
  // QWidget::event drops the wheel for a disabled widget. The direct call keeps Ctrl zoom working
  // over a disabled bar, so wheelEvent has to test isEnabled itself.
  if (event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QScrollBar::event(event);
}

void BasicScrollBar::wheelEvent(QWheelEvent* event) {
  const int delta = ScrollWheelDelta(event);
  if (event->modifiers() == Qt::ControlModifier) {
    ActionManager::Instance()->GetAction(delta < 1 ? kZoomOutAction : kZoomInAction)->trigger();
  } else if (isEnabled()) {
    // One step per event whatever the size of the turn: 120 and 15 both move back by one single
    // step.
    if (delta > 0)
      triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (delta < 0)
      triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  // Left unaccepted, the wheel would climb to the parent area, which sends it to a bar again.
  event->accept();
}

BasicScrollArea::BasicScrollArea(QWidget* parent)
    : QWidget(parent),
      layout_(new QGridLayout(this)),
      viewport_(new QWidget(this)),
      verticalBar_(new BasicScrollBar(Qt::Vertical, this)),
      horizontalBar_(new BasicScrollBar(Qt::Horizontal, this)) {
  setObjectName(QStringLiteral("BasicScrollArea"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setHorizontalSpacing(0);
  layout_->setVerticalSpacing(0);
  layout_->addWidget(viewport_, 0, 0);
  layout_->addWidget(verticalBar_, 0, 1);
  layout_->addWidget(horizontalBar_, 1, 0);
  verticalBar_->setMinimum(0);
  horizontalBar_->setMinimum(0);
}

BasicScrollBar* BasicScrollArea::ScrollBar(Qt::Orientation orientation) const {
  return orientation == Qt::Vertical ? verticalBar_ : horizontalBar_;
}

void BasicScrollArea::SetScrollBarVisible(Qt::Orientation orientation, bool visible) {
  ScrollBar(orientation)->setVisible(visible);
}

void BasicScrollArea::TriggerScrollBarAction(Qt::Orientation orientation,
                                             QAbstractSlider::SliderAction action) {
  ScrollBar(orientation)->triggerAction(action);
}

void BasicScrollArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Cell (1, 1) holds no widget; this fills the corner between the two bars.
  painter.fillRect(layout_->cellRect(1, 1), QColor(240, 240, 240));
}

void BasicScrollArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

void BasicScrollArea::wheelEvent(QWheelEvent* event) {
  // The bar accepts this same event, so the ignore below has to come after the send.
  if (scrollingEnabled_)
    QCoreApplication::sendEvent(ScrollWheelIsHorizontal(event) ? horizontalBar_ : verticalBar_, event);
  // The view behind the area also gets the wheel.
  event->ignore();
}

void BasicScrollArea::keyPressEvent(QKeyEvent* event) {
  if (scrollingEnabled_) {
    // Up, Down and the page keys step the vertical bar even while it is hidden; Left and Right
    // need a visible horizontal bar.
    switch (event->key()) {
      case Qt::Key_Left:
        if (horizontalBar_->isVisible()) horizontalBar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
      case Qt::Key_Right:
        if (horizontalBar_->isVisible()) horizontalBar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
      case Qt::Key_Up:
        verticalBar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
      case Qt::Key_Down:
        verticalBar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
      case Qt::Key_PageUp:
        verticalBar_->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
      case Qt::Key_PageDown:
        verticalBar_->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
      default:
        break;
    }
  }
  // The key also reaches the view.
  event->ignore();
}

}  // namespace Velmora::Kax
