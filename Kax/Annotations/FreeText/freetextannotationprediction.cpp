/*
 * Draws the thin blue outlines shown while a free text annotation is dragged, and computes the
 * points that bound it. The larger preview reads its box, callout and pen from the model once, in
 * its constructor, and afterwards changes through its setters. Those that alter geometry announce
 * the change first and then refresh the cached extent, which serves both as the bounding rectangle
 * and as the base of the clip in paint(). The scene item measures itself with the same extent
 * function, so the two results can be compared.
 */
#include "Kax/Annotations/FreeText/freetextannotationprediction.h"

#include <QPainter>
#include <QPolygonF>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/geometry.h"

namespace Velmora::Kax {

namespace {

// The extra length of the callout's ending shape.
constexpr qreal kFreeTextEndingExtra = 9.0;

}  // namespace

// The ending sits on the first callout segment, so fewer than two points give no ending. The box's
// corners are added in any case.
QVector<QPointF> FreeTextExtentPoints(const QVector<QPointF>& callout, Annotations::LINE_ENDING_STYLE style,
                                      qreal lineWidth, const QRectF& box) {
  QVector<QPointF> points = callout;
  if (callout.size() >= 2) {
    QVector<QPointF> ending = Annotations::GetLineEndingPolygon(QLineF(callout[0], callout[1]), style,
                                                                lineWidth, kFreeTextEndingExtra);
    // The circle's last two entries are its centre and its radii, not outline points. Centre (50,
    // 50) with radii (4, 4) becomes (46, 46) and (54, 54).
    if (style == Annotations::LineEndingCircle && ending.size() >= 2) {
      const QPointF centre = ending[ending.size() - 2];
      const QPointF radii = ending.back();
      ending[ending.size() - 2] = centre - radii;
      ending.back() = centre + radii;
    }
    points += ending;
  }
  points.append(box.topLeft());
  points.append(box.bottomRight());
  return points;
}

FreeTextAnnotationViewItemPrediction::FreeTextAnnotationViewItemPrediction(FreeTextAnnotation* annotation,
                                                                           QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), annotation_(annotation) {
  // Positions go from PDF to the parent's coordinates and then to this item's. With any other
  // parent the box, callout and extent stay empty.
  if (auto* item = dynamic_cast<FreeTextAnnotationViewItem*>(parent)) {
    box_ = mapRectFromParent(item->MapRectFromPdf(annotation->GetTextEditRect()));
    for (const QPointF& point : item->MapPolygonFromPdf(annotation->GetCalloutCoordinates()))
      callout_.append(mapFromParent(point));
    // This first extent leaves the ending out; it joins once a setter calls UpdateExtent().
    QVector<QPointF> corners = callout_;
    corners << box_.topLeft() << box_.bottomRight();
    extent_ = PolygonBoundingRect(QPolygonF(corners));
  }
  dashPattern_ = annotation->GetDashPattern();
  lineWidth_ = annotation->GetLineWidth();
  endingStyle_ = annotation->GetCalloutEndingStyle();
}

void FreeTextAnnotationViewItemPrediction::SetVisible(bool visible) {
  showBox_ = visible;
  showCallout_ = visible;
  update();
}

void FreeTextAnnotationViewItemPrediction::SetCalloutLine(const QVector<QPointF>& points) {
  prepareGeometryChange();
  callout_ = points;
  UpdateExtent();
}

// The index counts from 0, and one out of range is ignored. Steps add up over repeated calls.
void FreeTextAnnotationViewItemPrediction::MoveCalloutPoint(int index, qreal dx, qreal dy) {
  if (index < 0 || index >= callout_.size()) return;
  prepareGeometryChange();
  callout_[index] += QPointF(dx, dy);
  UpdateExtent();
}

void FreeTextAnnotationViewItemPrediction::SetBox(const QRectF& box) {
  prepareGeometryChange();
  box_ = box;
  UpdateExtent();
}

void FreeTextAnnotationViewItemPrediction::UpdateExtent() {
  extent_ = PolygonBoundingRect(QPolygonF(FreeTextExtentPoints(callout_, endingStyle_, lineWidth_, box_)));
}

void FreeTextAnnotationViewItemPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*,
                                                 QWidget*) {
  // Half of the 1-wide pen falls outside the extent, so the clip is widened by 1 to keep it.
  painter->setClipRect(extent_.adjusted(-1, -1, 1, 1));
  QPen pen(QColor(Qt::blue), 1);
  ApplyDashPattern(pen, dashPattern_);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  if (showBox_) painter->drawRect(box_);
  // The lower bound also protects the reads of callout_[0] and callout_[1] below.
  if (!showCallout_ || callout_.size() < 2 || callout_.size() > 3) return;
  painter->drawPolyline(callout_.constData(), int(callout_.size()));
  const QLineF first(callout_[0], callout_[1]);
  switch (endingStyle_) {
    case Annotations::LineEndingSquare:
    case Annotations::LineEndingDiamond:
    case Annotations::LineEndingClosedArrow:
    case Annotations::LineEndingRClosedArrow: {
      const QPolygonF shape(
          Annotations::GetLineEndingPolygon(first, endingStyle_, lineWidth_, kFreeTextEndingExtra));
      painter->drawPolygon(shape);
      break;
    }
    case Annotations::LineEndingCircle:
      // The circle the item draws, of the ending path's own size.
      painter->drawPath(
          Annotations::GetLineEndingPath(first, endingStyle_, lineWidth_, kFreeTextEndingExtra));
      break;
    case Annotations::LineEndingOpenArrow:
    case Annotations::LineEndingButt:
    case Annotations::LineEndingROpenArrow:
    case Annotations::LineEndingSlash: {
      // These endings are open, so the last point is not joined back to the first.
      const QPolygonF shape(
          Annotations::GetLineEndingPolygon(first, endingStyle_, lineWidth_, kFreeTextEndingExtra));
      painter->drawPolyline(shape);
      break;
    }
    default:
      break;
  }
}

void FreeTextAnnotationEditAreaPrediction::SetBoundingRect(const QRectF& rect) {
  // Must come before the assignment, while boundingRect() still returns the old rectangle.
  prepareGeometryChange();
  rect_ = rect;
}

void FreeTextAnnotationEditAreaPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*,
                                                 QWidget*) {
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipRect(rect_.adjusted(-1, -1, 1, 1));
  painter->setPen(QPen(QColor(Qt::blue), 1.0));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
}

}  // namespace Velmora::Kax
