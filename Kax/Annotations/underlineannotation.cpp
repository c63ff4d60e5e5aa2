#include "Kax/Annotations/underlineannotation.h"

#include "pdf/dal/underline.h"

namespace Velmora::Kax {

UnderlineAnnotation::UnderlineAnnotation(std::shared_ptr<Mosk::DAL::Underline> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
