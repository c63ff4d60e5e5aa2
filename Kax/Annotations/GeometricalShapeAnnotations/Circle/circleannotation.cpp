#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"

#include "pdf/dal/circle.h"

namespace Velmora::Kax {

CircleAnnotation::CircleAnnotation(std::shared_ptr<Mosk::DAL::Circle> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
