#pragma once
// The model of a polygon annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Polygon;
}

namespace Velmora::Kax {

class PolygonAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  PolygonAnnotation(std::shared_ptr<Mosk::DAL::Polygon> annotation, IPage* page);

  int GetType() const override { return AnnotationPolygon; }
};

}  // namespace Velmora::Kax
