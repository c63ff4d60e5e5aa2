#pragma once
// The model of an ink annotation, free-hand strokes.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Ink;
}

namespace Velmora::Kax {

class InkAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  InkAnnotation(std::shared_ptr<Mosk::DAL::Ink> annotation, IPage* page);

  int GetType() const override { return AnnotationInk; }
  // Moves the rectangle only until the model moves its own points as well.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
