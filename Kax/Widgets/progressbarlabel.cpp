/*
 * Turns progress values into percentage text on a label, using the range set beforehand.
 */
#include "Kax/Widgets/progressbarlabel.h"

namespace Velmora::Kax {

ProgressBarLabel::ProgressBarLabel(QWidget* parent) : QLabel(QStringLiteral("0%"), parent) {
  setAlignment(Qt::AlignTop);
  setStyleSheet(QStringLiteral("QLabel {color: white}"));
}

void ProgressBarLabel::SetValue(int value) {
  if (maximum_ == minimum_) return;
  // With a range of 50 to 250, 100 gives 50 * 100 / 200, "25%". Fractions are cut off, and a value
  // outside the range is not clamped.
  const qint64 percent =
      (static_cast<qint64>(value) - minimum_) * 100 / (static_cast<qint64>(maximum_) - minimum_);
  setText(QString::number(percent) + QLatin1Char('%'));
}

void ProgressBarLabel::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void ProgressBarLabel::SetInitialValue(int value) {
  initialValue_ = value;
  setText(QString::number(value) + QLatin1Char('%'));
}

}  // namespace Velmora::Kax
