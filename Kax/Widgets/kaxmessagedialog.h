#pragma once
// The frame of the application's own message dialogs: an icon column and the subclass's text
// on a light grey body, and a dark band at the bottom holding OK and the subclass's buttons.
// The dialog takes the size of its contents.
#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Velmora::Kax {

class KaxMessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KaxMessageDialog(QWidget* parent);

  QLabel* GetIconLabel() const { return iconLabel_; }
  QPushButton* GetOkButton() const { return okButton_; }

  // The text of a message dialog padded with line breaks to hold at least three, so that a
  // short message keeps the dialog's minimum height.
  static QString WithMinimumHeight(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Shows the picture of the resource folder's `relativePath` ("/Images/..."); a missing file
  // leaves the icon label empty.
  void SetIcon(const QString& relativePath);
  // A word-wrapped label of at most 1000 pixels' width, appended to the content row.
  QLabel* AddTextLabel(const QString& text, const QString& objectName, int stretch);

  QLabel* iconLabel_;
  QPushButton* okButton_;
  QHBoxLayout* contentRow_;
  QVBoxLayout* iconColumn_;
  QHBoxLayout* buttonRow_;
  QVBoxLayout* mainLayout_;
};

}  // namespace Velmora::Kax
