#include "Kax/Annotations/Link/linkannotation.h"

#include "pdf/dal/link.h"

namespace Velmora::Kax {

LinkAnnotation::LinkAnnotation(std::shared_ptr<Mosk::DAL::Link> annotation, IPage* page)
    : Annotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
