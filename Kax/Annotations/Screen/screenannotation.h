#pragma once
// The model of a screen annotation, a page region that plays media.
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Screen;
}

namespace Velmora::Kax {

class ScreenAnnotation : public Annotation {
  Q_OBJECT

 public:
  ScreenAnnotation(std::shared_ptr<Mosk::DAL::Screen> annotation, IPage* page);

  int GetType() const override { return AnnotationScreen; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

}  // namespace Velmora::Kax
