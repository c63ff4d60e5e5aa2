#include "Kax/AcroForms/dropdownformfieldoptiontab.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/AcroForms/addedlineedit.h"
#include "Kax/AcroForms/exportedlineedit.h"
#include "Kax/AcroForms/listgroupbox.h"
#include "Kax/AcroForms/propertylistwidget.h"

namespace Velmora::Kax {

namespace {
constexpr int kExportRole = Qt::UserRole;
}

DropDownFormFieldOptionTab::DropDownFormFieldOptionTab(QWidget* parent)
    : QWidget(parent),
      itemEdit_(new AddedLineEdit),
      exportedEdit_(new ExportedLineEdit),
      list_(new PropertyListWidget),
      add_(new QPushButton(tr("Add"))),
      delete_(new QPushButton(tr("Delete"))),
      up_(new QPushButton(tr("Up"))),
      down_(new QPushButton(tr("Down"))),
      sort_(new QCheckBox(tr("Sort items"))),
      customText_(new QCheckBox(tr("Allow user to enter custom text"))) {
  itemEdit_->setFixedWidth(150);
  exportedEdit_->setFixedWidth(150);
  list_->setFixedSize(150, 150);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  const QFontMetrics metrics(font());
  int widest = 0;
  for (QPushButton* button : {add_, delete_, up_, down_})
    widest = std::max(widest, metrics.boundingRect(button->text()).width());
  for (QPushButton* button : {add_, delete_, up_, down_}) button->setFixedWidth(widest + 18);

  auto* itemRow = new QHBoxLayout;
  itemRow->addWidget(itemEdit_);
  itemRow->addSpacing(10);
  itemRow->addWidget(add_);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {delete_, up_, down_}) buttons->addWidget(button);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(list_);
  listRow->addSpacing(10);
  listRow->addLayout(buttons);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  grid->addWidget(new QLabel(tr("Item:")), 0, 0, Qt::AlignRight);
  grid->addLayout(itemRow, 0, 1);
  grid->addWidget(new QLabel(tr("Export Value:")), 1, 0, Qt::AlignRight);
  grid->addWidget(exportedEdit_, 1, 1);
  grid->addWidget(new QLabel(tr("Item List:")), 2, 0, Qt::AlignRight | Qt::AlignTop);
  grid->addLayout(listRow, 2, 1);
  grid->addWidget(sort_, 4, 1);
  grid->addWidget(customText_, 5, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(10);
  layout->addWidget(new ListGroupBox);

  connect(add_, &QPushButton::clicked, this, &DropDownFormFieldOptionTab::AddNewItem);
  connect(delete_, &QPushButton::clicked, this, &DropDownFormFieldOptionTab::DeleteItem);
  connect(up_, &QPushButton::clicked, this, &DropDownFormFieldOptionTab::MoveUpThroughList);
  connect(down_, &QPushButton::clicked, this, &DropDownFormFieldOptionTab::MoveDownThroughList);
  connect(exportedEdit_, &ExportedLineEdit::ExportedValueEdited, this,
          &DropDownFormFieldOptionTab::ExportedValueEditingFinish);
  connect(sort_, &QCheckBox::stateChanged, this, &DropDownFormFieldOptionTab::SortItems);
  connect(itemEdit_, &AddedLineEdit::ContentChanged, this,
          &DropDownFormFieldOptionTab::AddLineEditContentChange);
  connect(list_, &QListWidget::itemSelectionChanged, this, &DropDownFormFieldOptionTab::SelectionChanged);
  connect(list_, &QListWidget::itemClicked, this, &DropDownFormFieldOptionTab::ListWidgetClicked);
  connect(list_, &QListWidget::currentTextChanged, this, &DropDownFormFieldOptionTab::CurrentItemChanged);
}

QString DropDownFormFieldOptionTab::ExportOf(const QListWidgetItem* row) {
  return row ? row->data(kExportRole).toString() : QString();
}

void DropDownFormFieldOptionTab::SetValues(bool customText, bool sorted, const QString& selection,
                                           const QStringList& exportedValues, const QStringList& items) {
  initialCustomText_ = customText;
  initialSorted_ = sorted;
  initialSelection_ = selection;
  initialItems_ = items;
  initialExports_ = exportedValues;
  lastAdded_ = nullptr;
  list_->clear();
  int selected = -1;
  for (qsizetype i = 0; i < items.size(); ++i) {
    auto* row = new QListWidgetItem(items[i]);
    row->setData(kExportRole, exportedValues.value(i));
    list_->addItem(row);
    if (items[i] == selection) selected = int(i);
  }
  sort_->setChecked(sorted);
  customText_->setChecked(customText);
  if (selection.isEmpty()) {
    for (QPushButton* button : {add_, delete_, up_, down_}) button->setEnabled(false);
    return;
  }
  list_->SelectItems(selection);
  itemEdit_->setText(selection);
  list_->setCurrentRow(selected, QItemSelectionModel::NoUpdate);
  if (selected >= 0) exportedEdit_->setText(ExportOf(list_->item(selected)));
}

QStringList DropDownFormFieldOptionTab::GetItems() const {
  QStringList texts;
  for (int row = 0; row < list_->count(); ++row) texts.append(list_->item(row)->text());
  return texts;
}

QStringList DropDownFormFieldOptionTab::GetExportedValues() const {
  QStringList values;
  for (int row = 0; row < list_->count(); ++row) values.append(ExportOf(list_->item(row)));
  return values;
}

void DropDownFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  if (customText_->isChecked() != initialCustomText_)
    properties.insert("EditComboBox", customText_->isChecked());
  if (sort_->isChecked() != initialSorted_) properties.insert("SortComboBox", sort_->isChecked());
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (!selected.isEmpty() && selected.first()->text() != initialSelection_)
    properties.insert("ComboBoxSelection", selected.first()->text());
  const QStringList items = GetItems();
  const QStringList exports = GetExportedValues();
  if (items != initialItems_ || exports != initialExports_) {
    properties.insert("ComboBoxItems", items);
    properties.insert("ComboBoxExportedValues", exports);
  }
}

void DropDownFormFieldOptionTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

void DropDownFormFieldOptionTab::AddNewItem() {
  const bool sorted = sort_->isChecked();
  if (sorted) list_->setSortingEnabled(true);
  const QString text = itemEdit_->text();
  if (!text.isEmpty()) {
    auto* row = new QListWidgetItem(text);
    row->setData(kExportRole, exportedEdit_->text());
    list_->addItem(row);
    lastAdded_ = row;
    list_->setCurrentRow(list_->count() - 1);
  }
  if (sorted) list_->setSortingEnabled(false);
  itemEdit_->setFocus();
  add_->setEnabled(false);
}

void DropDownFormFieldOptionTab::DeleteItem() {
  const int row = list_->currentRow();
  if (row < 0) return;
  QListWidgetItem* taken = list_->takeItem(row);
  if (taken == lastAdded_) lastAdded_ = nullptr;
  delete taken;
}

void DropDownFormFieldOptionTab::SortItems(int state) {
  if (state == Qt::Checked) {
    list_->sortItems(Qt::AscendingOrder);
    up_->setEnabled(false);
    down_->setEnabled(false);
  } else if (state == Qt::Unchecked) {
    up_->setEnabled(true);
    down_->setEnabled(true);
  }
}

void DropDownFormFieldOptionTab::MoveUpThroughList() { list_->MoveCurrentUp(); }

void DropDownFormFieldOptionTab::MoveDownThroughList() { list_->MoveCurrentDown(); }

void DropDownFormFieldOptionTab::AddLineEditContentChange(QString text) {
  const bool existing = (list_->count() > 0 && text.isEmpty()) || GetItems().contains(text);
  add_->setEnabled(!existing);
  delete_->setEnabled(existing);
  exportedEdit_->setText(existing ? ExportOf(list_->currentItem()) : text);
}

void DropDownFormFieldOptionTab::SelectionChanged() {
  const bool any = !list_->selectedItems().isEmpty();
  for (QPushButton* button : {delete_, up_, down_}) button->setEnabled(any);
  if (any) return;
  itemEdit_->clear();
  exportedEdit_->clear();
}

void DropDownFormFieldOptionTab::CurrentItemChanged(QString text) {
  const QString value = ExportOf(list_->currentItem());
  if (value.isEmpty()) return;
  itemEdit_->setText(text);
  exportedEdit_->setText(value);
  add_->setEnabled(false);
}

void DropDownFormFieldOptionTab::ListWidgetClicked() { list_->SetItemClicked(true); }

void DropDownFormFieldOptionTab::ExportedValueEditingFinish(QString value) {
  QListWidgetItem* row = list_->currentItem() ? list_->currentItem() : lastAdded_;
  if (row) row->setData(kExportRole, value);
}

}  // namespace Velmora::Kax
