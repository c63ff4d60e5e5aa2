#pragma once
// The fields a "Reset Form Fields" action resets, chosen in a list; OK and Cancel both close.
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

 public slots:
  // Checks an unchecked entry and unchecks any other.
  void ItemClicked(QListWidgetItem* item);

 private:
  QListWidget* list_;
};

class ResetFormsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResetFormsDialog(QWidget* parent = nullptr);

 public slots:
  void OKClickedSlot();
  void CancelClickedSlot();

 private:
  ResetFormsGroupBox* fields_;
};

}  // namespace Velmora::Kax
