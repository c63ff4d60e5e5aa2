#include "Kax/Annotations/highlightannotation.h"

#include "pdf/dal/highlight.h"

namespace Velmora::Kax {

HighlightAnnotation::HighlightAnnotation(std::shared_ptr<Mosk::DAL::Highlight> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
