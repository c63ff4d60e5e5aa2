#pragma once
// The model of a rectangle annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Square;
}

namespace Velmora::Kax {

class SquareAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  SquareAnnotation(std::shared_ptr<Mosk::DAL::Square> annotation, IPage* page);

  int GetType() const override { return AnnotationSquare; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
