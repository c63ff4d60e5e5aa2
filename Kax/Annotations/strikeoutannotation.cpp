#include "Kax/Annotations/strikeoutannotation.h"

#include "pdf/dal/strikeout.h"

namespace Velmora::Kax {

StrikeOutAnnotation::StrikeOutAnnotation(std::shared_ptr<Mosk::DAL::StrikeOut> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
