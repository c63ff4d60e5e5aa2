#include "Kax/Annotations/annotationcommands.h"

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/document.h"
#include "pdf/typed/document.h"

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
    // Every annotation the change made or changed and left without an appearance gets one
    // drawn from its entries, in the same step: readers that draw only appearances show it.
    Mosk::DAL::AnnotationChangeLog changed;
    const std::uint64_t before = ChangeStamp();
    since_ = before;
    if (apply) apply();
    // A request that changed nothing in the file leaves no step behind.
    if (ChangeStamp() == before) {
      unchanged_ = true;
      failure_ = nullptr;
      throw Unchanged();
    }
    LockableGuard guard(document_);
    changed.DrawMissingAppearances();
  } catch (const Mosk::Error& error) {
    if (failure_) *failure_ = error;
    failure_ = nullptr;
    throw;
  }
  failure_ = nullptr;
  Reload();
}

Mosk::Sarn::Document* AnnotationCommand::Store() const {
  const auto& library = document_ ? document_->GetLibraryDocument() : nullptr;
  return library ? &library->GetCore()->GetDocument() : nullptr;
}

std::uint64_t AnnotationCommand::ChangeStamp() const {
  LockableGuard guard(document_);
  const Mosk::Sarn::Document* store = Store();
  return store ? store->GetChangeStamp() : 0;
}

void AnnotationCommand::undo() {
  since_ = ChangeStamp();
  UndoCommand::undo();
}

void AnnotationCommand::redo() {
  since_ = ChangeStamp();
  UndoCommand::redo();
}

void AnnotationCommand::OnUndone() { Reload(); }

void AnnotationCommand::OnRedone() { Reload(); }

void AnnotationCommand::Reload() {
  if (controller_) {
    std::optional<std::vector<std::int64_t>> changed;
    {
      LockableGuard guard(document_);
      if (const Mosk::Sarn::Document* store = Store()) changed = store->GetObjectsChangedSince(since_);
    }
    if (changed)
      controller_->ReloadPage(pageNo_, *changed);
    else
      controller_->ReloadPage(pageNo_);
  }
  if (document_ && pageNo_ > 0) emit document_->PageAnnotationsChanged(static_cast<quint32>(pageNo_));
}

}  // namespace Velmora::Kax
