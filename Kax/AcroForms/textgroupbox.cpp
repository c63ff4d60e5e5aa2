/*
 * Lays out the font size and text colour controls in one row and hands them out through getters;
 * it keeps no values of its own and does not check a typed size.
 */
#include "Kax/AcroForms/textgroupbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "Kax/AcroForms/colorbutton.h"

namespace Velmora::Kax {

TextGroupBox::TextGroupBox(QWidget* parent)
    : QGroupBox(tr("Text"), parent),
      label_(new QLabel(tr("Font Size:"))),
      size_(new QComboBox),
      color_(new ColorButton) {
  size_->setEditable(true);
  size_->addItems({tr("Auto"), "6", "8", "9", "10", "12", "14", "18"});
  // Measured on the translated word, so a longer translation widens the box.
  size_->setMinimumContentsLength(int(tr("Auto").size()));
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(this);
  row->addWidget(label_);
  row->addSpacing(8);
  row->addWidget(size_);
  row->addSpacing(15);
  row->addWidget(new QLabel(tr("Text Color:")));
  row->addWidget(color_);
  row->addStretch();
}

}  // namespace Velmora::Kax
