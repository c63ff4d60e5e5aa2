#pragma once
// The model of a pop-up annotation: the note window of a markup annotation, its parent. Its
// text, date and colour are the parent's.
#include <memory>

#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Popup;
}

namespace Velmora::Kax {

class PopUpAnnotation : public Annotation {
  Q_OBJECT

 public:
  PopUpAnnotation(std::shared_ptr<Mosk::DAL::Popup> annotation, IPage* page);
  ~PopUpAnnotation() override;

  int GetType() const override { return AnnotationPopUp; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // A new model of the annotation that owns the note, for the caller to delete; null when the
  // note has no parent, its parent has no model (a screen, a widget ...) or the library fails
  // (logged).
  Annotation* GetParentAnnotation();

 private:
  std::shared_ptr<Mosk::DAL::Popup> popup_;
};

}  // namespace Velmora::Kax
