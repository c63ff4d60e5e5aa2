#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"

#include "pdf/dal/ink.h"

namespace Velmora::Kax {

InkAnnotation::InkAnnotation(std::shared_ptr<Mosk::DAL::Ink> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
