/*
 * Passes a pop-up's contents, modification date and colour on to the annotation its Parent entry
 * names, and uses the base Annotation code on the pop-up's own dictionary when DelegateTarget
 * finds no usable parent. Every such operation validates this handle first and builds the parent's
 * handle anew, so none is kept between calls. The operations that would give a pop-up its own
 * pop-up validate and then throw.
 */
#include "pdf/dal/popup.h"

#include <utility>

#include "pdf/dal/page.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

Popup::Popup(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
    : Annotation(std::move(annotation), std::move(page), std::move(core)) {}

Popup::~Popup() = default;

AnnotationPtr Popup::GetParentAnnotation() {
  Validate("Velmora::Mosk::DAL::Popup::GetParentAnnotation");
  const AnnotationDictPtr parent = annotation_->PopupPart().Parent;
  if (parent.IsNull()) return {};
  // The page's factory picks the class of the handle, so the calls passed on reach the overrides
  // of the parent's own type.
  return GetPage()->CreateAnnotation(parent);
}

AnnotationPtr Popup::DelegateTarget() {
  AnnotationPtr parent = GetParentAnnotation();
  // The cast tests the class the factory chose. A pop-up that names itself as Parent is caught
  // here too; otherwise GetContents would call itself through the new handle without end.
  if (parent && std::dynamic_pointer_cast<Popup>(parent)) return {};
  return parent;
}

WString Popup::GetContents() {
  Validate("Velmora::Mosk::DAL::Popup::GetContents");
  if (const AnnotationPtr parent = DelegateTarget()) return parent->GetContents();
  return Annotation::GetContents();
}

void Popup::SetContents(const WString& text) {
  Validate("Velmora::Mosk::DAL::Popup::SetContents");
  if (const AnnotationPtr parent = DelegateTarget()) return parent->SetContents(text);
  Annotation::SetContents(text);
}

bool Popup::GetModificationDate(DateFields& fields, WString& text) {
  Validate("Velmora::Mosk::DAL::Popup::GetModificationDate");
  if (const AnnotationPtr parent = DelegateTarget()) return parent->GetModificationDate(fields, text);
  return Annotation::GetModificationDate(fields, text);
}

Popup::RealList Popup::GetColor(std::int32_t format, std::int32_t profile) {
  Validate("Velmora::Mosk::DAL::Popup::GetColor");
  if (const AnnotationPtr parent = DelegateTarget()) return parent->GetColor(format, profile);
  return Annotation::GetColor(format, profile);
}

void Popup::SetColor(std::int32_t format, std::int32_t profile, const RealList& components) {
  Validate("Velmora::Mosk::DAL::Popup::SetColor");
  if (const AnnotationPtr parent = DelegateTarget()) return parent->SetColor(format, profile, components);
  Annotation::SetColor(format, profile, components);
}

std::shared_ptr<Popup> Popup::GetPopup() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Popup::GetPopup";
  // Validation comes first, so a handle it rejects reports that error and not the unsupported
  // operation.
  Validate(kFunction);
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__);
}

std::shared_ptr<Popup> Popup::CreatePopup() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Popup::CreatePopup";
  Validate(kFunction);
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__);
}

void Popup::RemovePopup() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Popup::RemovePopup";
  Validate(kFunction);
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__);
}

}  // namespace Velmora::Mosk::DAL
