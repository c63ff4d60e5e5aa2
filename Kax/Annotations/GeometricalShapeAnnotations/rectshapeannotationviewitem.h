#pragma once
// What the circle and square items share: a shape drawn in the inner rectangle (the
// annotation rectangle less its rectangle differences), moved by a drag and resized by eight
// handles through a preview of the inner rectangle, and the closed-shape options dialog.
// A resize proposes the preview's rectangle grown by the model's rectangle differences.
#include <QPainterPath>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

namespace Velmora::Kax {

class RectShapeAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  RectShapeAnnotationViewItem(MarkupAnnotation* annotation, MainDocViewPageItem* pageItem,
                              QGraphicsItem* parent);

  QRectF GetInnerRect() const { return innerRect_; }
  int GetHandleBits() const { return handleBits_; }
  void SetBorderRectSize(qreal width, qreal height) override;
  QPainterPath shape() const override { return hitPath_; }

 public slots:
  void SetInnerRect(QRectF pageRect);
  void SetBorderRect(QRectF pageRect) override;
  void SetFillColor(QColor color) override;

 protected:
  // The subtype's model reads.
  virtual QRectF ReadInnerRect() = 0;
  // The rectangle that carries the handles.
  virtual QRectF HandleRect() const = 0;
  // Whether hovering shows the resize cursors.
  virtual bool ShowsHandleCursors() const = 0;
  // Rebuilds the hit path from the inner rectangle, the pen thickness and the fill.
  virtual void UpdateHitPaths() = 0;
  // The inner rectangle changed (after the geometry change was announced).
  virtual void InnerRectChanged() {}

  // Reads the geometry and the pen from the model and creates the preview; the subtype's
  // constructor calls it once its own members are ready.
  void SetUpFromModel(RectShapePrediction* preview);
  void SetHitPath(const QPainterPath& path) { hitPath_ = path; }
  QPainterPath GetHitPath() const { return hitPath_; }
  RectShapePrediction* GetRectPrediction() const { return preview_; }

  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // Puts the preview back on the inner rectangle.
  void ResetPrediction();

  QRectF innerRect_;
  int handleBits_ = 0;
  QPointF pressPosition_;
  QPainterPath hitPath_;
  RectShapePrediction* preview_ = nullptr;
};

}  // namespace Velmora::Kax
