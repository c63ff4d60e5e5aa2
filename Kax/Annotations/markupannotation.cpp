#include "Kax/Annotations/markupannotation.h"

#include "pdf/dal/markupannotation.h"
#include "pdf/dal/textmarkup.h"

namespace Velmora::Kax {

MarkupAnnotation::MarkupAnnotation(std::shared_ptr<Mosk::DAL::MarkupAnnotation> annotation, IPage* page)
    : Annotation(std::move(annotation), page) {}

TextMarkupAnnotation::TextMarkupAnnotation(std::shared_ptr<Mosk::DAL::TextMarkup> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
