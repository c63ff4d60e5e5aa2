#pragma once
// The undoable command every annotation edit becomes. Its first execution applies the change
// through the models (their library failures thrown, so the step is rolled back and the stack
// drops the command); undo and redo step the document's journal and then reload the page's
// annotation items, so the items always show what the file holds (those of the annotations
// the step left alone are kept when only links changed). A first execution that
// changes nothing in the file fails quietly (UndoCommand::Unchanged), so the stack takes no
// step that does nothing; every annotation it changed and left without an appearance gets a
// generated one in the same step.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "Kax/undocommand.h"
#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {
class Document;
}

namespace Velmora::Kax {

class AnnotationController;

class AnnotationCommand : public UndoCommand {
 public:
  // `apply` makes the change once; `pageNo` is the view's number of the page it changes. A
  // library failure of `apply` is copied into `*failure` (which must outlive the first
  // execution) before it passes on.
  AnnotationCommand(PdfDocument* document, AnnotationController* controller, int pageNo,
                    std::function<void()> apply, std::optional<Mosk::Error>* failure);

  // Whether the first execution failed because it changed nothing.
  bool ChangedNothing() const { return unchanged_; }

  void undo() override;
  void redo() override;

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  // Reloads the page's items after the objects changed since the change stamp `since_`.
  void Reload();
  // The document's typed-object store; null without a library document. Call under the lock.
  Mosk::Sarn::Document* Store() const;
  // The library's count of object changes in the document.
  std::uint64_t ChangeStamp() const;

  QPointer<AnnotationController> controller_;
  int pageNo_;
  std::function<void()> apply_;
  std::optional<Mosk::Error>* failure_;
  bool unchanged_ = false;
  // The change stamp before the step now being done, undone or redone.
  std::uint64_t since_ = 0;
};

}  // namespace Velmora::Kax
