#include "Kax/Annotations/FreeText/freetextannotation.h"

#include "pdf/dal/freetext.h"

namespace Velmora::Kax {

FreeTextAnnotation::FreeTextAnnotation(std::shared_ptr<Mosk::DAL::FreeText> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), freeText_(std::move(annotation)) {}

FreeTextAnnotation::~FreeTextAnnotation() = default;

QRectF FreeTextAnnotation::GetTextEditRect() {
  const QRectF box = GetBoundingRect();
  // Top, bottom, left, right; all -1 when the annotation has no RD.
  Mosk::DAL::FreeText::Insets insets{-1, -1, -1, -1};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetTextEditRect",
                   [&] { insets = freeText_->GetInnerIndent(); }))
    return box;
  if (insets[0] == -1 && insets[1] == -1 && insets[2] == -1 && insets[3] == -1) return box;
  return box.adjusted(insets[2], insets[0], -insets[3], -insets[1]);
}

QRectF FreeTextAnnotation::CacheTextEditRect() {
  textEditRect_ = GetTextEditRect();
  return textEditRect_;
}

}  // namespace Velmora::Kax
