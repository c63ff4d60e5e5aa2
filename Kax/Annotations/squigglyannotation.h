#pragma once
// The model of a squiggly-underline annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Squiggly;
}

namespace Velmora::Kax {

class SquigglyAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page);

  int GetType() const override { return AnnotationSquiggly; }
};

}  // namespace Velmora::Kax
