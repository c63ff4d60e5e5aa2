#include "Kax/Annotations/Sound/soundannotation.h"

#include "pdf/dal/sound.h"

namespace Velmora::Kax {

SoundAnnotation::SoundAnnotation(std::shared_ptr<Mosk::DAL::Sound> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
