#pragma once
// The undo stack of one editable document: it executes each editing command and keeps at
// most `limit` of them. The commands up to the index are applied, those after it undone and
// redoable. The stack is clean (the document as opened or last saved) when no command is
// applied and none was dropped by the limit.
#include <QList>
#include <QObject>

namespace Velmora::Kax {

class UndoCommand;

class UndoStack : public QObject {
  Q_OBJECT

 public:
  UndoStack(int limit, QObject* parent = nullptr);
  ~UndoStack() override;

  // Executes and keeps the command; a command whose first execution failed is deleted and
  // the answer is false.
  bool Push(UndoCommand* command);

  bool CanUndo() const { return canUndo_; }
  bool CanRedo() const { return canRedo_; }
  bool IsClean() const { return cleanReachable_ && index_ == -1; }
  int GetIndex() const { return index_; }
  int GetCount() const { return static_cast<int>(commands_.size()); }
  int GetLimit() const { return limit_; }

 public slots:
  // A failing undo or redo is logged and leaves the stack as it was.
  void Undo();
  void Redo();
  // Undoes the last command when it is the last one applied, and forgets it, as if it had
  // never been pushed: nothing is left to redo. Nothing happens when the undo fails.
  void Withdraw();
  // After a save: forgets every command; the document is clean again.
  void SetClean();

 signals:
  void CanRedoChanged(bool canRedo);
  void CanUndoChanged(bool canUndo);
  void CleanChanged(bool clean);

 private:
  void DeleteAll();
  // Undoes the command at the index and steps below it; a failure is logged and answered false.
  bool UndoLast();
  // The undo and clean signals after an undo.
  void AfterUndo();

  QList<UndoCommand*> commands_;
  int index_ = -1;
  int limit_;
  bool canUndo_ = false;
  bool canRedo_ = false;
  bool cleanReachable_ = true;
};

}  // namespace Velmora::Kax
