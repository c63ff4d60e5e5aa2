#include "Kax/Widgets/kaxquestionmessagedialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace Velmora::Kax {

namespace {

QPushButton* MakeAnswerButton(const QString& text, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFixedSize(80, 32);
  button->setObjectName(QLatin1String(objectName));
  return button;
}

}  // namespace

KaxQuestionMessageDialog::KaxQuestionMessageDialog(const QString& text, int buttons, QWidget* parent)
    : KaxMessageDialog(parent),
      yesButton_(MakeAnswerButton(tr("Yes"), "m_yesButton", this)),
      noButton_(MakeAnswerButton(tr("No"), "m_noButton", this)),
      cancelButton_(MakeAnswerButton(tr("Cancel"), "m_cancelButton", this)) {
  setWindowTitle(tr("Question"));
  SetIcon(QStringLiteral("/Images/MessageBox/message-icon-question.png"));
  textLabel_ = AddTextLabel(WithMinimumHeight(text), QStringLiteral("Kax_QuestionLabel"), 33);

  // Yes, No (and Cancel) stand further right than OK would, past the icon column's width.
  const int spacing = iconLabel_->pixmap().width() + 4 * contentRow_->spacing();
  if (buttons == ButtonsYesNo) {
    buttonRow_->addSpacing(spacing);
    okButton_->hide();
    cancelButton_->hide();
  } else if (buttons == ButtonsYesNoCancel) {
    buttonRow_->addSpacing(spacing);
    okButton_->hide();
  } else {
    yesButton_->hide();
    noButton_->hide();
    cancelButton_->hide();
  }
  buttonRow_->addWidget(yesButton_);
  buttonRow_->addWidget(noButton_);
  buttonRow_->addWidget(cancelButton_);

  connect(yesButton_, &QPushButton::clicked, this, &KaxQuestionMessageDialog::OnYesClicked);
  connect(noButton_, &QPushButton::clicked, this, &KaxQuestionMessageDialog::OnNoClicked);
  connect(cancelButton_, &QPushButton::clicked, this, &KaxQuestionMessageDialog::OnCancelClicked);
  // The frame's OK closes the dialog; here it answers first.
  disconnect(okButton_, &QPushButton::clicked, this, &QDialog::close);
  connect(okButton_, &QPushButton::clicked, this, &KaxQuestionMessageDialog::OnOkClicked);
}

int KaxQuestionMessageDialog::Ask(const QString& text, int buttons, QWidget* parent) {
  // Made on the heap: a parent deleted while the question is open (the window closed under
  // it) takes the dialog with it, and it must not be deleted a second time here. Nobody
  // answered then: Cancel where the question offers it, else No.
  const QPointer<KaxQuestionMessageDialog> dialog = new KaxQuestionMessageDialog(text, buttons, parent);
  const int answer = dialog->exec();
  if (!dialog) return buttons == ButtonsYesNoCancel ? AnswerCancel : AnswerNo;
  delete dialog.data();
  return answer;
}

void KaxQuestionMessageDialog::OnYesClicked() { done(AnswerYes); }

void KaxQuestionMessageDialog::OnNoClicked() { done(AnswerNo); }

void KaxQuestionMessageDialog::OnCancelClicked() { done(AnswerCancel); }

void KaxQuestionMessageDialog::OnOkClicked() { done(AnswerOk); }

void KaxQuestionMessageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    done(AnswerNo);
    return;
  }
  KaxMessageDialog::keyPressEvent(event);
}

void KaxQuestionMessageDialog::reject() { done(AnswerNo); }

}  // namespace Velmora::Kax
