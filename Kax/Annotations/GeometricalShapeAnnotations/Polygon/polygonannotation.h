#pragma once
// The model of a polygon annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Polygon;
}

namespace Velmora::Kax {

class PolygonAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  PolygonAnnotation(std::shared_ptr<Mosk::DAL::Polygon> annotation, IPage* page);

  int GetType() const override { return AnnotationPolygon; }
  // Moves the rectangle only until the model moves its own points as well.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
