#pragma once
// A hint bubble of the main window's guided steps: a rounded box with a pointer on its top
// edge and the step's hint text. The bubble controller places, shows and hides it.
#include <QWidget>

namespace Velmora::Kax {

class BubbleHintDialog : public QWidget {
  Q_OBJECT

 public:
  BubbleHintDialog(int radius, int pointerWidth, int pointerHeight, int step, QWidget* parent = nullptr);

  int GetStep() const { return step_; }
  QString GetText() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int radius_;
  int pointerWidth_;
  int pointerHeight_;
  int step_;
  QString text_;
};

}  // namespace Velmora::Kax
