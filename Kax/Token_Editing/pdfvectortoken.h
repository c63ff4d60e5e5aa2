/*
 * A path token whose public geometry queries each go straight to a Guarded helper inherited from
 * the base, while the protected overrides supply its class name and failure texts.
 */
#pragma once
// A painted path of a page.
#include "Kax/Token_Editing/pdfpathtoken.h"

namespace Velmora::Mosk::DAL {
class VectorToken;
}

namespace Velmora::Kax {

class PdfVectorToken : public PdfPathToken {
  Q_OBJECT

 public:
  PdfVectorToken(std::shared_ptr<Mosk::DAL::VectorToken> token, int index, PdfPage* page);

  bool IsInside(qreal x, qreal y) override { return GuardedIsInside(x, y); }
  QRectF GetBoundingRectangle() override { return GuardedBoundingRectangle(); }
  void GetBoundingArea(QRectF& area, QTransform& matrix) override { GuardedBoundingArea(area, matrix); }

 protected:
  const char* ClassName() const override { return "Velmora::Kax::PdfVectorToken"; }
  const char* UnknownText(const char* operation) const override;

 private:
  // Shares ownership, so the token lives at least as long as this object.
  std::shared_ptr<Mosk::DAL::VectorToken> vector_;
};

}  // namespace Velmora::Kax
