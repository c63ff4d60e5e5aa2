#pragma once
// The model of a rubber stamp annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Stamp;
}

namespace Velmora::Kax {

class StampAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  StampAnnotation(std::shared_ptr<Mosk::DAL::Stamp> annotation, IPage* page);

  int GetType() const override { return AnnotationStamp; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
