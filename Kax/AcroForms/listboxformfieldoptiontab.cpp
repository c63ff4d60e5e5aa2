/*
 * Fills the options page from a field's values and reports which of them the user changed.
 * SetValues loads the widgets and then keeps the same values as a baseline; GetChangedProperties
 * compares the widgets with that baseline and inserts a key for what differs. The multiple
 * selection box also drives the list's selection mode. Until SetValues has run, the baseline is
 * false and empty.
 */
#include "Kax/AcroForms/listboxformfieldoptiontab.h"

#include <QCheckBox>
#include <QPushButton>

#include "Kax/AcroForms/exportedlineedit.h"
#include "Kax/AcroForms/propertylistwidget.h"

namespace Velmora::Kax {

ListBoxFormFieldOptionTab::ListBoxFormFieldOptionTab(QWidget* parent)
    : ItemListOptionTab(new QCheckBox(tr("Multiple selection")), parent) {
  connect(second_, &QCheckBox::stateChanged, this, &ListBoxFormFieldOptionTab::ChangeSelectionModel);
}

void ListBoxFormFieldOptionTab::ChangeSelectionModel(int state) {
  if (state == Qt::Checked)
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  else if (state == Qt::Unchecked)
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
}

void ListBoxFormFieldOptionTab::SetValues(bool multiSelection, bool sort, const QStringList& selection,
                                          const QStringList& exportedValues, const QStringList& items) {
  FillRows(items, exportedValues);
  sort_->setChecked(sort);
  second_->setChecked(multiSelection);
  // setChecked emits no signal when the box already has that state, so the mode is set here too.
  // It must be in place before SelectByExportValues, which may have several rows to select.
  list_->setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
  if (selection.isEmpty()) {
    for (QPushButton* button : {add_, delete_, down_, up_}) button->setEnabled(false);
  } else {
    exportedEdit_->setText(selection.first());
    SelectByExportValues(selection);
  }
  initialMultiSelection_ = multiSelection;
  initialSort_ = sort;
  initialSelection_ = selection;
  initialExports_ = exportedValues;
  initialItems_ = items;
}

void ListBoxFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  if (second_->isChecked() != initialMultiSelection_) properties.insert("Multiselection", second_->isChecked());
  if (sort_->isChecked() != initialSort_) properties.insert("SortListBox", sort_->isChecked());
  const QStringList selected = SelectedExportValues();
  // The lists are compared in order, so the same values in another order count as a change.
  if (selected != initialSelection_) properties.insert("ListBoxSelection", selected);
  if (RowsDiffer(initialItems_, initialExports_)) {
    properties.insert("ListBoxItems", GetItems());
    properties.insert("ListBoxExportedValues", GetExportedValues());
  }
}

}  // namespace Velmora::Kax
