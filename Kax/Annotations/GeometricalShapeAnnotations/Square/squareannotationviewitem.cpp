/*
 * Draws a rectangle annotation, its fill, border and edit frame, and sets the area in which the
 * mouse hits it. The item takes its look from the model once at construction; afterwards the
 * model's signals drive the item's slots, so a change reaches the screen after the model has
 * stored it. Painting prefers the appearance held in the file and falls back to drawing from the
 * item's own values.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotationviewitem.h"

#include <QPainter>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

SquareAnnotationPrediction::SquareAnnotationPrediction(SquareAnnotation* model, QGraphicsItem* parent)
    : RectShapePrediction(model->GetLineDashPattern(), false, parent), model_(model) {
  // The base got the pattern of this moment by value; the connection brings later changes to the
  // preview.
  connect(model_, &SquareAnnotation::LineDashPatternChanged, this, &RectShapePrediction::SetDashPattern);
}

SquareAnnotationViewItem::SquareAnnotationViewItem(SquareAnnotation* model, MainDocViewPageItem* pageItem,
                                                   QGraphicsItem* parent)
    : RectShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // Runs in this constructor because the overrides that read `model_`, such as ReadInnerRect, take
  // effect only once the base is constructed and `model_` is set.
  SetUpFromModel(new SquareAnnotationPrediction(model_, this));
  connect(model_, &SquareAnnotation::InnerRectChanged, this, &SquareAnnotationViewItem::SetInnerRect);
  connect(model_, &SquareAnnotation::LineWidthChanged, this, &SquareAnnotationViewItem::SetPenThickness);
  connect(model_, &SquareAnnotation::LineDashPatternChanged, this,
          &SquareAnnotationViewItem::SetLineDashPattern);
  connect(model_, &SquareAnnotation::InnerColorChanged, this, &SquareAnnotationViewItem::SetFillColor);
  connect(model_, &Annotation::AnnotationColorChanged, this, &SquareAnnotationViewItem::SetColor);
}

void SquareAnnotationViewItem::UpdateHitPaths() {
  const qreal grow = GetPenThickness() + 2;
  const QRectF inner = GetInnerRect();
  QPainterPath hit;
  hit.addRect(inner.adjusted(-grow, -grow, grow, grow));
  // The path's default odd-even rule turns the second rectangle into a hole, so an unfilled shape
  // is hit only near its border. With thickness 3 `grow` is 5: a 100 by 60 rectangle is hit within
  // 110 by 70, except in the inner 90 by 50. Only alpha 0 counts as unfilled; a faint fill is hit
  // throughout.
  if (GetFillColor().alpha() == 0) hit.addRect(inner.adjusted(grow, grow, -grow, -grow));
  SetHitPath(hit);
}

void SquareAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  const QRectF inner = GetInnerRect();
  // The file's own drawing (its blend mode and alpha included) while the item shows the
  // model's look; else the look the library writes.
  const bool drawnByFile = ShowsModelLook() && PaintFileAppearance(painter);
  if (!drawnByFile) painter->fillRect(inner, DrawnColor(GetFillColor()));
  // The border is centred on the inner rectangle, its width in page units, but never reaches
  // past the annotation's rectangle: without RD it lies just inside it, as the file's drawing
  // places it.
  MainDocViewPageItem* page = GetPageItem();
  // A negative thickness counts as 0 and draws no border. Thickness 2 at page scale 1.5 gives a
  // width of 3; without a page item the scale is 1.
  const qreal width = std::max(0, GetPenThickness()) * (page ? page->GetScaleX() : 1);
  if (!drawnByFile && width > 0) {
    QPen pen(DrawnColor(GetColor()), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    ApplyDashPattern(pen, GetLineDashPattern());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QRectF outer = GetBorderRect();
    // Capping `half` at half of each outer side keeps the limits below from crossing. With width 4
    // and inner and outer both 0 to 100, the centre line runs from 2 to 98; with inner 10 to 90
    // the limits do not bite and it stays at 10 to 90.
    const qreal half = std::min({width / 2, outer.width() / 2, outer.height() / 2});
    QRectF centre(
        QPointF(std::max(inner.left(), outer.left() + half), std::max(inner.top(), outer.top() + half)),
        QPointF(std::min(inner.right(), outer.right() - half),
                std::min(inner.bottom(), outer.bottom() - half)));
    painter->drawRect(centre.normalized());
  }
  if (IsInEditState()) {
    PaintRectHandles(painter, inner);
    QPen frame(QColor(Qt::blue), 1, Qt::DashLine, Qt::RoundCap);
    // A cosmetic pen keeps the frame one pixel wide at any zoom.
    frame.setCosmetic(true);
    painter->setPen(frame);
    const qreal half = GetHandleSize() / 2;
    painter->drawRect(inner.adjusted(-half, -half, half, half));
  }
  painter->restore();
}

void SquareAnnotationViewItem::ShowPropertiesDialog() {
  InDialogClosedShapeProperties before, after;
  // The signal carries both records, so a receiver can apply the new properties and still knows
  // the old ones.
  if (RunClosedShapeDialog(&before, &after)) emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
