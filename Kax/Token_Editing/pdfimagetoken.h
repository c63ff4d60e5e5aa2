#pragma once
// An image of a page (an inline image or an image XObject drawn by Do). Its hit and bounding
// queries let a library failure through to the caller.
#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Mosk::DAL {
class ImageToken;
}

namespace Velmora::Kax {

class PdfImageToken : public PdfToken {
  Q_OBJECT

 public:
  PdfImageToken(std::shared_ptr<Mosk::DAL::ImageToken> token, int index, PdfPage* page);

  // Moves the image together with the clipping paths that clip it alone, so that a clipped
  // image keeps its clip; a clip shared with other objects stays where it is.
  void Translate(qreal dx, qreal dy) override;
  bool IsInside(qreal x, qreal y) override;
  QRectF GetBoundingRectangle() override;
  void GetBoundingArea(QRectF& area, QTransform& matrix) override;

 private:
  std::shared_ptr<Mosk::DAL::ImageToken> image_;
};

}  // namespace Velmora::Kax
