#pragma once
// The model of a movie annotation.
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Movie;
}

namespace Velmora::Kax {

class MovieAnnotation : public Annotation {
  Q_OBJECT

 public:
  MovieAnnotation(std::shared_ptr<Mosk::DAL::Movie> annotation, IPage* page);

  int GetType() const override { return AnnotationMovie; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
