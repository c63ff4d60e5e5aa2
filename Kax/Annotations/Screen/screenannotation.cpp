#include "Kax/Annotations/Screen/screenannotation.h"

#include "pdf/dal/screen.h"

namespace Velmora::Kax {

ScreenAnnotation::ScreenAnnotation(std::shared_ptr<Mosk::DAL::Screen> annotation, IPage* page)
    : Annotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
