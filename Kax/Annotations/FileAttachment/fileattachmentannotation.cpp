#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"

#include "pdf/dal/fileattachment.h"

namespace Velmora::Kax {

FileAttachmentAnnotation::FileAttachmentAnnotation(std::shared_ptr<Mosk::DAL::FileAttachment> annotation,
                                                   IPage* page)
    : MarkupAnnotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
