#pragma once
// The application's page of an open plain-text document: a text library page drawn into the
// views' images. Text pages have no rotation and one box, the page rectangle.
#include <memory>

#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Fenn {
class Page;
}

namespace Velmora::Kax {

class TextPage : public BasicConversionPage {
  Q_OBJECT

 public:
  TextPage(BasicConversionDocument* document, std::shared_ptr<Fenn::Page> page);
  ~TextPage() override;

  // Equal when the other is a text page with the same number (of any document).
  bool operator==(const IPage& other) const override;
  bool operator!=(const IPage& other) const override { return !(*this == other); }
  IReadOnlyDoc* GetDocument() const override { return document_; }
  int GetPageKind() const override { return 1; }
  quint32 GetPageNumber() const override { return pageNumber_; }
  void SetPageNumber(quint32 pageNumber) override { pageNumber_ = pageNumber; }
  int GetRotation() const override { return 0; }
  void SetRotation(int, Error*) override {}
  QRectF GetMediaBox() const override { return pageRect_; }
  QRectF GetCropBox() const override { return pageRect_; }
  double GetUserUnitInInches() const override { return 1.0 / 72; }
  double GetUserUnit() const override { return 1.0; }
  // Draws the whole page into the RGB888 image at the image's size; the regions are not used.
  // A failure other than an abort clears the renderable flag.
  void Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>& regions,
              bool forPrinting) override;
  bool IsRenderable() const override { return renderable_; }

 private:
  IReadOnlyDoc* document_;
  std::shared_ptr<Fenn::Page> page_;
  quint32 pageNumber_;
  QRectF pageRect_;
  bool renderable_ = true;
};

}  // namespace Velmora::Kax
