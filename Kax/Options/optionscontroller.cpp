/*
 * Runs the options dialog on a private copy of the engine options. Showing the dialog refreshes
 * the copy and fills the controls; OK and Set as Default read the controls back, publish the copy
 * through TolkOptions::Set and then emit OptionsChanged. Saving to a named file publishes nothing.
 * Errors from the file writes travel through errorHandler_ to a message dialog.
 */
#include "Kax/Options/optionscontroller.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include "Kax/Dialogs/optionsdialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/errorhandler.h"

namespace Velmora::Kax {

OptionsController::OptionsController(QObject* parent)
    : QObject(parent), working_(TolkOptions::GetCopy()), errorHandler_(new ErrorHandler(this)) {
  connect(errorHandler_, &ErrorHandler::ErrorThrown, this, &OptionsController::ErrorThrown);
}

// The QPointer is null if the parent window has already destroyed the dialog, and deleting null
// does nothing.
OptionsController::~OptionsController() {
  // The dialog edits working_ through a pointer: it must not outlive it.
  delete dialog_.data();
}

OptionsDialog* OptionsController::GetDialog() const { return dialog_.data(); }

void OptionsController::ShowOptionsDialog() {
  // Assigned in place, because the dialog keeps the address of working_; this also drops edits
  // left over from a cancelled session.
  working_ = TolkOptions::GetCopy();
  if (!dialog_) {
    dialog_ = new OptionsDialog(&working_, QApplication::activeWindow());
    dialog_->OptionsDialogTabCurrentChanged(dialog_->GetTabWidget()->currentIndex());
  }
  dialog_->LoadKax();
  dialog_->LoadTolk();
  dialog_->show();
  if (!buttonsConnected_) {
    connect(dialog_->GetOkButton(), &QPushButton::clicked, this, &OptionsController::OkButtonClicked);
    connect(dialog_->GetCancelButton(), &QPushButton::clicked, this, &OptionsController::CancelButtonClicked);
    connect(dialog_->GetRestoreButton(), &QPushButton::clicked, this,
            &OptionsController::RestoreStandardButtonClicked);
    connect(dialog_->GetSetAsDefaultButton(), &QPushButton::clicked, this,
            &OptionsController::SetAsDefaultButtonClicked);
    connect(dialog_->GetSaveButton(), &QPushButton::clicked, this, &OptionsController::SaveButtonClicked);
    buttonsConnected_ = true;
  }
}

void OptionsController::OkButtonClicked() {
  if (!dialog_) return;
  // A refused control keeps the dialog open with its message shown, and nothing is taken.
  if (!dialog_->SaveTolk()) return;
  // Runs only once SaveTolk has accepted, so a refusal cannot leave half of the dialog applied.
  dialog_->SaveKax();
  // Published before OptionsChanged, so that receivers calling GetCopy get the new options.
  TolkOptions::Set(working_);
  dialog_->accept();
  emit OptionsChanged();
}

void OptionsController::CancelButtonClicked() {
  if (dialog_) dialog_->close();
}

void OptionsController::RestoreStandardButtonClicked() {
  if (!dialog_) return;
  // No one listens: without a standard set the working options stay as they are.
  ErrorHandler silent;
  TolkOptions::LoadStandard(working_, silent);
  OptionsFrontend::Instance().Load(false);
  dialog_->LoadKax();
  dialog_->LoadTolk();
}

void OptionsController::SetAsDefaultButtonClicked() {
  if (!dialog_ || !dialog_->SaveTolk()) return;
  dialog_->SaveKax();
  TolkOptions::Set(working_);
  // Writes the process-wide options, not working_, so Set has to come first. The steps below run
  // even if this write fails, as the options have already changed.
  TolkOptions::SaveAsDefault(*errorHandler_);
  OptionsFrontend::Instance().WriteSettings(true);
  emit OptionsChanged();
}

void OptionsController::SaveButtonClicked() {
  if (!dialog_) return;
  const QString path =
      ChooseSaveFile(dialog_, QString(), QStringLiteral("*.tolks"), nullptr, tr("Save As"), QString(), false);
  if (path.isEmpty()) return;
  // Read only after a path is chosen: cancelling the chooser leaves working_ alone.
  if (!dialog_->SaveTolk()) return;
  TolkOptions::SaveToFile(working_, path, *errorHandler_);
}

void OptionsController::ErrorThrown(const Kax::Error& error) {
  KaxErrorMessageDialog::ShowError(error, nullptr);
}

}  // namespace Velmora::Kax
