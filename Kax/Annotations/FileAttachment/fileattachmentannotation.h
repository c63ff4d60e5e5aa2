#pragma once
// The model of a file attachment annotation, a file embedded in the document shown as an icon.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class FileAttachment;
}

namespace Velmora::Kax {

class FileAttachmentAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  FileAttachmentAnnotation(std::shared_ptr<Mosk::DAL::FileAttachment> annotation, IPage* page);

  int GetType() const override { return AnnotationFileAttachment; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
