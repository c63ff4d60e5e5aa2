#pragma once
// What the views, the render thread, the editors and the conversion control see of any page.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <memory>

namespace Velmora::Tolk {
class Page;
}

namespace Velmora::Kax {

class Error;
class IAbortEvent;
class IReadOnlyDoc;

class IPage : public QObject {
  Q_OBJECT

 public:
  explicit IPage(QObject* parent = nullptr) : QObject(parent) {}
  ~IPage() override = default;

  // Whether two page objects stand for the same page.
  virtual bool operator==(const IPage& other) const = 0;
  virtual bool operator!=(const IPage& other) const = 0;
  // The owning document; its lock guards the page.
  virtual IReadOnlyDoc* GetDocument() const = 0;
  // 0 a PDF page, 1 a text page.
  virtual int GetPageKind() const = 0;
  // Counted from 1.
  virtual quint32 GetPageNumber() const = 0;
  virtual void SetPageNumber(quint32 pageNumber) = 0;
  // The page's own rotation in degrees.
  virtual int GetRotation() const = 0;
  virtual void SetRotation(int degrees, Error* err) = 0;
  // Scene coordinates, y downwards.
  virtual QRectF GetMediaBox() const = 0;
  virtual QRectF GetCropBox() const = 0;
  virtual double GetUserUnitInInches() const = 0;
  virtual double GetUserUnit() const = 0;
  // Draws the page into the image at the image's size: the whole page for an empty list,
  // otherwise each region in turn. The render thread passes false, printing true.
  virtual void Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>& regions,
                      bool forPrinting) = 0;
  // True until a rendering of the page failed.
  virtual bool IsRenderable() const = 0;
  virtual void SetTolkPage(std::shared_ptr<Tolk::Page> page) = 0;

 signals:
  void PageContentChanged(quint32 pageNumber, QList<QRectF> regions);
};

}  // namespace Velmora::Kax
