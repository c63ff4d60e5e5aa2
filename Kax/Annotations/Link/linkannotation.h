#pragma once
// The model of a link annotation.
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Link;
}

namespace Velmora::Kax {

class LinkAnnotation : public Annotation {
  Q_OBJECT

 public:
  LinkAnnotation(std::shared_ptr<Mosk::DAL::Link> annotation, IPage* page);

  int GetType() const override { return AnnotationLink; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
