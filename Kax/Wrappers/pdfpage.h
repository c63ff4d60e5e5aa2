#pragma once
// The application's page of an open PDF document: the PDF library's page handle with its
// boxes, rotation and user unit, drawn (as currently edited) straight into the views' images.
#include <QImage>
#include <QList>
#include <QRectF>
#include <memory>

#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Mosk::DAL {
class Page;
}

namespace Velmora::Kax {

class PDFPageContentEditor;

class PdfPage : public BasicConversionPage {
  Q_OBJECT

 public:
  // Reads the page's rotation, user unit and boxes, and makes the content editor of pages 1
  // to 10; library errors pass through.
  PdfPage(BasicConversionDocument* document, std::shared_ptr<Mosk::DAL::Page> page, quint32 pageNumber);
  ~PdfPage() override;

  // Equal when both are PDF pages over the same page dictionary.
  bool operator==(const IPage& other) const override;
  bool operator!=(const IPage& other) const override;
  IReadOnlyDoc* GetDocument() const override { return document_; }
  int GetPageKind() const override { return 0; }
  quint32 GetPageNumber() const override { return pageNumber_; }
  void SetPageNumber(quint32 pageNumber) override { pageNumber_ = pageNumber; }
  int GetRotation() const override { return rotation_; }
  // A multiple of 90 (any sign); failures come back through `err` and keep the rotation.
  void SetRotation(int degrees, Error* err) override;
  // Turns the page by `degrees` more (a multiple of 90, any sign), as SetRotation does.
  virtual void RotateBy(int degrees, Error* err);
  QRectF GetMediaBox() const override { return mediaBox_; }
  QRectF GetCropBox() const override { return cropBox_; }
  double GetUserUnitInInches() const override { return userUnit_ / 72.0; }
  double GetUserUnit() const override { return userUnit_; }
  // Draws the crop box (or each region) into the RGB888 image, unturned. An abort ends with
  // the library's code 16 and leaves the page renderable; any other failure clears the flag.
  // The caller holds the document lock.
  void Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>& regions,
              bool forPrinting) override;
  // One area in page units, y downwards; an empty rectangle draws the whole crop box.
  void RenderArea(QImage* image, const std::shared_ptr<IAbortEvent>& abortEvent, const QRectF& area,
                  bool forPrinting);
  bool IsRenderable() const override { return renderable_; }

  // Form fields are drawn into the page images themselves until they get images of their own.
  bool FormFieldsNeedRendering(double scale, int width, int height) const;
  void RenderFormFields(double scale, double xResolution, double yResolution, int width, int height);

  const std::shared_ptr<Mosk::DAL::Page>& GetLibraryPage() const { return page_; }
  // The page's content editor, made on first request for pages after the tenth; null when the
  // library cannot make one (logged).
  PDFPageContentEditor* GetContentEditor();
  bool HasContentEditor() const { return contentEditor_ != nullptr; }

 public slots:
  // Tells the views that these areas of the page's content changed.
  void UpdatePageArea(QList<QRectF> areas);

 private:
  void CreateContentEditor();

  std::shared_ptr<Mosk::DAL::Page> page_;
  IReadOnlyDoc* document_;
  quint32 pageNumber_;
  QRectF cropBox_;
  QRectF mediaBox_;
  int rotation_ = 0;
  double userUnit_ = 1.0;
  bool renderable_ = true;
  PDFPageContentEditor* contentEditor_ = nullptr;
};

}  // namespace Velmora::Kax
