#pragma once
// The model of a polyline annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class PolyLine;
}

namespace Velmora::Kax {

class PolyLineAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  PolyLineAnnotation(std::shared_ptr<Mosk::DAL::PolyLine> annotation, IPage* page);

  int GetType() const override { return AnnotationPolyLine; }
  // Moves the rectangle only until the model moves its own points as well.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
