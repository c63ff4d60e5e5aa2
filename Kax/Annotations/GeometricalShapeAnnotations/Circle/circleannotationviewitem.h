#pragma once
// The scene item of an ellipse annotation: the ellipse inscribed in the inner rectangle,
// resized by eight handles on the border rectangle. Without fill it is hit only within the
// pen thickness of its outline; in its edit state also between the inner rectangle and the
// border rectangle grown by the handle size.
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/rectshapeannotationviewitem.h"

namespace Velmora::Kax {

class CirclePredictionItem : public RectShapePrediction {
  Q_OBJECT

 public:
  CirclePredictionItem(CircleAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override { return rect_; }

 private:
  CircleAnnotation* model_;
};

class CircleAnnotationViewItem : public RectShapeAnnotationViewItem {
  Q_OBJECT

 public:
  CircleAnnotationViewItem(CircleAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  void SetEditState(bool editState) override;
  QPainterPath shape() const override { return IsInEditState() ? editHitPath_ : GetHitPath(); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::CircleAnnotationViewItem* item,
                                 Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                 Velmora::Kax::InDialogClosedShapeProperties newProperties);

 protected:
  QRectF ReadInnerRect() override { return model_->GetInnerRect(); }
  QRectF HandleRect() const override { return GetBorderRect(); }
  bool ShowsHandleCursors() const override { return hasFocus(); }
  void UpdateHitPaths() override;
  void InnerRectChanged() override;
  InDialogClosedShapeProperties ReadModelProperties() override { return ClosedShapeRecordOf(model_); }

 private:
  CircleAnnotation* model_;
  QPainterPath ellipsePath_;
  QPainterPath editHitPath_;
};

}  // namespace Velmora::Kax
