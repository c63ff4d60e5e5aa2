#include "Kax/Annotations/StickyNote/stickynoteannotation.h"

#include "pdf/dal/stickynote.h"

namespace Velmora::Kax {

StickyNoteAnnotation::StickyNoteAnnotation(std::shared_ptr<Mosk::DAL::StickyNote> annotation, IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
