#pragma once
// The model of a caret annotation, a mark where text is to be inserted.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Caret;
}

namespace Velmora::Kax {

class CaretAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  CaretAnnotation(std::shared_ptr<Mosk::DAL::Caret> annotation, IPage* page);

  int GetType() const override { return AnnotationCaret; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
