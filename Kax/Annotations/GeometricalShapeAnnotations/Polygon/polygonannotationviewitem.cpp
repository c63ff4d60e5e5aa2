/*
 * Draws a polygon annotation on its page and turns mouse drags into change reports. Model vertices
 * are mapped into item coordinates, and the fill outline, shape rectangle, cloud arcs and hit path
 * are derived from them, so a vertex change has to refresh all of these. A drag alters the preview
 * child, not the item's own vertices. On release the item emits either an offset or the old and
 * new geometry, and its shape changes once the model announces new vertices and SetPolygon runs.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

// Vertices go from page to item to preview coordinates. With a parent of another kind they stay
// empty, and so does the rectangle.
PolygonAnnotationPrediction::PolygonAnnotationPrediction(PolygonAnnotation* model, QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), model_(model) {
  // The cast works even though the parent is still being built: its constructor body is already
  // running, so its dynamic type is the view item.
  if (auto* item = dynamic_cast<PolygonAnnotationViewItem*>(parent)) {
    QPolygonF vertices;
    for (const QPointF& vertex : item->MapPolygonFromPdf(model_->GetPolygon()))
      vertices.append(mapFromParent(vertex));
    vertices_ = vertices;
  }
  rect_ = vertices_.boundingRect();
  dashPattern_ = model_->GetLineDashPattern();
  connect(model_, &PolygonAnnotation::LineDashPatternChanged, this,
          &PolygonAnnotationPrediction::SetDashPattern);
}

// Moving vertex 2 of (0,0), (10,0), (10,10) to (10,30) grows rect_ from 10x10 to 10x30, and
// boundingRect() from 20x20 to 20x40. An index outside the list changes nothing.
void PolygonAnnotationPrediction::SetVertex(int index, const QPointF& point) {
  if (index < 0 || index >= vertices_.size()) return;
  // Has to come before rect_ changes: the scene must see the old boundingRect() to drop the area
  // the item is about to leave.
  prepareGeometryChange();
  vertices_[index] = point;
  rect_ = vertices_.boundingRect();
}

// Takes vertices in preview coordinates; their number may differ from before.
void PolygonAnnotationPrediction::SetPolygon(QPolygonF vertices) {
  prepareGeometryChange();
  vertices_ = vertices;
  rect_ = vertices_.boundingRect();
}

void PolygonAnnotationPrediction::SetDashPattern(Velmora::Kax::DashPattern pattern) {
  dashPattern_ = pattern;
  update();
}

void PolygonAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  // boundingRect() already adds 5 on each side, so drawing is cut 6 units outside the vertices'
  // rectangle.
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  QPen pen(QColor(Qt::blue), 1, Qt::SolidLine, Qt::SquareCap);
  ApplyDashPattern(pen, dashPattern_);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPolygon(vertices_, Qt::OddEvenFill);
  painter->restore();
}

// The preview is created before the connections because SetPolygon, one of the connected slots,
// uses it unchecked.
PolygonAnnotationViewItem::PolygonAnnotationViewItem(PolygonAnnotation* model, MainDocViewPageItem* pageItem,
                                                     QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  TakeVertices(QPolygonF(MapPolygonFromPdf(model_->GetPolygon())));
  // The qualified calls store the values without running this class's overrides. The hit path
  // depends on both thickness and fill, so it is built once below, when both are known.
  GeometricalShapeAnnotationViewItem::SetPenThickness(model_->GetLineWidth());
  GeometricalShapeAnnotationViewItem::SetLineDashPattern(model_->GetLineDashPattern());
  GeometricalShapeAnnotationViewItem::SetFillColor(model_->GetInnerColor());
  intent_ = model_->GetIntention();
  UpdateCloudArcs();
  UpdateShapePaths();
  preview_ = new PolygonAnnotationPrediction(model_, this);
  SetPrediction(preview_);
  if (intent_ != PolygonAnnotation::IntentionCloud) preview_->SetVisible(false);
  connect(model_, &PolygonAnnotation::PolygonPositionChanged, this, &PolygonAnnotationViewItem::SetPolygon);
  connect(model_, &PolygonAnnotation::InnerColorChanged, this, &PolygonAnnotationViewItem::SetFillColor);
  connect(model_, &PolygonAnnotation::LineDashPatternChanged, this,
          &PolygonAnnotationViewItem::SetLineDashPattern);
  connect(model_, &PolygonAnnotation::LineWidthChanged, this, &PolygonAnnotationViewItem::SetPenThickness);
  connect(model_, &Annotation::AnnotationColorChanged, this, &PolygonAnnotationViewItem::SetColor);
}

// Replaces the vertices and what is directly derived from them. Arcs and hit path are left to the
// caller, which must refresh them afterwards. The outline path is not closed explicitly, since
// filling closes it implicitly.
void PolygonAnnotationViewItem::TakeVertices(const QPolygonF& vertices) {
  vertices_ = vertices;
  outlinePath_ = QPainterPath();
  outlinePath_.addPolygon(vertices_);
  SetShapeRect(vertices_.boundingRect());
}

// The lowest index wins, not the nearest vertex. With handle size 8, vertices (0,0) and (6,0) and
// the point (4,0), the distances are 4 and 2, yet the answer is 0.
int PolygonAnnotationViewItem::VertexIndexAt(const QPointF& point) const {
  for (int i = 0; i < vertices_.size(); ++i)
    if (QLineF(vertices_[i], point).length() < GetHandleSize()) return i;
  return int(vertices_.size());
}

QPen PolygonAnnotationViewItem::OutlinePen() const {
  QPen pen(DrawnColor(GetColor()), GetPenThickness(), Qt::SolidLine, Qt::RoundCap);
  // A cosmetic pen keeps its width on screen at every zoom.
  pen.setCosmetic(true);
  ApplyDashPattern(pen, GetLineDashPattern());
  return pen;
}

// Edge i runs from vertex i to the next, and the modulo closes the ring: with four vertices edge 3
// goes from vertex 3 to vertex 0. Clearing first drops the entries of edges a shorter polygon no
// longer has.
void PolygonAnnotationViewItem::UpdateCloudArcs() {
  cloudStartAngles_.clear();
  cloudSpanAngles_.clear();
  cloudRects_.clear();
  const int n = int(vertices_.size());
  for (int i = 0; i < n; ++i)
    Annotations::GetCloudArcs(vertices_, unsigned(i), (i + 1) % n, 0.0, true, cloudStartAngles_[i],
                              cloudSpanAngles_[i], cloudRects_[i]);
}

// Depends on the vertices, the fill colour and the pen thickness, so it has to run after each of
// them is set.
void PolygonAnnotationViewItem::UpdateShapePaths() {
  if (vertices_.isEmpty()) return;
  // With a visible fill the whole interior reacts to the mouse; with a transparent one clicks
  // inside pass through and only the border band reacts.
  if (GetFillColor().alpha() != 0) {
    QPainterPath filled;
    filled.addPolygon(vertices_);
    filled.closeSubpath();
    hitPath_ = filled;
    return;
  }
  QPainterPath border(vertices_.first());
  for (int i = 1; i < vertices_.size(); ++i) border.lineTo(vertices_[i]);
  border.closeSubpath();
  QPainterPathStroker stroker;
  // A thickness of 3 gives a band 6 wide, reaching 3 to either side of the border.
  stroker.setWidth(2 * GetPenThickness());
  hitPath_ = stroker.createStroke(border);
}

void PolygonAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                      QWidget* widget) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-20, -20, 20, 20));
  painter->setRenderHint(QPainter::Antialiasing, true);
  // The fill comes first so that it does not cover the inner half of the border.
  painter->fillPath(outlinePath_, QBrush(DrawnColor(GetFillColor())));
  painter->setPen(OutlinePen());
  painter->setBrush(Qt::NoBrush);
  const int n = int(vertices_.size());
  if (intent_ == PolygonAnnotation::IntentionNone) {
    painter->drawPolygon(vertices_, Qt::OddEvenFill);
  } else if (intent_ == PolygonAnnotation::IntentionCloud) {
    for (int i = 0; i < n; ++i) {
      const QVector<QRectF> rects = cloudRects_.value(i);
      // An edge too long for its arcs is drawn straight.
      if (rects.isEmpty()) {
        painter->drawLine(vertices_[i], vertices_[(i + 1) % n]);
        continue;
      }
      const QVector<qreal> starts = cloudStartAngles_.value(i);
      const QVector<qreal> spans = cloudSpanAngles_.value(i);
      // drawArc counts in sixteenths of a degree, so a span of 2880 is a half circle. The loop
      // ends with the shortest of the three lists, which keeps each index valid.
      for (int j = 0; j < rects.size() && j < starts.size() && j < spans.size(); ++j)
        painter->drawArc(rects[j], int(starts[j]), int(spans[j]));
    }
  }
  if (IsInEditState()) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(HandlePen());
    for (const QPointF& vertex : vertices_) painter->drawPoint(vertex);
  }
  // Undoes clip, pen and hints, so that the base class paints with the painter state this method
  // was given.
  painter->restore();
  GeometricalShapeAnnotationViewItem::paint(painter, option, widget);
}

void PolygonAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  setCursor(IsNearVertex(event->pos()) && hasFocus() ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

// Records what the following moves and the release act on: flag 1 for one vertex, 0 for the whole
// polygon. The flag and the index come from the same lookup, so flag 1 goes with a valid index at
// this moment.
void PolygonAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    grabFlag_ = IsNearVertex(event->pos()) ? 1 : 0;
    grabbedVertex_ = VertexIndexAt(event->pos());
    pressPosition_ = event->pos();
    if (grabFlag_ == 0) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void PolygonAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!MayDrag(event)) return;
  ShowTooltip(false);
  if (grabFlag_ == 0) {
    MovePreview(event, preview_->boundingRect());
    return;
  }
  // Guards against a vertex list that became shorter since the press.
  if (grabbedVertex_ >= vertices_.size()) return;
  preview_->SetVisible(true);
  // Subtracting two mapped points leaves the pure movement; the preview's own position cancels
  // out.
  const QPointF delta = preview_->mapFromParent(event->pos()) - preview_->mapFromParent(event->lastPos());
  const QPointF vertex = preview_->GetVertex(grabbedVertex_);
  // Without a page item this huge rectangle means practically no limit.
  QRectF page(-1e9, -1e9, 2e9, 2e9);
  if (MainDocViewPageItem* pageItem = GetPageItem())
    page = preview_->mapRectFromItem(pageItem, pageItem->boundingRect());
  // Keeps the vertex on the page. With a page from 0 to 600, a vertex at 590 and a step of 25,
  // min(615, 600) gives 600 and max(0, 600) leaves it there.
  const qreal x = std::max(page.left(), std::min(vertex.x() + delta.x(), page.right()));
  const qreal y = std::max(page.top(), std::min(vertex.y() + delta.y(), page.bottom()));
  preview_->SetVertex(grabbedVertex_, QPointF(x, y));
  preview_->update();
  event->accept();
}

void PolygonAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (intent_ != PolygonAnnotation::IntentionCloud) preview_->SetVisible(false);
  if (MayReport(event, pressPosition_)) {
    if (grabFlag_ == 0) {
      // Read before the preview gets its old vertices back below; afterwards the distance
      // travelled would be lost.
      const QPointF moved = preview_->mapToParent(preview_->GetRect().topLeft());
      const QPointF offset = PdfOffset(GetShapeRect().topLeft(), moved);
      QPolygonF back;
      // Mapping through the preview's current position lays its outline over the item again,
      // wherever the drag left it.
      for (const QPointF& vertex : vertices_) back.append(preview_->mapFromParent(vertex));
      preview_->SetPolygon(back);
      emit ItemMoved(this, offset);
    } else if (grabbedVertex_ < vertices_.size()) {
      QPolygonF moved;
      for (const QPointF& vertex : preview_->GetPolygon()) moved.append(preview_->mapToParent(vertex));
      const QRectF oldRect = model_->GetBoundingRect();
      const QPolygonF oldPolygon = model_->GetPolygon();
      const QPolygonF newPolygon(MapPolygonToPdf(moved));
      // The preview's boundingRect() includes its margin, so vertices spanning 0 to 100 are
      // reported, before mapping, with a rectangle from -5 to 105.
      const QRectF newRect = MapRectToPdf(preview_->mapRectToParent(preview_->boundingRect()));
      emit PolygonPointsCoordindateChanged(this, oldRect, oldPolygon, newRect, newPolygon);
    }
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

// The new vertices must be taken first, as arcs, preview and hit path are all computed from them.
void PolygonAnnotationViewItem::SetPolygon(QPolygonF pageVertices) {
  prepareGeometryChange();
  TakeVertices(QPolygonF(MapPolygonFromPdf(pageVertices)));
  UpdateCloudArcs();
  QPolygonF mapped;
  for (const QPointF& vertex : vertices_) mapped.append(preview_->mapFromParent(vertex));
  preview_->SetPolygon(mapped);
  UpdateShapePaths();
  update();
}

void PolygonAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  GeometricalShapeAnnotationViewItem::SetBorderRect(pageRect);
  UpdateShapePaths();
  update();
}

void PolygonAnnotationViewItem::SetColor(QColor color) {
  GeometricalShapeAnnotationViewItem::SetColor(color);
  update();
}

void PolygonAnnotationViewItem::SetFillColor(QColor color) {
  GeometricalShapeAnnotationViewItem::SetFillColor(color);
  // A change between transparent and visible fill switches the hit path between border band and
  // whole interior.
  UpdateShapePaths();
  update();
}

// The two records are passed on only when the dialog call returns true. The model is not written
// here; that is left to whoever receives the signal.
void PolygonAnnotationViewItem::ShowPropertiesDialog() {
  InDialogClosedShapeProperties before, after;
  if (RunClosedShapeDialog(&before, &after)) emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
