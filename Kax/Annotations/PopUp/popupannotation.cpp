/*
 * Looks up the annotation that owns a note and wraps it in a new model on the note's page, first
 * asking the library for the owner and then building the model from the answer.
 */
#include "Kax/Annotations/PopUp/popupannotation.h"

#include "Kax/Annotations/annotationfactory.h"
#include "pdf/dal/popup.h"

namespace Velmora::Kax {

PopUpAnnotation::PopUpAnnotation(std::shared_ptr<Mosk::DAL::Popup> annotation, IPage* page)
    : Annotation(annotation, page), popup_(std::move(annotation)) {}

PopUpAnnotation::~PopUpAnnotation() = default;

Annotation* PopUpAnnotation::GetParentAnnotation() {
  constexpr const char* kName = "Velmora::Kax::PopUpAnnotation::GetParentAnnotation";
  std::shared_ptr<Mosk::DAL::Annotation> parent;
  if (!CallLibrary(__FILE__, __LINE__, kName, [&] { parent = popup_->GetParentAnnotation(); }))
    return nullptr;
  // Stays null if building the model fails, so the caller sees the same result as after a failed
  // lookup.
  Annotation* model = nullptr;
  // The models are built outside the lock: each takes it for its own library calls.
  CallLibraryUnlocked(__FILE__, __LINE__, kName, [&] {
    model = CreateAnnotationModel(parent, GetPage(), AnnotationModelKinds::PopUpOwner);
  });
  return model;
}

}  // namespace Velmora::Kax
