/*
 * Gives an image its own move, hit test and bounds through the image-typed library token. Page y
 * is negated going in, and library rectangles become page rectangles coming out.
 */
#include "Kax/Token_Editing/pdfimagetoken.h"

#include "Kax/geometry.h"
#include "pdf/edit/imagetoken.h"

namespace Velmora::Kax {

// The base is built first from a copy of the pointer, so token can then be moved into image_.
PdfImageToken::PdfImageToken(std::shared_ptr<Mosk::DAL::ImageToken> token, int index, PdfPage* page)
    : PdfToken(token, 3, index, page), image_(std::move(token)) {}

// ClassName is not overridden here, so a failed move is logged as PdfToken::Translate.
void PdfImageToken::Translate(qreal dx, qreal dy) {
  Guarded("Translate", [&] { image_->TranslateWithClip(dx, -dy); });
}

bool PdfImageToken::IsInside(qreal x, qreal y) {
  bool inside = false;
  Locked([&] { inside = image_->IsInside(x, -y); });
  return inside;
}

QRectF PdfImageToken::GetBoundingRectangle() {
  Mosk::DAL::Rect r;
  Locked([&] { image_->GetBoundingRectangle(r); });
  return PdfRectToSceneRect(PdfRect{r.x1, r.y1, r.x2, r.y2});
}

void PdfImageToken::GetBoundingArea(QRectF& area, QTransform& matrix) {
  Mosk::DAL::Rect r;
  Mosk::Matrix m;
  Locked([&] { image_->GetBoundingArea(r, m); });
  area = PdfRectToSceneRect(PdfRect{r.x1, r.y1, r.x2, r.y2});
  matrix = QTransform(m.a, m.b, 0, m.c, m.d, 0, m.e, m.f, 1);
}

}  // namespace Velmora::Kax
