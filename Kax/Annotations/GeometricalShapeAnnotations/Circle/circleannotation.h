/*
 * Models an ellipse over the library's Circle object; its position follows from its bounding
 * rectangle, so a move only translates that rectangle.
 */
#pragma once
// The model of an ellipse annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Circle;
}

namespace Velmora::Kax {

class CircleAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  CircleAnnotation(std::shared_ptr<Mosk::DAL::Circle> annotation, IPage* page);

  int GetType() const override { return AnnotationCircle; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
