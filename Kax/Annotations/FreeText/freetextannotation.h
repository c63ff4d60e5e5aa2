#pragma once
// The model of a free text annotation: a box of text on the page, with an optional callout.
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class FreeText;
}

namespace Velmora::Kax {

class FreeTextAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  FreeTextAnnotation(std::shared_ptr<Mosk::DAL::FreeText> annotation, IPage* page);
  ~FreeTextAnnotation() override;

  int GetType() const override { return AnnotationFreeText; }
  // Moves the rectangle only until the model moves its own points as well.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }
  // The box the text is laid out in: the bounding rectangle less the inner indents (RD), in
  // scene coordinates. The bounding rectangle itself without indents or when they cannot be read.
  QRectF GetTextEditRect();
  // Reads the text edit rectangle, keeps it and returns it.
  QRectF CacheTextEditRect();
  // The rectangle kept by the last CacheTextEditRect; (0, 0, 0, 0) before the first.
  QRectF GetCachedTextEditRect() const { return textEditRect_; }

 private:
  std::shared_ptr<Mosk::DAL::FreeText> freeText_;
  QRectF textEditRect_{0, 0, 0, 0};
};

}  // namespace Velmora::Kax
