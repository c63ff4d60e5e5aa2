#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotationviewitem.h"

#include <QPainter>

namespace Velmora::Kax {

CirclePredictionItem::CirclePredictionItem(CircleAnnotation* model, QGraphicsItem* parent)
    : RectShapePrediction(model->GetLineDashPattern(), true, parent), model_(model) {
  connect(model_, &CircleAnnotation::LineDashPatternChanged, this, &RectShapePrediction::SetDashPattern);
}

CircleAnnotationViewItem::CircleAnnotationViewItem(CircleAnnotation* model, MainDocViewPageItem* pageItem,
                                                   QGraphicsItem* parent)
    : RectShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  SetUpFromModel(new CirclePredictionItem(model_, this));
  connect(model_, &CircleAnnotation::LineWidthChanged, this, &CircleAnnotationViewItem::SetPenThickness);
  connect(model_, &CircleAnnotation::LineDashPatternChanged, this,
          &CircleAnnotationViewItem::SetLineDashPattern);
  connect(model_, &CircleAnnotation::InnerColorChanged, this, &CircleAnnotationViewItem::SetFillColor);
  connect(model_, &Annotation::AnnotationColorChanged, this, &CircleAnnotationViewItem::SetColor);
}

void CircleAnnotationViewItem::InnerRectChanged() {
  ellipsePath_ = QPainterPath();
  ellipsePath_.addEllipse(GetInnerRect());
}

void CircleAnnotationViewItem::UpdateHitPaths() {
  const QRectF inner = GetInnerRect();
  const qreal t = GetPenThickness();
  QPainterPath hit;
  if (GetFillColor().alpha() == 0) {
    hit.addEllipse(inner.center(), inner.width() / 2 + t, inner.height() / 2 + t);
    hit.addEllipse(inner.center(), inner.width() / 2 - t, inner.height() / 2 - t);
  } else {
    hit.addEllipse(inner);
  }
  SetHitPath(hit);
  const qreal s = GetHandleSize();
  editHitPath_ = QPainterPath();
  editHitPath_.addRect(GetBorderRect().adjusted(-s, -s, s, s));
  editHitPath_.addRect(inner);
  editHitPath_.addPath(hit);
}

void CircleAnnotationViewItem::SetEditState(bool editState) {
  prepareGeometryChange();
  RectShapeAnnotationViewItem::SetEditState(editState);
}

void CircleAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget* widget) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-5, -5, 5, 5));
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(ellipsePath_, QBrush(DrawnColor(GetFillColor())));
  QPen pen(DrawnColor(GetColor()), GetPenThickness(), Qt::SolidLine, Qt::RoundCap);
  ApplyDashPattern(pen, GetLineDashPattern());
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawEllipse(GetInnerRect());
  if (IsInEditState()) PaintRectHandles(painter, GetBorderRect());
  painter->restore();
  RectShapeAnnotationViewItem::paint(painter, option, widget);
}

void CircleAnnotationViewItem::ShowPropertiesDialog() {
  InDialogClosedShapeProperties before, after;
  if (RunClosedShapeDialog(&before, &after)) emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
