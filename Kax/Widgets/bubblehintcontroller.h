#pragma once
// Shows the main window's three guided-step hint bubbles one at a time: a bubble goes on user
// activity (the main controller's event filter), when another is shown, or 20 seconds after it
// was shown. Hiding the last step's bubble ends the guided steps until they are enabled again.
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace Velmora::Kax {

class BubbleHintController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kNoBubble = 3;
  static constexpr int kShowMilliseconds = 20000;

  explicit BubbleHintController(QObject* parent = nullptr);

  void AddBubble(QWidget* bubble);
  void ShowBubble(int index);
  bool IsBubbleShown() const { return current_ != kNoBubble; }
  int GetCurrentBubble() const { return current_; }
  // Also sets the main window's flag, which the main controller's event filter reads.
  void SetBubblesEnabled(bool enabled);
  bool GetBubblesEnabled() const { return enabled_; }
  const QTimer* GetTimer() const { return timer_; }
  QWidget* GetBubble(int index) const { return bubbles_.value(index); }

 public slots:
  void HideBubble();

 private:
  bool enabled_ = false;
  QTimer* timer_;
  QList<QWidget*> bubbles_;
  int current_ = kNoBubble;
};

}  // namespace Velmora::Kax
