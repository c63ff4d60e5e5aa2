#pragma once
// The "Options" tab of a text field: its default value and the multi-line, scrolling and
// password switches. The alignment box and the character limit are shown but stay disabled and
// are never reported. The value goes in and out as plain text; a password field's value is not
// shown, and "Text" is reported for it only when the user typed one.
#include <QMap>
#include <QString>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora::Kax {

// The default value editor: the Return key starts no new line (the keypad's Enter does).
class TextOptionTabTextWidget : public QTextEdit {
  Q_OBJECT

 public:
  explicit TextOptionTabTextWidget(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TextFormFieldOptionsTab : public QWidget {
  Q_OBJECT

 public:
  explicit TextFormFieldOptionsTab(QWidget* parent = nullptr);

  void SetValues(bool multiline, bool scroll, bool limit, bool password, int limitCount, const QString& text);
  // "MultilineText", "Scrolltext", "LimitCharacters", "Password" and "Text", each only when it
  // differs from the value given to SetValues.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  TextOptionTabTextWidget* GetEditor() const { return editor_; }
  QCheckBox* GetMultilineBox() const { return multiline_; }
  QCheckBox* GetScrollBox() const { return scroll_; }
  QCheckBox* GetPasswordBox() const { return password_; }
  QCheckBox* GetLimitBox() const { return limit_; }
  QComboBox* GetAlignmentBox() const { return alignment_; }

 public slots:
  void EnableAllWidgets(bool enabled);
  void MultilineToggled(bool on);
  void PasswordToggled(bool on);
  void ScrollLongTextToggled(bool on);

 private:
  void EnableByMultiline(bool on);

  bool initialMultiline_ = false;
  bool initialScroll_ = false;
  bool initialLimit_ = false;
  bool initialPassword_ = false;
  qint64 initialLimitCount_ = 0;
  QString alignmentText_;
  // The value shown when filled: empty for a password field.
  QString initialText_;
  QComboBox* alignment_;
  TextOptionTabTextWidget* editor_;
  QCheckBox* multiline_;
  QCheckBox* scroll_;
  QCheckBox* limit_;
  QCheckBox* password_;
  QLineEdit* limitCount_;
};

}  // namespace Velmora::Kax
