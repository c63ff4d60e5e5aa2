#include "Kax/Annotations/annotationcommands.h"

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationcontroller.h"

namespace Velmora::Kax {

AnnotationCommand::AnnotationCommand(PdfDocument* document, AnnotationController* controller, int pageNo,
                                     std::function<void()> apply, std::optional<Mosk::Error>* failure)
    : UndoCommand(document), controller_(controller), pageNo_(pageNo), apply_(std::move(apply)),
      failure_(failure) {}

void AnnotationCommand::OnFirstRedo() {
  // The change runs once: the models it names are those of the items shown now.
  std::function<void()> apply = std::move(apply_);
  apply_ = nullptr;
  try {
    const Annotation::ThrowingCalls throwing;
    if (apply) apply();
  } catch (const Mosk::Error& error) {
    if (failure_) *failure_ = error;
    failure_ = nullptr;
    throw;
  }
  failure_ = nullptr;
  Reload();
}

void AnnotationCommand::OnUndone() { Reload(); }

void AnnotationCommand::OnRedone() { Reload(); }

void AnnotationCommand::Reload() {
  if (controller_) controller_->ReloadPage(pageNo_);
}

}  // namespace Velmora::Kax
