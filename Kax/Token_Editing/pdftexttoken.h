#pragma once
// A text run of a page. The library keeps a text run's rotation with the page view's sign and
// its skew axes as the page view names them, unlike images and paths.
#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Mosk::DAL {
class TextToken;
}

namespace Velmora::Kax {

class PdfTextToken : public PdfToken {
  Q_OBJECT

 public:
  PdfTextToken(std::shared_ptr<Mosk::DAL::TextToken> token, int index, PdfPage* page);

  qreal GetRotate() override;
  qreal GetSkewX() override;
  void SkewX(QPointF p, qreal angle) override;
  qreal GetSkewY() override;
  void SkewY(QPointF p, qreal angle) override;
  void GetSkew(qreal& kx, qreal& ky) override;
  void Skew(QPointF p, qreal kx, qreal ky) override;
  bool IsInside(qreal x, qreal y) override { return GuardedIsInside(x, y); }
  QRectF GetBoundingRectangle() override { return GuardedBoundingRectangle(); }
  void GetBoundingArea(QRectF& area, QTransform& matrix) override { GuardedBoundingArea(area, matrix); }
  using PdfToken::GetTranslate;
  // The translation as a point.
  virtual QPointF GetTranslate();

 protected:
  const char* ClassName() const override { return "Velmora::Kax::PdfTextToken"; }
  const char* UnknownText(const char*) const override { return "Some unknown exception is caught"; }

 private:
  std::shared_ptr<Mosk::DAL::TextToken> text_;
};

}  // namespace Velmora::Kax
