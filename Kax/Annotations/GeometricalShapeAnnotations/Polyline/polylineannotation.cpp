#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"

#include "pdf/dal/polyline.h"

namespace Velmora::Kax {

PolyLineAnnotation::PolyLineAnnotation(std::shared_ptr<Mosk::DAL::PolyLine> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
