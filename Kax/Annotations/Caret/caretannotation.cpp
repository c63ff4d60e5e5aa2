#include "Kax/Annotations/Caret/caretannotation.h"

#include "pdf/dal/caret.h"

namespace Velmora::Kax {

CaretAnnotation::CaretAnnotation(std::shared_ptr<Mosk::DAL::Caret> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
