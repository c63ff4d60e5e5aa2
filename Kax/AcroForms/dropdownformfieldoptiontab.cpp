/*
 * Loads a drop-down field's options into the controls of the shared item list tab and later
 * reports only what differs. SetValues keeps a copy of each value as it came in, and
 * GetChangedProperties compares the controls with those copies. SetValues therefore has to run
 * first; otherwise the comparison is with false and empty lists.
 */
#include "Kax/AcroForms/dropdownformfieldoptiontab.h"

#include <QCheckBox>
#include <QPushButton>

#include "Kax/AcroForms/addedlineedit.h"
#include "Kax/AcroForms/exportedlineedit.h"
#include "Kax/AcroForms/propertylistwidget.h"

namespace Velmora::Kax {

DropDownFormFieldOptionTab::DropDownFormFieldOptionTab(QWidget* parent)
    : ItemListOptionTab(new QCheckBox(tr("Allow user to enter custom text")), parent) {}

void DropDownFormFieldOptionTab::SetValues(bool customText, bool sorted, const QString& selection,
                                           const QStringList& exportedValues, const QStringList& items) {
  initialCustomText_ = customText;
  initialSorted_ = sorted;
  initialSelection_ = selection;
  initialItems_ = items;
  initialExports_ = exportedValues;
  // The rows must exist before SelectByExportValues can look for the selection among them.
  FillRows(items, exportedValues);
  sort_->setChecked(sorted);
  second_->setChecked(customText);
  if (selection.isEmpty()) {
    // With no default choice no row is picked and the edits are not filled, so the buttons start
    // disabled.
    for (QPushButton* button : {add_, delete_, up_, down_}) button->setEnabled(false);
    return;
  }
  const int selected = SelectByExportValues({selection});
  // A negative result means no row has that export value; the edits then stay unfilled.
  if (selected < 0) return;
  itemEdit_->setText(list_->item(selected)->text());
  // NoUpdate makes the row current without touching the selection just made.
  list_->setCurrentRow(selected, QItemSelectionModel::NoUpdate);
  exportedEdit_->setText(selection);
}

void DropDownFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  if (second_->isChecked() != initialCustomText_)
    properties.insert("EditComboBox", second_->isChecked());
  if (sort_->isChecked() != initialSorted_) properties.insert("SortComboBox", sort_->isChecked());
  const QStringList selected = SelectedExportValues();
  // An empty selection writes nothing, and the check also guards first(), which needs at least one
  // element. If several rows are selected, the first counts.
  if (!selected.isEmpty() && selected.first() != initialSelection_)
    properties.insert("ComboBoxSelection", selected.first());
  if (RowsDiffer(initialItems_, initialExports_)) {
    properties.insert("ComboBoxItems", GetItems());
    properties.insert("ComboBoxExportedValues", GetExportedValues());
  }
}

}  // namespace Velmora::Kax
