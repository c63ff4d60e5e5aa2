#include "Kax/Widgets/bubblehintcontroller.h"

#include "Kax/mainwindow.h"

namespace Velmora::Kax {

BubbleHintController::BubbleHintController(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, &BubbleHintController::HideBubble);
}

void BubbleHintController::AddBubble(QWidget* bubble) { bubbles_.append(bubble); }

void BubbleHintController::SetBubblesEnabled(bool enabled) {
  enabled_ = enabled;
  if (auto* window = qobject_cast<MainWindow*>(parent())) window->SetBubblesEnabledFlag(enabled);
}

void BubbleHintController::ShowBubble(int index) {
  if (!enabled_ || index < 0 || index >= bubbles_.size()) return;
  if (IsBubbleShown() && bubbles_.value(current_) && bubbles_[current_]->isVisible())
    bubbles_[current_]->hide();
  QWidget* bubble = bubbles_[index];
  if (!bubble) return;
  const int width = bubble->width();
  const int height = bubble->height();
  auto* window = qobject_cast<MainWindow*>(parent());
  const QPoint anchor = window ? window->GetBubbleHintPosition(index) : QPoint();
  if (index == 0)
    bubble->setGeometry(anchor.x(), anchor.y(), width, height);
  else if (index == 1 || index == 2)
    bubble->setGeometry(anchor.x() - width / 2, anchor.y(), width, height);
  bubble->show();
  bubble->raise();
  current_ = index;
  timer_->start(kShowMilliseconds);
}

void BubbleHintController::HideBubble() {
  if (IsBubbleShown()) {
    // The last step's bubble ends the guided steps; the window's flag and the setting stay.
    if (current_ == 2) enabled_ = false;
    if (QWidget* bubble = bubbles_.value(current_)) bubble->hide();
    current_ = kNoBubble;
  }
  if (timer_->isActive()) timer_->stop();
}

}  // namespace Velmora::Kax
