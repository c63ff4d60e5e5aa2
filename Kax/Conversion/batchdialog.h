#pragma once
// The dialog in which the user prepares a batch conversion: the input files, the output folder
// and the format. "Convert" waits until the user has typed the six-character code the dialog
// shows, a guard against a slip of the hand.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Velmora::Kax {

class CodeWidget;

class BatchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BatchDialog(QWidget* parent = nullptr);

  QStringList GetFileList() const;
  // The data value of the chosen format entry: 1 Word standard, 2 Word frames, 3 Word text,
  // 8 OpenOffice Writer.
  int GetConversionType() const;
  QString GetOutputFolder() const;
  QString GetCode() const { return code_; }

  // Appends the paths not listed yet, in order. Paths are the same file when their canonical
  // forms are equal, with letter case.
  void AddFiles(const QStringList& paths);

 public slots:
  void OnAddButtonClicked();
  void OnRemoveButtonClicked();
  void OnBrowseButtonClicked();
  void UpdateConvertButton();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString code_;
  QListWidget* fileList_;
  QPushButton* addButton_;
  QPushButton* removeButton_;
  QPushButton* browseButton_;
  QPushButton* convertButton_;
  QPushButton* cancelButton_;
  QLabel* outputFolderLabel_;
  QLabel* convertToLabel_;
  QLabel* promptLabel_;
  QComboBox* formatCombo_;
  CodeWidget* codeWidget_;
  QLineEdit* outputFolderEdit_;
  QLineEdit* codeEdit_;
  QDialogButtonBox* buttonBox_;
};

}  // namespace Velmora::Kax
