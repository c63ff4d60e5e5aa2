/*
 * Keeps executed commands in a list it owns, with the index of the last applied one (-1 for none),
 * and signals changes of the undo, redo and clean states. A command runs before it enters the
 * list. The index moves only after an undo or redo returned without throwing, so a failure leaves
 * it in place.
 */
#include "Kax/undostack.h"

#include "Kax/messageslogger.h"
#include "Kax/undocommand.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kUndo = "Velmora::Kax::UndoStack::Undo";
constexpr const char* kRedoName = "Velmora::Kax::UndoStack::Redo";

}  // namespace

UndoStack::UndoStack(int limit, QObject* parent) : QObject(parent), limit_(limit) {}

UndoStack::~UndoStack() { DeleteAll(); }

void UndoStack::DeleteAll() {
  while (!commands_.isEmpty()) delete commands_.takeLast();
}

bool UndoStack::Push(UndoCommand* command) {
  if (!command->Execute()) {
    delete command;
    return false;
  }
  // At least one command is undone here, so cutting the tail makes room without a limit check.
  if (canRedo_) {
    // The undone tail goes, oldest first.
    while (commands_.size() > index_ + 1) delete commands_.takeAt(index_ + 1);
    canRedo_ = false;
    commands_.append(command);
    const bool wasEmpty = index_ == -1;
    ++index_;
    if (wasEmpty) emit CleanChanged(false);
    emit CanRedoChanged(false);
  } else {
    if (commands_.size() >= limit_ && !commands_.isEmpty()) {
      // With limit 3 and index 2, the index drops to 1 and the append restores 2. The dropped
      // change can no longer be undone.
      delete commands_.takeFirst();
      --index_;
      cleanReachable_ = false;
    } else if (commands_.isEmpty()) {
      cleanReachable_ = true;
      emit CleanChanged(false);
    }
    commands_.append(command);
    ++index_;
  }
  if (!canUndo_) {
    canUndo_ = true;
    emit CanUndoChanged(true);
  }
  return true;
}

void UndoStack::Undo() {
  if (!canUndo_ || !UndoLast()) return;
  // True just for the first undo from the top: of three commands, index 2 became 1.
  if (index_ == commands_.size() - 2) {
    canRedo_ = true;
    emit CanRedoChanged(true);
  }
  AfterUndo();
}

void UndoStack::Withdraw() {
  if (!canUndo_ || index_ != commands_.size() - 1 || !UndoLast()) return;
  // The index already stands one below the end, so can-redo stays false.
  delete commands_.takeLast();
  AfterUndo();
}

bool UndoStack::UndoLast() {
  try {
    commands_[index_]->undo();
    --index_;
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kUndo)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kUndo)) << "Some unknown exception is caught";
  }
  return false;
}

void UndoStack::AfterUndo() {
  if (index_ < 0) {
    canUndo_ = false;
    emit CanUndoChanged(false);
  }
  // Once the limit has dropped a command, its change remains in the document even at -1.
  if (index_ == -1 && cleanReachable_) emit CleanChanged(true);
}

void UndoStack::Redo() {
  if (!canRedo_) return;
  try {
    commands_[index_ + 1]->redo();
    ++index_;
  } catch (const Mosk::Error& error) {
    // The command is not redone: index and can-redo stay, as after a failed undo.
    LogLine(BeginLogLine(__FILE__, __LINE__, kRedoName)) << error;
    return;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRedoName)) << "Some unknown exception is caught";
    return;
  }
  if (index_ >= commands_.size() - 1) {
    canRedo_ = false;
    emit CanRedoChanged(false);
  }
  if (index_ == 0) {
    canUndo_ = true;
    emit CanUndoChanged(true);
    emit CleanChanged(false);
  }
}

void UndoStack::SetClean() {
  DeleteAll();
  index_ = -1;
  canUndo_ = false;
  canRedo_ = false;
  cleanReachable_ = true;
  // Sent after all fields are set, so slots querying the stack see the final state.
  emit CleanChanged(true);
  emit CanUndoChanged(false);
  emit CanRedoChanged(false);
}

}  // namespace Velmora::Kax
