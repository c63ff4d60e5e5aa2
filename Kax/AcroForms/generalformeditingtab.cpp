/*
 * Shows a field's common properties in widgets and later reports which of them differ. SetValues
 * stores each value as a baseline and puts it into its widget; GetChangedProperties compares the
 * widgets with those baselines. SetValues therefore has to run first for each field. Reading the
 * changes does not move the baselines, so a second call reports the same differences again.
 */
#include "Kax/AcroForms/generalformeditingtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Kax/AcroForms/propertiesgroupbox.h"

namespace Velmora::Kax {

namespace {
// Entry of the visibility box that stands for a hidden field; every other index reads back as not
// hidden.
constexpr int kHiddenIndex = 1;
}

GeneralFormEditingTab::GeneralFormEditingTab(QWidget* parent)
    : QWidget(parent), name_(new QLineEdit), toolTip_(new QLineEdit), properties_(new PropertiesGroupBox) {
  name_->setMinimumWidth(200);
  toolTip_->setMinimumWidth(200);
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(10);
  const Qt::Alignment cell = Qt::AlignLeft | Qt::AlignVCenter;
  grid->addWidget(new QLabel(tr("Name")), 0, 0, cell);
  grid->addWidget(name_, 0, 1, cell);
  grid->addWidget(new QLabel(tr("Tooltip")), 1, 0, cell);
  grid->addWidget(toolTip_, 1, 1, cell);
  // The edits and the group box are created without a parent; this layout, installed on the tab,
  // makes the tab their owner.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(20);
  layout->addWidget(properties_);
}

void GeneralFormEditingTab::SetValues(bool readOnly, bool required, bool hidden, const QString& name,
                                      const QString& toolTip, const QString& orientation) {
  initialReadOnly_ = readOnly;
  initialRequired_ = required;
  initialHidden_ = hidden;
  initialName_ = name;
  initialToolTip_ = toolTip;
  initialOrientation_ = orientation;
  properties_->GetReadOnly()->setChecked(readOnly);
  properties_->GetRequired()->setChecked(required);
  name_->setText(name);
  toolTip_->setText(toolTip);
  properties_->GetVisibility()->setCurrentIndex(hidden ? kHiddenIndex : 0);
  QComboBox* orientations = properties_->GetOrientation();
  // A text without an exact match, case included, gives -1 and leaves the box on its previous
  // entry.
  const int found = orientations->findText(orientation, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) orientations->setCurrentIndex(found);
}

void GeneralFormEditingTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  const bool readOnly = properties_->GetReadOnly()->isChecked();
  if (readOnly != initialReadOnly_) properties.insert("ReadOnly", readOnly);
  const bool required = properties_->GetRequired()->isChecked();
  if (required != initialRequired_) properties.insert("Required", required);
  if (name_->text() != initialName_) properties.insert("Name", name_->text());
  if (toolTip_->text() != initialToolTip_) properties.insert("ToolTip", toolTip_->text());
  const bool hidden = properties_->GetVisibility()->currentIndex() == kHiddenIndex;
  // A field loaded as hidden and switched to index 0 gives false against true, so "Visibility" is
  // inserted as false.
  if (hidden != initialHidden_) properties.insert("Visibility", hidden);
}

}  // namespace Velmora::Kax
