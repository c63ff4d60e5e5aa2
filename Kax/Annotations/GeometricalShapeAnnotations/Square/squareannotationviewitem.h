#pragma once
// The scene item of a rectangle annotation: the inner rectangle drawn with a cosmetic pen,
// resized by eight handles on the inner rectangle. Without fill it is hit only within the pen
// thickness plus 2 of its edges.
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/rectshapeannotationviewitem.h"

namespace Velmora::Kax {

class SquareAnnotationPrediction : public RectShapePrediction {
  Q_OBJECT

 public:
  SquareAnnotationPrediction(SquareAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override { return rect_.adjusted(-5, -5, 5, 5); }

 private:
  SquareAnnotation* model_;
};

class SquareAnnotationViewItem : public RectShapeAnnotationViewItem {
  Q_OBJECT

 public:
  SquareAnnotationViewItem(SquareAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::SquareAnnotationViewItem* item,
                                 Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                 Velmora::Kax::InDialogClosedShapeProperties newProperties);

 protected:
  QRectF ReadInnerRect() override { return model_->GetInnerRect(); }
  QRectF HandleRect() const override { return GetInnerRect(); }
  bool ShowsHandleCursors() const override { return IsInEditState(); }
  void UpdateHitPaths() override;
  InDialogClosedShapeProperties ReadModelProperties() override { return ClosedShapeRecordOf(model_); }

 private:
  SquareAnnotation* model_;
};

}  // namespace Velmora::Kax
