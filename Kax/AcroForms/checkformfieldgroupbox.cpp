/*
 * Builds a group box around one centred hint and sizes the label from the text itself, so that a
 * translation gets the room it needs.
 */
#include "Kax/AcroForms/checkformfieldgroupbox.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace Velmora::Kax {

CheckFormFieldGroupBox::CheckFormFieldGroupBox(QWidget* parent) : QGroupBox(parent) {
  const QString text =
      tr("Check boxes should be used to create lists\nof items where zero or more items can be selected\nat "
         "once. "
         "To make a list of items where only one item\ncan be selected, use radio button field.");
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  const QFontMetrics metrics(font());
  const QStringList lines = text.split('\n');
  // The label must hold the widest line, not the whole text measured as one; 2 pixels are added to
  // it.
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  label->setMinimumWidth(widest + 2);
  // Five line heights for the four lines of the untranslated text.
  label->setMinimumHeight(5 * metrics.boundingRect(lines.first()).height());
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(label);
}

}  // namespace Velmora::Kax
