#pragma once
// The model of a strike-out annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class StrikeOut;
}

namespace Velmora::Kax {

class StrikeOutAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  StrikeOutAnnotation(std::shared_ptr<Mosk::DAL::StrikeOut> annotation, IPage* page);

  int GetType() const override { return AnnotationStrikeOut; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
