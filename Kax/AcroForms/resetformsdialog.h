#pragma once
// The dialog of a push button's "Reset Form Fields" action. It stands ready but offers nothing
// yet: its list of fields is empty, "Deselect All" and "Select All" have no handlers, and both
// OK and Cancel close it rejected, changing nothing.
#include <QDialog>
#include <QGroupBox>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Velmora::Kax {

class ResetFormsGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit ResetFormsGroupBox(QWidget* parent = nullptr);

  QListWidget* GetList() const { return list_; }
  QPushButton* GetDeselectAllButton() const { return deselectAll_; }
  QPushButton* GetSelectAllButton() const { return selectAll_; }

 public slots:
  // Switches the entry's check state; then "Deselect All" is on and "Select All" off while no
  // entry but the last is checked, and the other way round otherwise. Not connected yet.
  void ItemClicked(QListWidgetItem* item);

 private:
  QListWidget* list_;
  QPushButton* deselectAll_;
  QPushButton* selectAll_;
};

class ResetFormsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResetFormsDialog(QWidget* parent = nullptr);

 public slots:
  void OKClickedSlot();
  void CancelClickedSlot();

  ResetFormsGroupBox* GetFieldsBox() const { return fields_; }

 private:
  ResetFormsGroupBox* fields_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace Velmora::Kax
