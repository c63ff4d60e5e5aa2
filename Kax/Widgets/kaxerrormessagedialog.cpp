/*
 * Turns an error record into text and shows it in a modal dialog with a button that copies it. The
 * public constructors differ only in the converter they call; each delegates to the private
 * constructor, which stores both texts and builds the widgets. The static ShowError calls create
 * the dialog, block in exec and then delete it.
 */
#include "Kax/Widgets/kaxerrormessagedialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "Kax/errortexts.h"

namespace Velmora::Kax {

namespace {

template <class Record>
void ShowErrorDialog(const Record& error, QWidget* parent) {
  // Made on the heap: a parent deleted while the dialog runs (the window closed under it)
  // takes the dialog with it, and the dialog must not be deleted a second time here.
  const QPointer<KaxErrorMessageDialog> dialog = new KaxErrorMessageDialog(error, parent);
  dialog->exec();
  // The pointer is null here if the parent took the dialog along during exec; deleting null does
  // nothing.
  delete dialog.data();
}

}  // namespace

KaxErrorMessageDialog::KaxErrorMessageDialog(QString shownText, QString errorText, QWidget* parent)
    : KaxMessageDialog(parent),
      errorText_(std::move(errorText)),
      shownText_(std::move(shownText)),
      clipboardButton_(new QPushButton(this)) {
  setWindowTitle(tr("Error!"));
  SetIcon(QStringLiteral("/Images/MessageBox/message-icon-message-box-error.png"));
  // Reads the member, because the shownText parameter was already moved from in the initializer
  // list.
  AddTextLabel(shownText_, QStringLiteral("Kax_ErrorDescriptionLabel"), 0);
  clipboardButton_->setText(tr("Copy to clipboard"));
  clipboardButton_->setFixedHeight(32);
  clipboardButton_->setObjectName(QStringLiteral("m_clipboardButton"));
  buttonRow_->addWidget(clipboardButton_);
  connect(clipboardButton_, &QPushButton::clicked, this, &KaxErrorMessageDialog::CopyErrorToClipboard);
}

// Both arguments come from the same conversion, so the shown and the copied text are equal for a
// record.
KaxErrorMessageDialog::KaxErrorMessageDialog(const Error& error, QWidget* parent)
    : KaxErrorMessageDialog(ErrorToText(error, false), ErrorToText(error, false), parent) {}

KaxErrorMessageDialog::KaxErrorMessageDialog(const Mosk::Error& error, QWidget* parent)
    : KaxErrorMessageDialog(MoskErrorToText(error, false), MoskErrorToText(error, false), parent) {}

KaxErrorMessageDialog::KaxErrorMessageDialog(const Tolk::Error& error, QWidget* parent)
    : KaxErrorMessageDialog(TolkErrorToText(error, false), TolkErrorToText(error, false), parent) {}

KaxErrorMessageDialog::KaxErrorMessageDialog(const Fenn::Error& error, QWidget* parent)
    : KaxErrorMessageDialog(FennErrorToText(error, false), FennErrorToText(error, false), parent) {}

KaxErrorMessageDialog::~KaxErrorMessageDialog() = default;

void KaxErrorMessageDialog::ShowError(const Error& error, QWidget* parent) { ShowErrorDialog(error, parent); }

void KaxErrorMessageDialog::ShowError(const Mosk::Error& error, QWidget* parent) {
  ShowErrorDialog(error, parent);
}

void KaxErrorMessageDialog::ShowError(const Tolk::Error& error, QWidget* parent) {
  ShowErrorDialog(error, parent);
}

void KaxErrorMessageDialog::ShowError(const Fenn::Error& error, QWidget* parent) {
  ShowErrorDialog(error, parent);
}

// Calls the private constructor directly, which this static member may do but the free
// ShowErrorDialog template may not. It is the one path where the shown and the copied text can
// differ.
void KaxErrorMessageDialog::ShowError(const QString& summary, const QString& record, QWidget* parent) {
  const QPointer<KaxErrorMessageDialog> dialog = new KaxErrorMessageDialog(summary, record, parent);
  dialog->exec();
  delete dialog.data();
}

void KaxErrorMessageDialog::CopyErrorToClipboard() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear(QClipboard::Clipboard);
  // Copies errorText_ rather than the shown text, so a dialog showing a summary still yields the
  // record.
  clipboard->setText(errorText_, QClipboard::Clipboard);
}

}  // namespace Velmora::Kax
