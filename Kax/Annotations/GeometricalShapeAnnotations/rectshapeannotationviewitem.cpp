/*
 * Handles the geometry and the mouse for a shape drawn in an inner rectangle. A press records the
 * handle and the position, moves change the preview alone, and a release converts the preview into
 * a move or resize request. The item's own rectangle changes later, through SetInnerRect or
 * SetBorderRect, which take page space and store item coordinates. Each change of the inner
 * rectangle is passed on through InnerRectChanged before anything that depends on it is rebuilt.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/rectshapeannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

namespace Velmora::Kax {

RectShapeAnnotationViewItem::RectShapeAnnotationViewItem(MarkupAnnotation* annotation,
                                                         MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(annotation, pageItem, parent) {}

// Calls pure virtual reads of the subtype, so it cannot run from this class's own constructor.
void RectShapeAnnotationViewItem::SetUpFromModel(RectShapePrediction* preview) {
  innerRect_ = MapRectFromPdf(ReadInnerRect());
  InnerRectChanged();
  const InDialogClosedShapeProperties model = ReadModelProperties();
  // The qualified calls bypass the overrides; SetFillColor of this class would rebuild the hit
  // path here, before the single rebuild below.
  GeometricalShapeAnnotationViewItem::SetPenThickness(model.lineWidth);
  GeometricalShapeAnnotationViewItem::SetLineDashPattern(model.dashPattern);
  GeometricalShapeAnnotationViewItem::SetFillColor(model.fillColor);
  UpdateHitPaths();
  preview_ = preview;
  preview_->SetBoundingRect(preview_->mapRectFromParent(innerRect_));
  SetPrediction(preview_);
  preview_->SetVisible(false);
}

void RectShapeAnnotationViewItem::ResetPrediction() {
  if (preview_) preview_->SetBoundingRect(preview_->mapRectFromParent(innerRect_));
}

void RectShapeAnnotationViewItem::SetInnerRect(QRectF pageRect) {
  prepareGeometryChange();
  innerRect_ = MapRectFromPdf(pageRect);
  InnerRectChanged();
  ResetPrediction();
  UpdateHitPaths();
}

// Only the border comes from the argument; the inner rectangle is read again from the model, which
// must therefore hold its new values before this call.
void RectShapeAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  GeometricalShapeAnnotationViewItem::SetBorderRect(pageRect);
  prepareGeometryChange();
  innerRect_ = MapRectFromPdf(ReadInnerRect());
  InnerRectChanged();
  ResetPrediction();
  UpdateHitPaths();
  update();
}

void RectShapeAnnotationViewItem::SetFillColor(QColor color) {
  GeometricalShapeAnnotationViewItem::SetFillColor(color);
  UpdateHitPaths();
}

// Both arguments are increments: an inner rectangle of 100 by 50 given (10, -5) becomes 110 by 45.
// The base class receives the resulting border size instead.
void RectShapeAnnotationViewItem::SetBorderRectSize(qreal width, qreal height) {
  prepareGeometryChange();
  innerRect_.setSize(innerRect_.size() + QSizeF(width, height));
  InnerRectChanged();
  GeometricalShapeAnnotationViewItem::SetBorderRectSize(GetBorderRect().width() + width,
                                                        GetBorderRect().height() + height);
}

void RectShapeAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  if (!ShowsHandleCursors()) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  // The page rotation is included because the handles turn with the page while a cursor keeps its
  // direction on screen.
  setCursor(HandleCursor(HitTestHandles(HandleRect(), GetHandleSize(), event->pos()), GetPageRotation()));
}

void RectShapeAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Cleared for every press, so that a handle from an earlier drag cannot turn a move into a
  // resize. Left and top together give 1 + 4 = 5.
  handleBits_ = 0;
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    handleBits_ = HitTestHandles(HandleRect(), GetHandleSize(), event->pos());
    pressPosition_ = event->pos();
    if (handleBits_ == 0) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void RectShapeAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!MayDrag(event) || !preview_) return;
  if (handleBits_ != 0)
    ResizePreview(event, handleBits_, preview_);
  else
    MovePreview(event, preview_->GetRect());
}

void RectShapeAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (preview_) preview_->SetVisible(false);
  if (preview_ && MayReport(event, pressPosition_)) {
    if (handleBits_ == 0) {
      // Mapping to the parent includes the distance the preview was dragged. It must be read
      // before ResetPrediction puts the preview back.
      const QPointF moved = preview_->mapToParent(preview_->GetRect().topLeft());
      const QPointF offset = PdfOffset(innerRect_.topLeft(), moved);
      ResetPrediction();
      emit ItemMoved(this, offset);
    } else {
      const QRectF old = GetAnnotation()->GetBoundingRect();
      // With bounds 100 wide and an inner rectangle 96 wide, a preview resized to 120 proposes
      // 124, so the margins survive the resize.
      const QRectF proposed = ResizedBoundingRect(preview_, old, ReadInnerRect());
      ResetPrediction();
      emit BoundingRectChanged(this, old, proposed);
    }
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

}  // namespace Velmora::Kax
