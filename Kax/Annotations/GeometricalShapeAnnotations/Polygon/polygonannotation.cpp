#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"

#include "pdf/dal/polygon.h"

namespace Velmora::Kax {

PolygonAnnotation::PolygonAnnotation(std::shared_ptr<Mosk::DAL::Polygon> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
