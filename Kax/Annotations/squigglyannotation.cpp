#include "Kax/Annotations/squigglyannotation.h"

#include "pdf/dal/squiggly.h"

namespace Velmora::Kax {

SquigglyAnnotation::SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
