#pragma once
// The handle of a pop-up annotation: the window that shows its parent's note. Its contents,
// modification date and colour are the parent's: read from and written to the parent
// through the parent's own class. A pop-up without parent, or whose parent is itself a
// pop-up (a damaged file: two pop-ups naming each other, one naming itself), works on its
// own dictionary instead, so no chain of parents is ever followed.
#include <memory>

#include "pdf/dal/annotation.h"

namespace Velmora::Mosk::DAL {

class Popup : public Annotation {
 public:
  Popup(AnnotationDictPtr annotation, PagePtr page, CorePtr core);
  ~Popup() override;

  // The annotation Parent names, built by the page's factory; empty without Parent.
  AnnotationPtr GetParentAnnotation();

  WString GetContents() override;
  void SetContents(const WString& text) override;
  bool GetModificationDate(DateFields& fields, WString& text) override;
  RealList GetColor(std::int32_t format, std::int32_t profile) override;
  void SetColor(std::int32_t format, std::int32_t profile, const RealList& components) override;

  // A pop-up has no pop-up of its own: each is ERR_OBJ_NOT_SUPPORTED_OPERATION.
  virtual std::shared_ptr<Popup> GetPopup();
  virtual std::shared_ptr<Popup> CreatePopup();
  virtual void RemovePopup();

 private:
  // The parent the delegating operations pass to: empty when there is none or when it is
  // a pop-up.
  AnnotationPtr DelegateTarget();
};

}  // namespace Velmora::Mosk::DAL
