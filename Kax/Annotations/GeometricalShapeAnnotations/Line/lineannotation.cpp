#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"

#include "pdf/dal/line.h"

namespace Velmora::Kax {

LineAnnotation::LineAnnotation(std::shared_ptr<Mosk::DAL::Line> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
