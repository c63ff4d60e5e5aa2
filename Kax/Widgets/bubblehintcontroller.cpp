#include "Kax/Widgets/bubblehintcontroller.h"

#include <algorithm>

#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/Widgets/mainwindow.h"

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
  else if (index == 1 || index == 2) {
    // Centred on its place, but never past the window's edges: the pointer then moves within
    // the bubble so that it still points at the place.
    int left = anchor.x() - width / 2;
    if (QWidget* area = bubble->parentWidget()) left = std::max(0, std::min(left, area->width() - width));
    bubble->setGeometry(left, anchor.y(), width, height);
    if (auto* hint = qobject_cast<BubbleHintDialog*>(bubble)) {
      const int margin = hint->GetPointerHeight() + 4;
      hint->SetPointerX(
          std::clamp(anchor.x() - left, std::min(margin, width / 2), std::max(width - margin, width / 2)));
    }
  }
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
