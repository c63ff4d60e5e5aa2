/*
 * Draws an open polyline with its two endings and reports drags of the whole line or of one
 * vertex. The ending outlines are built from the vertices, styles and pen thickness, and the shape
 * rectangle encloses them, so a change to these inputs rebuilds the outlines first and the
 * rectangle after. Dragging works on a blue preview child. On release the item works out the
 * result, puts the preview back and emits a signal; its own line changes when the model announces
 * new points and SetPolyLinePoints runs.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// The hit band is this many pen thicknesses wide.
constexpr qreal kPolyLineHitWidths = 3;

// The ending at the first vertex points along the first segment, the one at the last vertex
// along the last.
QLineF PolyLineStartLine(const QPolygonF& v) { return QLineF(v[0], v[1]); }
// Both lines start at the outer vertex and run inwards: for (0,0), (10,0), (10,10) the start line
// is (0,0) to (10,0) and the end line (10,10) to (10,0). Callers must make sure there are at least
// two vertices, or the indexes leave the list.
QLineF PolyLineEndLine(const QPolygonF& v) { return QLineF(v[v.size() - 1], v[v.size() - 2]); }

// Coordinates may differ by up to 1e-12, which absorbs tiny rounding from mapping points into the
// preview and back.
bool PolyLineSameVertices(const QPolygonF& a, const QPolygonF& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (std::abs(a[i].x() - b[i].x()) > 1e-12 || std::abs(a[i].y() - b[i].y()) > 1e-12) return false;
  return true;
}

}  // namespace

// Styles, width and unit are read before the outlines are built, since the builders use them all.
PolyLineAnnotationPrediction::PolyLineAnnotationPrediction(PolyLineAnnotation* model, QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), model_(model) {
  auto* item = dynamic_cast<PolyLineAnnotationViewItem*>(parent);
  if (item)
    for (const QPointF& point : item->MapPolygonFromPdf(model_->GetPolyLine()))
      vertices_.append(mapFromParent(point));
  unit_ = OpenShapeEndings::PageUnit(item);
  model_->GetLineEnding(startStyle_, endStyle_);
  dashPattern_ = model_->GetLineDashPattern();
  lineWidth_ = model_->GetLineWidth();
  pen_ = QPen(QColor(Qt::blue), 1);
  ApplyDashPattern(pen_, dashPattern_);
  if (vertices_.size() >= 2 &&
      (startStyle_ != Annotations::LineEndingNone || endStyle_ != Annotations::LineEndingNone)) {
    BuildStartOutline();
    BuildEndOutline();
  }
  // Comes after the outlines, because the rectangle has to enclose them.
  rect_ = PreviewRect();
  // Width, dashes and endings are followed directly from the model. Points are not: the item hands
  // them over through SetPoints, already mapped to preview coordinates.
  connect(model_, &PolyLineAnnotation::LineWidthChanged, this, &PolyLineAnnotationPrediction::SetLineWidth);
  connect(model_, &PolyLineAnnotation::LineDashPatternChanged, this,
          &PolyLineAnnotationPrediction::SetDashPattern);
  connect(model_, &PolyLineAnnotation::LineEndingStyleChanged, this,
          &PolyLineAnnotationPrediction::SetLineEndingStyle);
}

// Assigning an empty outline also removes the one built for an earlier style.
void PolyLineAnnotationPrediction::BuildStartOutline() {
  if (vertices_.size() < 2 || startStyle_ == Annotations::LineEndingNone)
    startOutline_ = {};
  else
    startOutline_ = OpenShapeEndings::Build(PolyLineStartLine(vertices_), startStyle_, lineWidth_, unit_);
}

void PolyLineAnnotationPrediction::BuildEndOutline() {
  if (vertices_.size() < 2 || endStyle_ == Annotations::LineEndingNone)
    endOutline_ = {};
  else
    endOutline_ = OpenShapeEndings::Build(PolyLineEndLine(vertices_), endStyle_, lineWidth_, unit_);
}

// Unites two estimates, so that the larger wins on each side: (0,0) sized 10x10 with (5,5) sized
// 20x10 gives (0,0) sized 25x15.
QRectF PolyLineAnnotationPrediction::PreviewRect() const {
  return Annotations::GetLineEndingsBoundingRect(vertices_, startStyle_, endStyle_, lineWidth_) |
         OpenShapeEndings::BoundingRect(vertices_, startOutline_, endOutline_);
}

QRectF PolyLineAnnotationPrediction::boundingRect() const { return rect_.adjusted(-5, -5, 5, 5); }

void PolyLineAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->setPen(pen_);
  painter->setBrush(Qt::NoBrush);
  painter->drawPolyline(vertices_);
  // The endings get neither fill path nor brush here, unlike in the item's own paint.
  OpenShapeEndings::Paint(painter, startStyle_, startOutline_);
  OpenShapeEndings::Paint(painter, endStyle_, endOutline_);
  painter->restore();
}

// The rectangle passed in is ignored; rect_ is derived from the vertices.
void PolyLineAnnotationPrediction::SetBoundingRect(const QRectF&) { prepareGeometryChange(); }

void PolyLineAnnotationPrediction::SetVertex(int index, const QPointF& point) {
  if (index < 0 || index >= vertices_.size()) return;
  vertices_[index] = point;
  // A vertex next to either end turns that end's ending, also when it is next to both.
  if (index <= 1) BuildStartOutline();
  // With three vertices index 1 passes both tests and both endings are rebuilt. With five, index 2
  // passes neither and both stay as they are.
  if (index >= vertices_.size() - 2) BuildEndOutline();
  // Must precede the change of rect_, from which boundingRect() is computed; the vertices
  // themselves may change earlier.
  prepareGeometryChange();
  rect_ = PreviewRect();
}

// Expects preview coordinates and accepts a different number of points. Both end segments may have
// turned, so both endings are rebuilt.
void PolyLineAnnotationPrediction::SetPoints(const QVector<QPointF>& points) {
  vertices_ = QPolygonF(points);
  if (vertices_.size() >= 2 &&
      (startStyle_ != Annotations::LineEndingNone || endStyle_ != Annotations::LineEndingNone)) {
    BuildStartOutline();
    BuildEndOutline();
  }
  prepareGeometryChange();
  rect_ = vertices_.boundingRect();
}

void PolyLineAnnotationPrediction::SetLineEndingStyle(Annotations::LINE_ENDING_STYLE start,
                                                      Annotations::LINE_ENDING_STYLE end) {
  startStyle_ = start;
  endStyle_ = end;
  if (vertices_.size() >= 2 && (start != Annotations::LineEndingNone || end != Annotations::LineEndingNone)) {
    BuildStartOutline();
    BuildEndOutline();
  }
}

// The order matters: vertices, styles and thickness first, then the endings built from them, then
// the rectangle around those. The preview must exist before the connections, since
// SetPolyLinePoints uses it unchecked.
PolyLineAnnotationViewItem::PolyLineAnnotationViewItem(PolyLineAnnotation* model,
                                                       MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // The static initialiser runs once for the program, at the first item built. Registering the
  // type lets it travel through queued signal connections.
  static const bool registered = [] {
    qRegisterMetaType<InDialogOpenShapeProperties>("InDialogOpenShapeProperties");
    return true;
  }();
  (void)registered;
  vertices_ = QPolygonF(MapPolygonFromPdf(model_->GetPolyLine()));
  model_->GetLineEnding(startStyle_, endStyle_);
  // The qualified call avoids this class's override, which would build endings, rectangle and hit
  // path before all the values are loaded.
  GeometricalShapeAnnotationViewItem::SetPenThickness(model_->GetLineWidth());
  GeometricalShapeAnnotationViewItem::SetLineDashPattern(model_->GetLineDashPattern());
  GeometricalShapeAnnotationViewItem::SetFillColor(model_->GetEndingFillColor());
  AnnotationViewItem::SetColor(model_->GetColor());
  MarkupAnnotationViewItem::SetOpacity(model_->GetOpacity());
  handlePen_ = HandlePen();
  BuildEndings();
  UpdateShapeRect();
  hitPath_ = BuildShapePath();
  preview_ = new PolyLineAnnotationPrediction(model_, this);
  SetPrediction(preview_);
  preview_->SetVisible(false);
  connect(model_, &PolyLineAnnotation::PolyLinePositionChanged, this,
          &PolyLineAnnotationViewItem::SetPolyLinePoints);
  connect(model_, &Annotation::AnnotationColorChanged, this, &PolyLineAnnotationViewItem::SetColor);
  connect(model_, &MarkupAnnotation::OpacityChanged, this, &PolyLineAnnotationViewItem::SetOpacity);
  connect(model_, &PolyLineAnnotation::LineWidthChanged, this, &PolyLineAnnotationViewItem::SetPenThickness);
  connect(model_, &PolyLineAnnotation::LineDashPatternChanged, this,
          &PolyLineAnnotationViewItem::SetLineDashPattern);
  connect(model_, &PolyLineAnnotation::EndingFillColorChanged, this,
          &PolyLineAnnotationViewItem::SetFillColor);
  connect(model_, &PolyLineAnnotation::LineEndingStyleChanged, this,
          &PolyLineAnnotationViewItem::SetLineEndings);
}

PolyLineAnnotationViewItem::~PolyLineAnnotationViewItem() = default;

// The size test protects the builders, which read two vertices at each end. One style other than
// none is enough for both endings to be built.
bool PolyLineAnnotationViewItem::HasEndings() const {
  return vertices_.size() >= 2 &&
         (startStyle_ != Annotations::LineEndingNone || endStyle_ != Annotations::LineEndingNone);
}

// Needs at least two vertices, which the callers check. The fill path is derived from the outline,
// so the outline is built first.
void PolyLineAnnotationViewItem::BuildEnding(bool start) {
  const qreal t = GetPenThickness();
  if (start) {
    startOutline_ = OpenShapeEndings::Build(PolyLineStartLine(vertices_), startStyle_, t, OpenShapeEndings::PageUnit(this));
    startFillPath_ = OpenShapeEndings::FillPath(startStyle_, startOutline_, startFillPath_);
  } else {
    endOutline_ = OpenShapeEndings::Build(PolyLineEndLine(vertices_), endStyle_, t, OpenShapeEndings::PageUnit(this));
    endFillPath_ = OpenShapeEndings::FillPath(endStyle_, endOutline_, endFillPath_);
  }
}

void PolyLineAnnotationViewItem::BuildEndings() {
  if (!HasEndings()) return;
  BuildEnding(true);
  BuildEnding(false);
}

// The path is left open, so there is no hit band between the last and the first vertex, and the
// endings add nothing to it. A thickness of 2 gives a band 6 wide, 3 to either side.
QPainterPath PolyLineAnnotationViewItem::BuildShapePath() const {
  if (vertices_.isEmpty()) return QPainterPath();
  QPainterPath path(vertices_.first());
  for (qsizetype i = 1; i < vertices_.size(); ++i) path.lineTo(vertices_[i]);
  QPainterPathStroker stroker;
  stroker.setWidth(kPolyLineHitWidths * GetPenThickness());
  return stroker.createStroke(path);
}

// A stroke reaches half its width beyond its path, so growing by the full thickness leaves some
// spare. With thickness 2 a box of 100x50 at (0,0) becomes 104x54 at (-2,-2).
QRectF PolyLineAnnotationViewItem::ComputeShapeRect() const {
  const qreal t = GetPenThickness();
  return OpenShapeEndings::BoundingRect(vertices_, startOutline_, endOutline_).adjusted(-t, -t, t, t);
}

void PolyLineAnnotationViewItem::UpdateShapeRect() {
  // boundingRect() is computed from the shape rectangle, so the scene has to be told before that
  // rectangle is replaced.
  prepareGeometryChange();
  SetShapeRect(ComputeShapeRect());
  // The selection outline lies half a handle outside the shape while boundingRect() reaches a
  // whole handle, so the outline stays inside it. With handle size 8 these are 4 and 8.
  const qreal half = GetHandleSize() / 2;
  SetSelectionOutline(GetShapeRect().adjusted(-half, -half, half, half));
}

// Maps through the preview's current position, so the result lies over the item even when a drag
// has displaced the preview. Must not be called before the preview exists.
QVector<QPointF> PolyLineAnnotationViewItem::PreviewPointsOf(const QPolygonF& vertices) const {
  QVector<QPointF> mapped;
  mapped.reserve(vertices.size());
  for (const QPointF& vertex : vertices) mapped.append(preview_->mapFromParent(vertex));
  return mapped;
}

QRectF PolyLineAnnotationViewItem::boundingRect() const {
  const qreal s = GetHandleSize();
  return GetShapeRect().adjusted(-s, -s, s, s);
}

// Code 3 means a vertex was hit and that one is reshaped; code 2 stands for any other place and
// moves the whole line.
int PolyLineAnnotationViewItem::HitVertex(const QPointF& pos) const {
  return VertexIndexAt(pos) < vertices_.size() ? 3 : 2;
}

// The lowest index wins, so where first and last vertex coincide the first one is grabbed. The
// vertex count means none was hit.
int PolyLineAnnotationViewItem::VertexIndexAt(const QPointF& pos) const {
  for (qsizetype i = 0; i < vertices_.size(); ++i)
    if (QLineF(vertices_[i], pos).length() < GetHandleSize()) return int(i);
  return int(vertices_.size());
}

// Line, endings and handles are drawn in this order, so that the handles stay on top. The painter
// is restored before the base class paints, which then starts from the state passed in.
void PolyLineAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                       QWidget* widget) {
  painter->save();
  painter->setClipRect(GetShapeRect().adjusted(-5, -5, 5, 5));
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(ShapeLinePen());
  painter->setBrush(Qt::NoBrush);
  // A single vertex is no line; a pen with round caps would still leave a dot.
  if (vertices_.size() >= 2) painter->drawPolyline(vertices_);
  const QBrush brush(DrawnColor(GetFillColor()));
  OpenShapeEndings::Paint(painter, startStyle_, startOutline_, startFillPath_, &brush);
  OpenShapeEndings::Paint(painter, endStyle_, endOutline_, endFillPath_, &brush);
  if (IsInEditState()) {
    painter->setPen(handlePen_);
    for (const QPointF& vertex : vertices_) painter->drawPoint(vertex);
  }
  painter->restore();
  GeometricalShapeAnnotationViewItem::paint(painter, option, widget);
}

// Thickness goes into the size of the endings, the margin of the rectangle and the width of the
// hit band, so all three are renewed.
void PolyLineAnnotationViewItem::SetPenThickness(qreal thickness) {
  GeometricalShapeAnnotationViewItem::SetPenThickness(thickness);
  BuildEndings();
  UpdateShapeRect();
  hitPath_ = BuildShapePath();
  update();
}

// 0 selects the start and 1 the end; other numbers are ignored. The other end keeps its outline.
void PolyLineAnnotationViewItem::SetLineEnding(quint32 which, Annotations::LINE_ENDING_STYLE style) {
  if (which > 1) return;
  (which == 0 ? startStyle_ : endStyle_) = style;
  if (vertices_.size() >= 2 && style != Annotations::LineEndingNone) BuildEnding(which == 0);
  UpdateShapeRect();
  update();
}

void PolyLineAnnotationViewItem::SetLineEndings(Annotations::LINE_ENDING_STYLE start,
                                                Annotations::LINE_ENDING_STYLE end) {
  startStyle_ = start;
  endStyle_ = end;
  BuildEndings();
  UpdateShapeRect();
  update();
}

void PolyLineAnnotationViewItem::SetPolyLinePoints(QVector<QPointF> points) {
  vertices_ = QPolygonF(MapPolygonFromPdf(points));
  BuildEndings();
  hitPath_ = BuildShapePath();
  UpdateShapeRect();
  // The preview gets the item's mapped vertices, since the points passed in are still in page
  // coordinates.
  preview_->SetPoints(PreviewPointsOf(vertices_));
  update();
}

void PolyLineAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  OpenShapeEndings::ItemSteps::SetBorderRect(this, pageRect);
}

void PolyLineAnnotationViewItem::ShowPropertiesDialog() {
  OpenShapeEndings::ItemSteps::ShowPropertiesDialog(
      this, model_, "Velmora::Kax::PolyLineAnnotationViewItem::ShowPropertiesDialog");
}

void PolyLineAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  // The move cursor over a vertex appears only while the item has focus.
  setCursor(HitVertex(event->pos()) == 3 && hasFocus() ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

// Stores the hit code, the vertex and the positions that the moves and the release rely on.
void PolyLineAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    hitCode_ = HitVertex(event->pos());
    grabbedVertex_ = VertexIndexAt(event->pos());
    lastPressPosition_ = event->pos();
    // Kept in item coordinates as the start of the travel. An unreported drag may have left the
    // preview displaced, and measuring from the item's own corner would count that old distance
    // again.
    moveStartCorner_ = preview_->mapToParent(preview_->GetRect().topLeft());
    // A drag released too close to its press leaves the preview where it ended.
    if (hitCode_ == 3) preview_->SetPoints(PreviewPointsOf(vertices_));
    if (hitCode_ == 2) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void PolyLineAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!MayDrag(event)) return;
  ShowTooltip(false);
  if (hitCode_ == 2) {
    MovePreview(event, preview_->boundingRect());
    return;
  }
  if (hitCode_ != 3 || grabbedVertex_ >= vertices_.size()) return;
  preview_->SetVisible(true);
  // The difference of two mapped points is the pure movement since the last event; the preview's
  // position cancels out.
  const QPointF delta = preview_->mapFromParent(event->pos()) - preview_->mapFromParent(event->lastPos());
  // The step is added to the preview's vertex, not the item's, so successive moves add up while
  // the item keeps its old line.
  preview_->SetVertex(grabbedVertex_, KeepOnPage(preview_, preview_->GetVertex(grabbedVertex_) + delta));
  preview_->update();
  event->accept();
}

// The preview is hidden and the base class gets the event whether or not anything is reported.
void PolyLineAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  preview_->SetVisible(false);
  if (MayReport(event, lastPressPosition_)) {
    if (hitCode_ == 2) {
      // The offset is how far the preview travelled since the press.
      const QPointF moved = preview_->mapToParent(preview_->GetRect().topLeft());
      // Computed before the preview is put back below, which would wipe out the distance
      // travelled.
      const QPointF delta = PdfOffset(moveStartCorner_, moved);
      preview_->SetBoundingRect(preview_->mapRectFromParent(MapRectFromPdf(model_->GetBoundingRect())));
      preview_->SetPoints(PreviewPointsOf(vertices_));
      emit ItemMoved(this, delta);
    } else if (hitCode_ == 3 && grabbedVertex_ < vertices_.size()) {
      QPolygonF moved;
      for (const QPointF& point : preview_->GetPoints()) moved.append(preview_->mapToParent(point));
      // A vertex dragged away and back to its place is not reported as a change.
      if (!PolyLineSameVertices(moved, vertices_)) {
        // The old state is taken from the model before the signal, as a receiver may write to the
        // model at once.
        const QRectF oldRect = model_->GetBoundingRect();
        const QVector<QPointF> oldPoints = model_->GetPolyLine();
        // The Rect holds the endings as drawn, so that the look written over it clips none.
        const qreal t = GetPenThickness(), unit = OpenShapeEndings::PageUnit(this);
        // With fewer than two vertices there is no segment to build an ending on, so the plain
        // rectangle is used.
        const QRectF endings =
            moved.size() < 2 ? moved.boundingRect()
                             : OpenShapeEndings::BoundingRect(
                                   moved, OpenShapeEndings::Build(PolyLineStartLine(moved), startStyle_, t, unit),
                                   OpenShapeEndings::Build(PolyLineEndLine(moved), endStyle_, t, unit));
        // The margin is the thickness times the page unit: thickness 2 and unit 1.5 widen the
        // endings' rectangle by 3 on each side before it is united with the other estimate.
        const QRectF newRect =
            MapRectToPdf(Annotations::GetLineEndingsBoundingRect(moved, startStyle_, endStyle_, t) |
                         endings.adjusted(-t * unit, -t * unit, t * unit, t * unit));
        const QVector<QPointF> newPoints = MapPolygonToPdf(moved);
        preview_->SetBoundingRect(preview_->mapRectFromParent(GetBorderRect()));
        // Done while vertices_ still holds the old line, so the preview matches the item if nobody
        // applies the change. If a receiver does, SetPolyLinePoints updates both.
        preview_->SetPoints(PreviewPointsOf(vertices_));
        emit PolyLineCoordindatesChanged(this, oldRect, oldPoints, newRect, newPoints);
      }
    }
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

}  // namespace Velmora::Kax
