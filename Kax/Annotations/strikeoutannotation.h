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
};

}  // namespace Velmora::Kax
