#pragma once
// The base of every editing command of a PDF document. The undo rests on the PDF library's
// change journal: the first execution opens a new journal step and then makes the change
// (OnFirstRedo); undo steps the journal back, redo steps it forward, and the two other hooks
// refresh what shows the change.
#include <QUndoCommand>

namespace Velmora::Kax {

class PdfDocument;

class UndoCommand : public QUndoCommand {
 public:
  explicit UndoCommand(PdfDocument* document, QUndoCommand* parent = nullptr);
  ~UndoCommand() override;

  // Steps the journal back, then OnUndone. Errors pass to the caller.
  void undo() override;
  // The first time: a new journal step, then OnFirstRedo; a failure is caught, logged and
  // rolled back in the journal, and marks the command failed. Later: the journal forward,
  // then OnRedone; errors pass to the caller with the journal stepped back again.
  void redo() override;

  // Thrown by OnFirstRedo when the change turned out to change nothing: the step is dropped
  // and the command fails, without a log line.
  struct Unchanged {};

  // Runs redo and answers whether the command succeeded.
  bool Execute();
  bool IsSucceeded() const { return succeeded_; }
  bool IsFirstExecutionPending() const { return firstExecutionPending_; }

 protected:
  virtual void OnUndone() {}
  virtual void OnFirstRedo() {}
  virtual void OnRedone() {}

  PdfDocument* document_;

 private:
  bool firstExecutionPending_ = true;
  bool succeeded_ = true;
};

}  // namespace Velmora::Kax
