#pragma once
// The scene item base of the shape annotations (circle, square, polygon, line, polyline, ink,
// stamp): the markup item plus a whole-unit line width, a dash pattern, a fill colour and the
// shape rectangle of the point-based shapes. It draws nothing itself; it holds what the
// shapes share: the drawn colours, the handle pen, the eight handles of a rectangle and their
// cursors, the moving and resizing of a drag preview kept inside the page, and the exchange
// with the closed-shape options dialog.
//
// While the user drags, only the preview moves; on release the item reports the change as a
// request in page space and waits for its model to change.
#include <QColor>
#include <QMetaType>
#include <QPen>
#include <QRectF>
#include <algorithm>

#include "Kax/Annotations/annotationviewprediciton.h"
#include "Kax/Annotations/markupannotationviewitem.h"

class QGraphicsSceneMouseEvent;

namespace Velmora::Kax {

// The values the closed-shape options dialog edits.
struct InDialogClosedShapeProperties {
  QColor lineColor;
  QColor fillColor;
  qreal lineWidth = 0;
  qreal opacity = 0;
  DashPattern dashPattern;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogClosedShapeProperties& other) const {
    return lineColor == other.lineColor && fillColor == other.fillColor && lineWidth == other.lineWidth &&
           opacity == other.opacity && dashPattern == other.dashPattern && title == other.title &&
           subject == other.subject;
  }
};

// The bits of the eight handles of a rectangle.
enum ShapeHandle : int { HandleLeft = 1, HandleRight = 2, HandleTop = 4, HandleBottom = 8 };

// The preview of the rectangle-based shapes: a 1 unit wide blue outline of its rectangle,
// dashed as the model's outline.
class RectShapePrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  RectShapePrediction(const DashPattern& pattern, bool ellipse, QGraphicsItem* parent);

  QRectF GetRect() const { return rect_; }
  DashPattern GetDashPattern() const { return dashPattern_; }
  void SetRectSize(qreal width, qreal height) override;
  void SetBoundingRect(const QRectF& rect) override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetDashPattern(Velmora::Kax::DashPattern pattern);

 protected:
  QRectF rect_;

 private:
  DashPattern dashPattern_;
  bool ellipse_;
};

// The record of a closed-shape model (circle, square, polygon).
template <class Model>
InDialogClosedShapeProperties ClosedShapeRecordOf(Model* model) {
  return {model->GetColor(),           model->GetInnerColor(), model->GetLineWidth(), model->GetOpacity(),
          model->GetLineDashPattern(), model->GetTitle(),      model->GetSubject()};
}

class GeometricalShapeAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  GeometricalShapeAnnotationViewItem(MarkupAnnotation* annotation, MainDocViewPageItem* pageItem,
                                     QGraphicsItem* parent);

  int GetPenThickness() const { return penThickness_; }
  QColor GetFillColor() const { return fillColor_; }
  DashPattern GetLineDashPattern() const { return lineDashPattern_; }
  QRectF GetShapeRect() const { return shapeRect_; }

  // The handle bits of every handle of `rect` closer than `size` to `point`; 0 for none.
  static int HitTestHandles(const QRectF& rect, qreal size, const QPointF& point);
  // The resize cursor of the handle bits on an item turned by `rotation` degrees.
  static Qt::CursorShape HandleCursor(int bits, qreal rotation);
  // max(low, min(value, high)): when low exceeds high, low wins.
  static qreal BoundBetween(qreal value, qreal low, qreal high) { return std::max(low, std::min(value, high)); }

 public slots:
  // Truncated toward zero.
  virtual void SetPenThickness(qreal thickness);
  virtual void SetLineDashPattern(Velmora::Kax::DashPattern pattern);
  virtual void SetFillColor(QColor color);

 protected:
  // `color` with its alpha set to the opacity, unless it is the transparent colour.
  QColor DrawnColor(const QColor& color) const;
  // Blue points 7 units wide, square.
  static QPen HandlePen();
  // The outline pen of the open shapes: cosmetic, the pen thickness wide, dashed by the line
  // dash pattern, round caps, the drawn colour.
  QPen ShapeLinePen() const;
  // Draws the eight handles of `rect` (antialiasing off).
  void PaintRectHandles(QPainter* painter, const QRectF& rect) const;
  void SetShapeRect(const QRectF& rect) { shapeRect_ = rect; }

  // Whether a move may drag: the left button alone, on an editable item in its edit state.
  bool MayDrag(QGraphicsSceneMouseEvent* event) const;
  // Whether a release reports: the left button on an editable item in its edit state, more
  // than 1 unit from `pressPosition`.
  bool MayReport(QGraphicsSceneMouseEvent* event, const QPointF& pressPosition) const;
  // Moves the preview by the event's step, keeping `previewRect` (preview coordinates) inside
  // the page item.
  void MovePreview(QGraphicsSceneMouseEvent* event, const QRectF& previewRect);
  // `point`, in `preview`'s coordinates, moved onto the page item's rectangle (a rectangle
  // 1e9 units from the origin each way without a page item).
  QPointF KeepOnPage(const QGraphicsItem* preview, const QPointF& point) const;
  // Moves the preview's edges named by `bits` by the event's step; no edge leaves the page
  // and the rectangle keeps 5 units in each direction.
  void ResizePreview(QGraphicsSceneMouseEvent* event, int bits, RectShapePrediction* preview);
  // The page-space offset from `from` to `to` (item coordinates).
  QPointF PdfOffset(const QPointF& from, const QPointF& to) const {
    return MapPointToPdf(to) - MapPointToPdf(from);
  }
  // The rectangle a resized preview proposes: its rectangle in page space grown by the
  // model's rectangle differences (`bounds` less `inner`).
  QRectF ResizedBoundingRect(RectShapePrediction* preview, const QRectF& bounds, const QRectF& inner) const;

  // The model's values as the dialog edits them.
  virtual InDialogClosedShapeProperties ReadModelProperties() = 0;
  // Runs the closed-shape dialog preset from the model, previews its changes on the item,
  // then shows the model's values again. True when it was accepted, with the model's values
  // in `before` and the dialog's in `after`.
  bool RunClosedShapeDialog(InDialogClosedShapeProperties* before, InDialogClosedShapeProperties* after);

 private:
  int penThickness_ = 0;
  QColor fillColor_;
  DashPattern lineDashPattern_;
  QRectF shapeRect_ = QRectF(0, 0, 0, 0);
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogClosedShapeProperties)
