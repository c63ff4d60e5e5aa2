#pragma once
// The "Options" tab of a drop-down field: its items with their export values, the default
// choice, sorting and custom text. Each row keeps its own export value, so rows of equal text
// keep theirs apart.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QListWidgetItem;
class QPushButton;

namespace Velmora::Kax {

class AddedLineEdit;
class ExportedLineEdit;
class PropertyListWidget;

class DropDownFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit DropDownFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool customText, bool sorted, const QString& selection, const QStringList& exportedValues,
                 const QStringList& items);
  // "EditComboBox", "SortComboBox" and "ComboBoxSelection" when changed; "ComboBoxItems" and
  // "ComboBoxExportedValues" together, index for index, when either list changed.
  void GetChangedProperties(QMap<QString, QVariant>& properties);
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
  QCheckBox* GetCustomTextBox() const { return customText_; }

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

 private:
  static QString ExportOf(const QListWidgetItem* row);

  bool initialCustomText_ = false;
  bool initialSorted_ = false;
  QString initialSelection_;
  QStringList initialItems_;
  QStringList initialExports_;
  // The row added last; an export value edited without a current row goes to it.
  QListWidgetItem* lastAdded_ = nullptr;
  AddedLineEdit* itemEdit_;
  ExportedLineEdit* exportedEdit_;
  PropertyListWidget* list_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
  QCheckBox* sort_;
  QCheckBox* customText_;
};

}  // namespace Velmora::Kax
