#pragma once
// The graphics item of one page of a document view. It shows the last image rendered for its
// page, stretched over its rectangle; the view's zoom is the item's scale and the page's and
// the view's rotation its rotation. Item coordinates are the page's rectangle at zoom 1 in
// pixels of the screen's logical resolution, its top-left corner at the origin.
//
// Render state: 1 needs a render, 2 a render was requested (the last job is pending), 0 the
// image is current.
#include <QGraphicsObject>
#include <QImage>

#include "Kax/renderer.h"

namespace Velmora::Kax {

class BasicDocView;
class IPage;

// Draws `image` unscaled, one image pixel on one device pixel, from the whole device pixel
// nearest the top-left corner of `bounds`, when the painter's transform only scales, mirrors or
// turns by quarter turns; answers false, having drawn nothing, under any other transform.
bool DrawImageOnWholePixels(QPainter* painter, const QRectF& bounds, const QImage& image);

class BasicPageItem : public QGraphicsObject {
  Q_OBJECT

 public:
  BasicPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent = nullptr);

  // The bounding rectangle an item of the page has: its crop box at zoom 1, in pixels.
  static QRectF BoundsFor(IPage* page);

  // The size of image to render: the rectangle at the item's scale, within
  // Limits::kMaxViewImagePixels (the same aspect, smaller, beyond it).
  virtual QSize GetPixelSize() const;
  // Takes the image only when a render was requested, the page is the item's and the job is
  // the item's last job.
  virtual void SetImage(QImage image, IPage* page, RenderJob job);
  virtual void ClearImage();
  // The rotation from the view's and the page's own.
  virtual void UpdateRotation();
  virtual void SetRotation(int rotation);

  // Shows an image whatever the state (the image is then current).
  void SetImage(const QImage& image);
  bool HasImage() const { return !image_.isNull(); }
  QImage GetImage() const { return image_; }

  IPage* GetPage() const { return page_; }
  quint32 GetPageNo() const;
  BasicDocView* GetView() const { return view_; }
  quint16 GetRotation() const { return rotation_; }
  int GetRenderState() const { return renderState_; }
  void SetRenderState(int state) { renderState_ = state; }
  const RenderJob& GetLastJob() const { return lastJob_; }
  void SetLastJob(const RenderJob& job) { lastJob_ = job; }
  // The job of no page that marks "nothing pending".
  static RenderJob NoJob();

  // Sets the zoom; a changed pixel size makes the item need a render.
  void SetZoom(double zoom);

  // Pixels per page unit at zoom 1.
  double GetScaleX() const;
  double GetScaleY() const;

  // Page units to item coordinates and back.
  QRectF MapRectFromPage(const QRectF& rect) const;
  QPointF MapPointFromPage(const QPointF& point) const;
  QPointF MapPointToPage(const QPointF& point) const;

  // Filled over the image when both sides are above 0; neither call repaints.
  void SetHighlightRect(const QRectF& rect) { highlight_ = rect; }
  void ClearHighlightRect() { highlight_ = QRectF(); }
  QRectF GetHighlightRect() const { return highlight_; }

  // Moves the item so that its scene bounding rectangle's top-left lands on (x, y).
  void MoveTo(double x, double y);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  int renderState_ = 1;
  RenderJob lastJob_;
  IPage* page_;
  QImage image_;
  BasicDocView* view_;
  quint16 rotation_ = 0;
  QRectF highlight_;
  QRectF bounds_;
  // The top-left corner of the page rectangle, page units.
  QPointF origin_;
};

}  // namespace Velmora::Kax
