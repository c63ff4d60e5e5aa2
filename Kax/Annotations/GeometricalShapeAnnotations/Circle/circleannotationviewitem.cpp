/*
 * Draws an ellipse annotation, works out where the mouse hits it and passes on the result of its
 * options dialog. Model signals feed the setters of the item, and the overridden hooks rebuild the
 * ellipse path and the hit paths from the inner rectangle, pen thickness and fill. Painting
 * prefers the file's own appearance and otherwise draws the fill first and the border over it.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotationviewitem.h"

#include <QPainter>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

CirclePredictionItem::CirclePredictionItem(CircleAnnotation* model, QGraphicsItem* parent)
    : RectShapePrediction(model->GetLineDashPattern(), true, parent), model_(model) {
  connect(model_, &CircleAnnotation::LineDashPatternChanged, this, &RectShapePrediction::SetDashPattern);
}

CircleAnnotationViewItem::CircleAnnotationViewItem(CircleAnnotation* model, MainDocViewPageItem* pageItem,
                                                   QGraphicsItem* parent)
    : RectShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // Runs in this constructor and not in the base's, where model_ would be unset and the overrides
  // of this class, such as ReadInnerRect, not yet reachable.
  SetUpFromModel(new CirclePredictionItem(model_, this));
  connect(model_, &CircleAnnotation::LineWidthChanged, this, &CircleAnnotationViewItem::SetPenThickness);
  connect(model_, &CircleAnnotation::LineDashPatternChanged, this,
          &CircleAnnotationViewItem::SetLineDashPattern);
  connect(model_, &CircleAnnotation::InnerColorChanged, this, &CircleAnnotationViewItem::SetFillColor);
  connect(model_, &Annotation::AnnotationColorChanged, this, &CircleAnnotationViewItem::SetColor);
}

void CircleAnnotationViewItem::InnerRectChanged() {
  // Starts from an empty path because addEllipse appends to what is there.
  ellipsePath_ = QPainterPath();
  ellipsePath_.addEllipse(GetInnerRect());
}

void CircleAnnotationViewItem::UpdateHitPaths() {
  const QRectF inner = GetInnerRect();
  const qreal t = GetPenThickness();
  QPainterPath hit;
  if (GetFillColor().alpha() == 0) {
    // Under the path's odd-even rule the two ellipses leave a ring. An inner rectangle of 100 by
    // 60 with thickness 2 gives radii 52 by 32 and 48 by 28.
    hit.addEllipse(inner.center(), inner.width() / 2 + t, inner.height() / 2 + t);
    hit.addEllipse(inner.center(), inner.width() / 2 - t, inner.height() / 2 - t);
  } else {
    hit.addEllipse(inner);
  }
  SetHitPath(hit);
  const qreal s = GetHandleSize();
  editHitPath_ = QPainterPath();
  editHitPath_.addRect(GetBorderRect().adjusted(-s, -s, s, s));
  // Two nested rectangles leave only the frame between them; the ellipse path added next makes a
  // filled ellipse inside the inner one hittable again.
  editHitPath_.addRect(inner);
  editHitPath_.addPath(hit);
}

void CircleAnnotationViewItem::SetEditState(bool editState) {
  // The scene must be told before the state changes, since shape() switches paths with it.
  prepareGeometryChange();
  RectShapeAnnotationViewItem::SetEditState(editState);
}

void CircleAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget* widget) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-5, -5, 5, 5));
  painter->setRenderHint(QPainter::Antialiasing, true);
  // The file's own drawing while the item shows the model's look, as the square's.
  const bool drawnByFile = ShowsModelLook() && PaintFileAppearance(painter);
  if (!drawnByFile) painter->fillPath(ellipsePath_, QBrush(DrawnColor(GetFillColor())));
  // The border's width is in page units; as the square's, it is centred on the inner
  // rectangle but never reaches past the annotation's rectangle: without RD it lies just
  // inside it, as the file's drawing places it.
  MainDocViewPageItem* page = GetPageItem();
  const qreal width = std::max(0, GetPenThickness()) * (page ? page->GetScaleX() : 1);
  // Zero must be skipped, because Qt draws a pen of width 0 as a one-pixel line.
  if (!drawnByFile && width > 0) {
    QPen pen(DrawnColor(GetColor()), width, Qt::SolidLine, Qt::FlatCap);
    ApplyDashPattern(pen, GetLineDashPattern());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QRectF inner = GetInnerRect();
    const QRectF outer = GetBorderRect();
    // Capped at half the outer size so that a thick pen cannot turn the rectangle below inside
    // out.
    const qreal half = std::min({width / 2, outer.width() / 2, outer.height() / 2});
    // With inner and outer both 100 by 60 and a width of 4, the line's centre runs from 2 to 98
    // and 2 to 58, so its edge just meets the outer rectangle. An inner rectangle inset by 5 is
    // used unchanged.
    const QRectF centre(
        QPointF(std::max(inner.left(), outer.left() + half), std::max(inner.top(), outer.top() + half)),
        QPointF(std::min(inner.right(), outer.right() - half), std::min(inner.bottom(), outer.bottom() - half)));
    painter->drawEllipse(centre.normalized());
  }
  if (IsInEditState()) PaintRectHandles(painter, GetBorderRect());
  painter->restore();
  RectShapeAnnotationViewItem::paint(painter, option, widget);
}

void CircleAnnotationViewItem::ShowPropertiesDialog() {
  InDialogClosedShapeProperties before, after;
  if (RunClosedShapeDialog(&before, &after)) emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
