/*
 * Shows a check box field's default state and export value and reports only what the user changed.
 * SetValues must come before GetChangedProperties, since it stores the state that the later
 * comparison starts from.
 */
#include "Kax/AcroForms/checkformfieldoptiontab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Kax/AcroForms/checkformfieldgroupbox.h"

namespace Velmora::Kax {

CheckFormFieldOptionTab::CheckFormFieldOptionTab(QWidget* parent)
    : QWidget(parent),
      exported_(new QLineEdit),
      checked_(new QCheckBox(tr("Check box is checked by default "))) {
  exported_->setMaximumWidth(70);
  // Nothing writes an edited export value to the field, so none is taken.
  exported_->setReadOnly(true);
  auto* form = new QFormLayout;
  form->addRow(tr("Export Value:"), exported_);
  // The empty label fills the first column, which puts the check box under the export value.
  form->addRow(new QLabel, checked_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(10);
  layout->addWidget(new CheckFormFieldGroupBox);
}

void CheckFormFieldOptionTab::SetValues(bool checked, const QString& exportedValue) {
  initialChecked_ = checked;
  exported_->setText(exportedValue);
  checked_->setChecked(checked);
}

void CheckFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  // A box toggled twice is back at its initial state, so nothing is inserted and no property is
  // written for it.
  if (checked_->isChecked() != initialChecked_) properties.insert("CheckBoxChecked", checked_->isChecked());
}

}  // namespace Velmora::Kax
