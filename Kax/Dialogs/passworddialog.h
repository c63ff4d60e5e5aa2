#pragma once
// The password entry of a file that needs one, shown over the tab of the file being opened.
// The dialog only collects the text: its owner reads it on accepted() and hands it on; it is
// kept nowhere else.
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace Velmora::Kax {

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(const QString& filePath, QWidget* parent = nullptr);

  // Stores the path and shows its file name.
  void SetDocumentPath(const QString& filePath);
  QString GetFilePath() const { return filePath_; }
  // As typed, possibly empty.
  QString GetPassword() const;
  QLineEdit* GetPasswordEdit() const { return edit_; }
  QLabel* GetDocumentNameLabel() const { return nameLabel_; }
  // Shows or hides the line that says the last password was not the right one.
  void SetWrongPasswordShown(bool shown);
  QLabel* GetWrongPasswordLabel() const { return wrongLabel_; }

 private:
  QString filePath_;
  QLabel* nameLabel_;
  QLineEdit* edit_;
  QLabel* wrongLabel_;
  QDialogButtonBox* buttons_;
};

}  // namespace Velmora::Kax
