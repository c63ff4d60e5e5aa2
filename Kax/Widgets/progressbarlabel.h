#pragma once
// The percentage label beside the progress bar of the progress panels.
#include <QLabel>

namespace Velmora::Kax {

// Shows a value of its range as a whole percentage ("25%").
class ProgressBarLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ProgressBarLabel(QWidget* parent = nullptr);

 public slots:
  // Nothing for an empty range; else (value - minimum) * 100 / (maximum - minimum) in 64 bits.
  void SetValue(int value);
  void SetRange(int minimum, int maximum);
  // Shows the value itself followed by "%".
  void SetInitialValue(int value);

 private:
  int maximum_ = 0;
  int minimum_ = 0;
  int initialValue_ = 0;
};

}  // namespace Velmora::Kax
