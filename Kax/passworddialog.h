#pragma once
// The password entry of a file that needs one, shown in its placeholder tab. The password
// typed is handed on as it is and kept nowhere else.
#include <QDialog>
#include <QString>

class QLineEdit;

namespace Velmora::Kax {

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(const QString& filePath, QWidget* parent = nullptr);

  QString GetFilePath() const { return filePath_; }
  QString GetPassword() const;
  QLineEdit* GetPasswordEdit() const { return edit_; }

 private:
  QString filePath_;
  QLineEdit* edit_;
};

}  // namespace Velmora::Kax
