#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"

#include "pdf/dal/stamp.h"

namespace Velmora::Kax {

StampAnnotation::StampAnnotation(std::shared_ptr<Mosk::DAL::Stamp> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
