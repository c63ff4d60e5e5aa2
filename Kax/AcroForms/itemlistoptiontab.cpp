/*
 * Edits a list of rows, each a visible text with an export value stored in the row's item data.
 * The two line edits work on both sides of the list: AddNewItem turns their contents into a row,
 * CurrentItemChanged copies a row back into them, and ExportedValueEditingFinish writes an edited
 * export value to a row. Derived tabs load rows with FillRows, then mark the selection with
 * SelectByExportValues; the other order would lose the selection, since refilling clears the list.
 * RowsDiffer compares the result with the lists a caller kept.
 */
#include "Kax/AcroForms/itemlistoptiontab.h"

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
// Item data role of the export value, kept apart from the display text so that either can change
// alone.
constexpr int kRowExportRole = Qt::UserRole;
}

ItemListOptionTab::ItemListOptionTab(QCheckBox* second, QWidget* parent)
    : QWidget(parent),
      itemEdit_(new AddedLineEdit),
      exportedEdit_(new ExportedLineEdit),
      list_(new PropertyListWidget),
      add_(new QPushButton(tr("Add"))),
      delete_(new QPushButton(tr("Delete"))),
      up_(new QPushButton(tr("Up"))),
      down_(new QPushButton(tr("Down"))),
      sort_(new QCheckBox(tr("Sort items"))),
      second_(second) {
  itemEdit_->setFixedWidth(150);
  exportedEdit_->setFixedWidth(150);
  list_->setFixedSize(150, 150);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  const QFontMetrics metrics(font());
  int widest = 0;
  for (QPushButton* button : {add_, delete_, up_, down_}) {
    const QRect box = metrics.boundingRect(button->text());
    // right() - left() + 1 is the box's width in pixels. If the widest of the four captions takes
    // 35 pixels, every button becomes 35 + 18 = 53 wide, whatever the translation.
    widest = std::max(widest, box.right() - box.left() + 1);
  }
  for (QPushButton* button : {add_, delete_, up_, down_}) button->setFixedWidth(widest + 18);

  const Qt::Alignment leftBottom = Qt::AlignLeft | Qt::AlignBottom;
  const Qt::Alignment leftCentre = Qt::AlignLeft | Qt::AlignVCenter;
  auto* itemRow = new QHBoxLayout;
  itemRow->addWidget(itemEdit_, 0, leftBottom);
  itemRow->addSpacing(10);
  itemRow->addWidget(add_, 0, leftBottom);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {delete_, up_, down_}) buttons->addWidget(button, 0, leftCentre);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(list_, 0, leftBottom);
  listRow->addSpacing(10);
  listRow->addLayout(buttons);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  grid->addWidget(new QLabel(tr("Item:")), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addLayout(itemRow, 0, 1, leftCentre);
  grid->addWidget(new QLabel(tr("Export Value:")), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(exportedEdit_, 1, 1, leftCentre);
  grid->addWidget(new QLabel(tr("Item List:")), 2, 0, Qt::AlignRight | Qt::AlignTop);
  grid->addLayout(listRow, 2, 1, leftCentre);
  grid->addWidget(sort_, 3, 1, leftCentre);
  // Adding the switch to the layout makes this tab its parent, so it is destroyed with the tab.
  grid->addWidget(second, 4, 1, leftCentre);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(10);
  layout->addWidget(new ListGroupBox);
  adjustSize();

  connect(add_, &QPushButton::clicked, this, &ItemListOptionTab::AddNewItem);
  connect(delete_, &QPushButton::clicked, this, &ItemListOptionTab::DeleteItem);
  connect(up_, &QPushButton::clicked, this, &ItemListOptionTab::MoveUpThroughList);
  connect(down_, &QPushButton::clicked, this, &ItemListOptionTab::MoveDownThroughList);
  connect(exportedEdit_, &ExportedLineEdit::ExportedValueEdited, this, &ItemListOptionTab::ExportedValueEditingFinish);
  connect(sort_, &QCheckBox::stateChanged, this, &ItemListOptionTab::SortItems);
  connect(itemEdit_, &AddedLineEdit::ContentChanged, this, &ItemListOptionTab::AddLineEditContentChange);
  connect(list_, &QListWidget::itemSelectionChanged, this, &ItemListOptionTab::SelectionChanged);
  connect(list_, &QListWidget::itemClicked, this, &ItemListOptionTab::ListWidgetClicked);
  connect(list_, &QListWidget::currentTextChanged, this, &ItemListOptionTab::CurrentItemChanged);
}

// A null row gives an empty string, just like a row without an export value, so callers can pass
// currentItem() unchecked.
QString ItemListOptionTab::ExportOf(const QListWidgetItem* row) {
  return row ? row->data(kRowExportRole).toString() : QString();
}

void ItemListOptionTab::FillRows(const QStringList& items, const QStringList& exportedValues) {
  // clear() deletes the rows, so the pointer to one of them has to go first.
  lastAdded_ = nullptr;
  list_->clear();
  for (qsizetype i = 0; i < items.size(); ++i) {
    auto* row = new QListWidgetItem(items[i]);
    // value(i) gives an empty string past the end: with three items and two export values, the
    // third row gets an empty one.
    row->setData(kRowExportRole, exportedValues.value(i));
    list_->addItem(row);
  }
}

int ItemListOptionTab::SelectByExportValues(const QStringList& selection) {
  int first = -1;
  for (int row = 0; row < list_->count(); ++row) {
    if (!selection.contains(ExportOf(list_->item(row)))) continue;
    // Going through the selection model adds to the selection without moving the current row, and
    // can select several rows although the list is in single selection mode. With export values a,
    // b, a and the selection {a}, rows 0 and 2 are selected and 0 is returned.
    list_->selectionModel()->select(list_->model()->index(row, 0), QItemSelectionModel::Select);
    if (first < 0) first = row;
  }
  return first;
}

QStringList ItemListOptionTab::SelectedExportValues() const {
  QStringList values;
  for (const QListWidgetItem* row : list_->selectedItems()) values.append(ExportOf(row));
  return values;
}

QStringList ItemListOptionTab::GetItems() const {
  QStringList texts;
  for (int row = 0; row < list_->count(); ++row) texts.append(list_->item(row)->text());
  return texts;
}

QStringList ItemListOptionTab::GetExportedValues() const {
  QStringList values;
  for (int row = 0; row < list_->count(); ++row) values.append(ExportOf(list_->item(row)));
  return values;
}

// Order counts too: the same rows moved or sorted into another order are a difference.
bool ItemListOptionTab::RowsDiffer(const QStringList& items, const QStringList& exportedValues) const {
  return GetItems() != items || GetExportedValues() != exportedValues;
}

// Disabling the tab disables its children with it; a button that was disabled on its own stays so
// when the tab is enabled again.
void ItemListOptionTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

void ItemListOptionTab::AddNewItem() {
  const bool sorted = sort_->isChecked();
  // Sorting is on only during the insertion, so the new row goes to its sorted place while later
  // changes to a row do not move it.
  if (sorted) list_->setSortingEnabled(true);
  const QString text = itemEdit_->text();
  if (!text.isEmpty()) {
    auto* row = new QListWidgetItem(text);
    // The export value must be set before the row becomes current: setCurrentRow can run
    // CurrentItemChanged at once, which reads it from the row.
    row->setData(kRowExportRole, exportedEdit_->text());
    list_->addItem(row);
    lastAdded_ = row;
    list_->setCurrentRow(list_->count() - 1);
  }
  if (sorted) list_->setSortingEnabled(false);
  itemEdit_->setFocus();
  // An empty text adds no row but still ends here. Add stays off until a change of the item text
  // or the selection handling turns it on.
  add_->setEnabled(false);
}

void ItemListOptionTab::DeleteItem() {
  const int row = list_->currentRow();
  if (row < 0) return;
  // takeItem hands the row over to the caller, which must delete it. lastAdded_ is dropped when it
  // points to that row, or a later export value edit would write to freed memory.
  QListWidgetItem* taken = list_->takeItem(row);
  if (taken == lastAdded_) lastAdded_ = nullptr;
  delete taken;
}

void ItemListOptionTab::SortItems(int state) {
  if (state == Qt::Checked) {
    // This orders the rows present now, once. Clearing the switch does not bring back the former
    // order; it only enables Up and Down again.
    list_->sortItems(Qt::AscendingOrder);
    up_->setEnabled(false);
    down_->setEnabled(false);
  } else if (state == Qt::Unchecked) {
    up_->setEnabled(true);
    down_->setEnabled(true);
  }
}

void ItemListOptionTab::MoveUpThroughList() { list_->MoveCurrentUp(); }

void ItemListOptionTab::MoveDownThroughList() { list_->MoveCurrentDown(); }

void ItemListOptionTab::AddLineEditContentChange(QString text) {
  // With rows "Red" and "Blue", typing "Green" enables Add, disables Delete and copies "Green" as
  // the proposed export value. Typing "Red" does the reverse for the buttons. In an empty list an
  // empty text leaves Add enabled, and AddNewItem then ignores the click.
  const bool existing = (list_->count() > 0 && text.isEmpty()) || GetItems().contains(text);
  add_->setEnabled(!existing);
  delete_->setEnabled(existing);
  exportedEdit_->setText(existing ? ExportOf(list_->currentItem()) : text);
}

void ItemListOptionTab::SelectionChanged() {
  const bool any = !list_->selectedItems().isEmpty();
  for (QPushButton* button : {delete_, up_, down_}) button->setEnabled(any);
  // With nothing selected, both edits are emptied so that they do not show values of a row no
  // longer chosen.
  if (any) return;
  itemEdit_->clear();
  exportedEdit_->clear();
}

void ItemListOptionTab::CurrentItemChanged(QString text) {
  const QString value = ExportOf(list_->currentItem());
  // Also covers the change to no current row, as when the list is emptied: the edits keep their
  // contents.
  if (value.isEmpty()) return;
  itemEdit_->setText(text);
  exportedEdit_->setText(value);
  add_->setEnabled(false);
}

void ItemListOptionTab::ListWidgetClicked() { list_->SetItemClicked(true); }

void ItemListOptionTab::ExportedValueEditingFinish(QString value) {
  // Without a current row the value goes to the row added last; with neither, it is dropped.
  QListWidgetItem* row = list_->currentItem() ? list_->currentItem() : lastAdded_;
  if (row) row->setData(kRowExportRole, value);
}

}  // namespace Velmora::Kax
