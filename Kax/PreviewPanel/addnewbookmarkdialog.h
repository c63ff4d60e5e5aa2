#pragma once
// The small dialog of a new bookmark: its name and the page (a whole number from 1) it shows.
#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace Velmora::Kax {

class AddNewBookmarkDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddNewBookmarkDialog(QWidget* parent = nullptr);

  QString GetBookmarkName() const;
  // 0 when the field is empty.
  quint32 GetPageNumber() const;
  QLineEdit* GetNameEdit() const { return nameEdit_; }
  QLineEdit* GetPageEdit() const { return pageEdit_; }
  QDialogButtonBox* GetButtonBox() const { return buttonBox_; }

 public slots:
  void Accept();

 private:
  QLineEdit* nameEdit_;
  QLineEdit* pageEdit_;
  QDialogButtonBox* buttonBox_;
};

}  // namespace Velmora::Kax
