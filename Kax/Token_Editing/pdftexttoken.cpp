/*
 * Applies the sign and axis conventions of text runs: rotation is read unchanged, and skews are
 * negated without exchanging the axes. The calls go through the base's Guarded, so a failure is
 * logged there.
 */
#include "Kax/Token_Editing/pdftexttoken.h"

#include "pdf/edit/texttoken.h"

namespace Velmora::Kax {

PdfTextToken::PdfTextToken(std::shared_ptr<Mosk::DAL::TextToken> token, int index, PdfPage* page)
    : PdfToken(token, 1, index, page), text_(std::move(token)) {}

qreal PdfTextToken::GetRotate() {
  double v = 0;
  return Guarded("GetRotate", [&] { v = text_->GetRotate(); }) ? v : 0;
}

qreal PdfTextToken::GetSkewX() {
  double v = 0;
  return Guarded("GetSkewX", [&] { v = text_->GetSkewX(); }) ? -v : 0;
}

void PdfTextToken::SkewX(QPointF p, qreal angle) {
  Guarded("SkewX", [&] { text_->SkewX(p.x(), -p.y(), -angle); });
}

qreal PdfTextToken::GetSkewY() {
  double v = 0;
  return Guarded("GetSkewY", [&] { v = text_->GetSkewY(); }) ? -v : 0;
}

void PdfTextToken::SkewY(QPointF p, qreal angle) {
  Guarded("SkewY", [&] { text_->SkewY(p.x(), -p.y(), -angle); });
}

// A library skew of (5, 0) gives kx = -5 and ky = 0, where the base version would give kx = 0 and
// ky = -5. On failure both outputs keep the caller's values.
void PdfTextToken::GetSkew(qreal& kx, qreal& ky) {
  double x = 0, y = 0;
  if (!Guarded("GetSkew", [&] { text_->GetSkew(x, y); })) return;
  kx = -x;
  ky = -y;
}

void PdfTextToken::Skew(QPointF p, qreal kx, qreal ky) {
  Guarded("Skew", [&] { text_->Skew(p.x(), -p.y(), -kx, -ky); });
}

// The two-argument form leaves its outputs alone on failure, so the zeros set here become the
// result.
QPointF PdfTextToken::GetTranslate() {
  qreal x = 0, y = 0;
  PdfToken::GetTranslate(x, y);
  return QPointF(x, y);
}

}  // namespace Velmora::Kax
