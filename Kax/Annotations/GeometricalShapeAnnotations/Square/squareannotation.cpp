#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"

#include "pdf/dal/square.h"

namespace Velmora::Kax {

SquareAnnotation::SquareAnnotation(std::shared_ptr<Mosk::DAL::Square> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
