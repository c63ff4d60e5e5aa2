#pragma once
// The model of a line annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Line;
}

namespace Velmora::Kax {

class LineAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  LineAnnotation(std::shared_ptr<Mosk::DAL::Line> annotation, IPage* page);

  int GetType() const override { return AnnotationLine; }
  // Moves the rectangle only until the model moves its own points as well.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
