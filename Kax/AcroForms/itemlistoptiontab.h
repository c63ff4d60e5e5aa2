#pragma once
// What the "Options" tabs of drop-down and list box fields share: the item and export value
// boxes, the item list with its Add, Delete, Up and Down buttons and the "Sort items" switch.
// Each row keeps its own export value (in the row item), so rows of equal text keep theirs
// apart; selections are export values.
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QListWidgetItem;
class QPushButton;

namespace Velmora::Kax {

class AddedLineEdit;
class ExportedLineEdit;
class PropertyListWidget;

class ItemListOptionTab : public QWidget {
  Q_OBJECT

 public:
  // `second` is the tab's own switch, shown under "Sort items"; the tab takes it over.
  ItemListOptionTab(QCheckBox* second, QWidget* parent);

  // The row texts, top to bottom.
  QStringList GetItems() const;
  // Their export values, in the same order.
  QStringList GetExportedValues() const;

  AddedLineEdit* GetItemEdit() const { return itemEdit_; }
  ExportedLineEdit* GetExportedEdit() const { return exportedEdit_; }
  PropertyListWidget* GetList() const { return list_; }
  QPushButton* GetAddButton() const { return add_; }
  QPushButton* GetDeleteButton() const { return delete_; }
  QPushButton* GetUpButton() const { return up_; }
  QPushButton* GetDownButton() const { return down_; }
  QCheckBox* GetSortBox() const { return sort_; }

 public slots:
  void EnableAllWidgets(bool enabled);
  void AddNewItem();
  void DeleteItem();
  void SortItems(int state);
  void MoveUpThroughList();
  void MoveDownThroughList();
  void AddLineEditContentChange(QString text);
  void SelectionChanged();
  void CurrentItemChanged(QString text);
  void ListWidgetClicked();
  void ExportedValueEditingFinish(QString value);

 protected:
  static QString ExportOf(const QListWidgetItem* row);
  // Refills the list with the rows `items`, each with the export value of the same index.
  void FillRows(const QStringList& items, const QStringList& exportedValues);
  // Selects every row whose export value is in `selection`, leaving the current row alone; the
  // first such row, or -1.
  int SelectByExportValues(const QStringList& selection);
  // The export values of the selected rows, in the order the list gives them.
  QStringList SelectedExportValues() const;
  // "true" when the rows differ from the given lists, text or export value.
  bool RowsDiffer(const QStringList& items, const QStringList& exportedValues) const;

  AddedLineEdit* itemEdit_;
  ExportedLineEdit* exportedEdit_;
  PropertyListWidget* list_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
  QCheckBox* sort_;
  // The tab's own switch under "Sort items".
  QCheckBox* second_;

 private:
  // The row added last; an export value edited without a current row goes to it.
  QListWidgetItem* lastAdded_ = nullptr;
};

}  // namespace Velmora::Kax
