#pragma once
// The model of a sticky note (text) annotation.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class StickyNote;
}

namespace Velmora::Kax {

class StickyNoteAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  StickyNoteAnnotation(std::shared_ptr<Mosk::DAL::StickyNote> annotation, IPage* page);

  int GetType() const override { return AnnotationStickyNote; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
};

}  // namespace Velmora::Kax
