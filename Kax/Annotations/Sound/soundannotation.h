#pragma once
// The model of a sound annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Sound;
}

namespace Velmora::Kax {

class SoundAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  SoundAnnotation(std::shared_ptr<Mosk::DAL::Sound> annotation, IPage* page);

  int GetType() const override { return AnnotationSound; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
