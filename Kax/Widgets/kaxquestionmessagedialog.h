#pragma once
// Asks the user a question on the message-dialog frame. The button set decides what can be
// answered: 1 Yes and No; 5 Yes, No and Cancel; any other value OK alone. The dialog's result
// is the answer: 0 Yes, 1 No, 2 OK, 4 Cancel; Escape and closing the window answer No.
#include <QString>

#include "Kax/Widgets/kaxmessagedialog.h"

class QLabel;
class QPushButton;

namespace Velmora::Kax {

class KaxQuestionMessageDialog : public KaxMessageDialog {
  Q_OBJECT

 public:
  enum Answer { AnswerYes = 0, AnswerNo = 1, AnswerOk = 2, AnswerCancel = 4 };
  enum ButtonSet { ButtonsYesNo = 1, ButtonsYesNoCancel = 5, ButtonsOk = 0 };

  KaxQuestionMessageDialog(const QString& text, int buttons, QWidget* parent);

  // Runs the question modally over `parent` and returns the answer. When the parent goes
  // while the question is open, the answer is Cancel (with the Cancel button) or No.
  static int Ask(const QString& text, int buttons, QWidget* parent);

  QPushButton* GetYesButton() const { return yesButton_; }
  QPushButton* GetNoButton() const { return noButton_; }
  QPushButton* GetCancelButton() const { return cancelButton_; }
  QLabel* GetTextLabel() const { return textLabel_; }

 public slots:
  void OnYesClicked();
  void OnNoClicked();
  void OnCancelClicked();
  void OnOkClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // QDialog ends a dialog closed from its title bar with reject(): that is No here.
  void reject() override;

 private:
  QPushButton* yesButton_;
  QPushButton* noButton_;
  QPushButton* cancelButton_;
  QLabel* textLabel_ = nullptr;
};

}  // namespace Velmora::Kax
