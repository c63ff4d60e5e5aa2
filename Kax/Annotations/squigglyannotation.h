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
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
