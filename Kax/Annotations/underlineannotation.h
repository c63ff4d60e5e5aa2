#pragma once
// The model of an underline annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Underline;
}

namespace Velmora::Kax {

class UnderlineAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  UnderlineAnnotation(std::shared_ptr<Mosk::DAL::Underline> annotation, IPage* page);

  int GetType() const override { return AnnotationUnderline; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
