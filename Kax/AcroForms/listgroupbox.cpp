/*
 * Puts a centred hint of two lines into a group box, with the label's minimum size taken from the
 * font: two pixels more than the wider line across, and twice the first line's height down.
 */
#include "Kax/AcroForms/listgroupbox.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace Velmora::Kax {

ListGroupBox::ListGroupBox(QWidget* parent) : QGroupBox(parent) {
  const QString first = tr("Select an item in the list to make it default\n");
  const QString second = tr("choice.");
  auto* label = new QLabel(first + second);
  label->setAlignment(Qt::AlignCenter);
  const QFontMetrics metrics(font());
  const QRect firstBox = metrics.boundingRect(first);
  const QRect secondBox = metrics.boundingRect(second);
  label->setMinimumWidth(
      std::max(firstBox.right() - firstBox.left() + 1, secondBox.right() - secondBox.left() + 1) + 2);
  label->setMinimumHeight(2 * (firstBox.bottom() - firstBox.top()) + 2);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(label);
}

}  // namespace Velmora::Kax
