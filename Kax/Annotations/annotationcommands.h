#pragma once
// The undoable command every annotation edit becomes. Its first execution applies the change
// through the models (their library failures thrown, so the step is rolled back and the stack
// drops the command); undo and redo step the document's journal and then reload the page's
// annotation items, so the items always show what the file holds.
#include <QPointer>
#include <functional>
#include <optional>

#include "Kax/undocommand.h"
#include "pdf/error.h"

namespace Velmora::Kax {

class AnnotationController;

class AnnotationCommand : public UndoCommand {
 public:
  // `apply` makes the change once; `pageNo` is the view's number of the page it changes. A
  // library failure of `apply` is copied into `*failure` (which must outlive the first
  // execution) before it passes on.
  AnnotationCommand(PdfDocument* document, AnnotationController* controller, int pageNo,
                    std::function<void()> apply, std::optional<Mosk::Error>* failure);

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Reload();

  QPointer<AnnotationController> controller_;
  int pageNo_;
  std::function<void()> apply_;
  std::optional<Mosk::Error>* failure_;
};

}  // namespace Velmora::Kax
