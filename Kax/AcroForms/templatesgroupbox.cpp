/*
 * Fills a group box with a right-aligned label and a combo box of four template names, sized to
 * the longest name.
 */
#include "Kax/AcroForms/templatesgroupbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace Velmora::Kax {

TemplatesGroupBox::TemplatesGroupBox(QWidget* parent)
    : QGroupBox(tr("Templates"), parent),
      label_(new QLabel(tr("Graphic Templates:"))),
      templates_(new QComboBox) {
  const QStringList names{tr("Light Gray"), tr("Gray"), tr("Dark Gray"), tr("Custom")};
  templates_->addItems(names);
  qsizetype longest = 0;
  for (const QString& name : names) longest = std::max(longest, name.size());
  // The length is measured after translation. With the English names it is 10, from "Light Gray",
  // so the box keeps its width whichever entry is chosen.
  templates_->setMinimumContentsLength(int(longest));
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(8);
  row->addWidget(label_);
  row->addWidget(templates_);
  row->addStretch();
}

}  // namespace Velmora::Kax
