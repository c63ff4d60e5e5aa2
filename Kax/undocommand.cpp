#include "Kax/undocommand.h"

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kRedo = "Velmora::Kax::UndoCommand::redo";

}  // namespace

UndoCommand::UndoCommand(PdfDocument* document, QUndoCommand* parent)
    : QUndoCommand(parent), document_(document) {}

UndoCommand::~UndoCommand() = default;

void UndoCommand::undo() {
  document_->UndoChanges(true);
  OnUndone();
}

void UndoCommand::redo() {
  if (!firstExecutionPending_) {
    document_->RedoChanges();
    try {
      OnRedone();
    } catch (...) {
      // The journal went forward but the change could not be shown: step it back, so that
      // the document and its undo stack stay in agreement.
      try {
        document_->UndoChanges(true);
      } catch (...) {
      }
      throw;
    }
    return;
  }
  // Only a step this execution opened may be dropped: dropping after a failed commit would
  // take the previous command's step.
  bool committed = false;
  const auto dropStep = [&] {
    if (!committed) return;
    try {
      document_->UndoChanges(false);
    } catch (const Mosk::Error&) {
    } catch (...) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kRedo)) << "Unknown exception raised";
    }
  };
  try {
    document_->CommitChanges();
    committed = true;
    OnFirstRedo();
    firstExecutionPending_ = false;
  } catch (const Unchanged&) {
    dropStep();
    succeeded_ = false;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRedo)) << error;
    dropStep();
    succeeded_ = false;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRedo)) << "Some unknown exception is caught";
    // Whatever the half-made change wrote goes too, so the document is as it was before.
    dropStep();
    succeeded_ = false;
  }
}

bool UndoCommand::Execute() {
  redo();
  return succeeded_;
}

}  // namespace Velmora::Kax
