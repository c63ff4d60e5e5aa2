#pragma once
// The model of a highlight annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Highlight;
}

namespace Velmora::Kax {

class HighlightAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  HighlightAnnotation(std::shared_ptr<Mosk::DAL::Highlight> annotation, IPage* page);

  int GetType() const override { return AnnotationHighlight; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
