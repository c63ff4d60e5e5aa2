/*
 * Draws a line annotation in the scene and turns mouse gestures on it into change requests. The
 * item keeps item-space copies of the model's line and leader lines, and builds its ending
 * outlines, shape rectangle and hit path from such state, so these have to be rebuilt after a
 * change. A press records what was grabbed, moves alter only the preview, and a release emits a
 * signal with the result in page space. The item's own line changes when the model announces new
 * coordinates, which also brings the preview back in step.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// The hit band reaches this far before the start point and beyond the end point, and this
// far to either side of the line.
constexpr qreal kLineHitBefore = 5;
constexpr qreal kLineHitBeyond = 10;
constexpr qreal kLineHitHalfWidth = 3;

QPen LinePreviewPen(const DashPattern& pattern) {
  QPen pen(QColor(Qt::blue), 1);
  ApplyDashPattern(pen, pattern);
  return pen;
}

}  // namespace

// Runs from the constructor of the view item with that item as parent; the cast already works
// there because the item's own constructor body has begun. Points go from page space to the
// parent's space and then to the preview's. With another parent or a failed read, line_ stays a
// null line.
LineAnnotationPrediction::LineAnnotationPrediction(LineAnnotation* model, QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), model_(model) {
  const QVector<QPointF> points = model_->GetLineCoordinates();
  auto* item = dynamic_cast<LineAnnotationViewItem*>(parent);
  if (item && points.size() == 2)
    line_ = QLineF(mapFromParent(item->MapPointFromPdf(points[0])),
                   mapFromParent(item->MapPointFromPdf(points[1])));
  unit_ = OpenShapeEndings::PageUnit(item);
  model_->GetLineEnding(startStyle_, endStyle_);
  dashPattern_ = model_->GetLineDashPattern();
  lineWidth_ = model_->GetLineWidth();
  pen_ = LinePreviewPen(dashPattern_);
  startOutline_ = OpenShapeEndings::Build(line_, startStyle_, lineWidth_, unit_);
  // Build takes the decorated end first, so the end point's outline is built on the reversed line:
  // for a line from A to B this call gets B to A.
  endOutline_ = OpenShapeEndings::Build(QLineF(line_.p2(), line_.p1()), endStyle_, lineWidth_, unit_);
  rect_ = ComputeBoundingRect();
  connect(model_, &LineAnnotation::LineDashPatternChanged, this, &LineAnnotationPrediction::SetDashPattern);
  connect(model_, &LineAnnotation::EndingStyleChanged, this, &LineAnnotationPrediction::SetLineEndingStyle);
}

QRectF LineAnnotationPrediction::ComputeBoundingRect() const {
  return OpenShapeEndings::BoundingRect({line_.p1(), line_.p2()}, startOutline_, endOutline_);
}

QRectF LineAnnotationPrediction::boundingRect() const { return rect_.adjusted(-5, -5, 5, 5); }

void LineAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(pen_);
  painter->drawLine(line_);
  OpenShapeEndings::Paint(painter, startStyle_, startOutline_);
  OpenShapeEndings::Paint(painter, endStyle_, endOutline_);
  painter->restore();
}

void LineAnnotationPrediction::SetBoundingRect(const QRectF& rect) {
  // Qt needs this call before the value behind boundingRect changes, or the scene's index and the
  // repainted area go stale.
  prepareGeometryChange();
  rect_ = rect;
}

void LineAnnotationPrediction::SetLine(QLineF line) {
  line_ = line;
  startOutline_ = OpenShapeEndings::Build(line_, startStyle_, lineWidth_, unit_);
  endOutline_ = OpenShapeEndings::Build(QLineF(line_.p2(), line_.p1()), endStyle_, lineWidth_, unit_);
  // boundingRect reads rect_ alone, so line_ and the outlines may change before this call, but
  // rect_ must not.
  prepareGeometryChange();
  rect_ = ComputeBoundingRect();
}

void LineAnnotationPrediction::SetDashPattern(Velmora::Kax::DashPattern pattern) {
  dashPattern_ = pattern;
  pen_ = LinePreviewPen(dashPattern_);
  update();
}

void LineAnnotationPrediction::SetLineEndingStyle(Annotations::LINE_ENDING_STYLE start,
                                                  Annotations::LINE_ENDING_STYLE end) {
  startStyle_ = start;
  endStyle_ = end;
  if (start != Annotations::LineEndingNone) startOutline_ = OpenShapeEndings::Build(line_, start, lineWidth_, unit_);
  if (end != Annotations::LineEndingNone)
    endOutline_ = OpenShapeEndings::Build(QLineF(line_.p2(), line_.p1()), end, lineWidth_, unit_);
  update();
}

LineAnnotationViewItem::LineAnnotationViewItem(LineAnnotation* model, MainDocViewPageItem* pageItem,
                                               QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // A function-local static runs its initialiser once, so the type is registered with the first
  // line item and not again for later ones.
  static const bool registered = [] {
    qRegisterMetaType<InDialogOpenShapeProperties>("InDialogOpenShapeProperties");
    return true;
  }();
  (void)registered;
  const QVector<QPointF> points = model_->GetLineCoordinates();
  if (points.size() == 2) line_ = QLineF(MapPointFromPdf(points[0]), MapPointFromPdf(points[1]));
  leaderLines_ = BuildLeaderLines();
  model_->GetLineEnding(startStyle_, endStyle_);
  // Named through the base class because this class's override would also rebuild the outlines and
  // the rectangle, which is done once further down.
  GeometricalShapeAnnotationViewItem::SetPenThickness(model_->GetLineWidth());
  AnnotationViewItem::SetColor(model_->GetColor());
  GeometricalShapeAnnotationViewItem::SetLineDashPattern(model_->GetLineDashPattern());
  GeometricalShapeAnnotationViewItem::SetFillColor(model_->GetEndingFillColor());
  MarkupAnnotationViewItem::SetOpacity(model_->GetOpacity());
  handlePen_ = HandlePen();
  if (startStyle_ != Annotations::LineEndingNone || endStyle_ != Annotations::LineEndingNone) BuildOutlines();
  UpdateShapeRect();
  hitPath_ = BuildShapePath();
  // The preview reads the model itself and maps through this item, so it is made once the item's
  // state is in place. As a child item it is deleted with its parent.
  preview_ = new LineAnnotationPrediction(model_, this);
  SetPrediction(preview_);
  preview_->SetVisible(false);
  // Connected last, so that no slot can run on a half-built item; SetLineCoordinates, for one,
  // uses preview_.
  connect(model_, &LineAnnotation::LineCoordinatesChanged, this, &LineAnnotationViewItem::SetLineCoordinates);
  connect(model_, &LineAnnotation::LineWidthChanged, this, &LineAnnotationViewItem::SetPenThickness);
  connect(model_, &LineAnnotation::LineDashPatternChanged, this, &LineAnnotationViewItem::SetLineDashPattern);
  connect(model_, &LineAnnotation::EndingStyleChanged, this, &LineAnnotationViewItem::SetLineEndings);
  connect(model_, &Annotation::AnnotationColorChanged, this, &LineAnnotationViewItem::SetColor);
  connect(model_, &LineAnnotation::EndingFillColorChanged, this, &LineAnnotationViewItem::SetFillColor);
  connect(model_, &MarkupAnnotation::OpacityChanged, this, &LineAnnotationViewItem::SetOpacity);
}

LineAnnotationViewItem::~LineAnnotationViewItem() = default;

QVector<QLineF> LineAnnotationViewItem::BuildLeaderLines() const {
  const qreal length = model_->GetLeaderLineLength();
  const QVector<QPointF> points = model_->GetLineCoordinates();
  if (length == 0 || points.size() != 2) return {};
  // The normal is taken in page space, so the extension counts in page units before mapping. For
  // points (100, -700) and (200, -700) the unit normal is (0, -1); with a positive length and an
  // extension of 10, the first leader line runs from (100, -710) to (100, -690).
  const QLineF normal = QLineF(points[0], points[1]).normalVector();
  // A line without length has no direction to stand across.
  if (normal.length() == 0) return {};
  const QPointF n(normal.dx() / normal.length(), normal.dy() / normal.length());
  const qreal extension = model_->GetLeaderLineExtensionLength();
  const QPointF o = (length < 0 ? -extension : extension) * n;
  return {QLineF(MapPointFromPdf(points[0] + o), MapPointFromPdf(points[0] - o)),
          QLineF(MapPointFromPdf(points[1] + o), MapPointFromPdf(points[1] - o))};
}

QPainterPath LineAnnotationViewItem::BuildShapePath() const {
  QPainterPath path;
  // A zero-length line has no direction, so the path stays empty and the mouse cannot hit the item
  // through it.
  if (line_.length() == 0) return path;
  QLineF line = line_;
  // Lengthening moves only the second point. A line from (0, 0) to (100, 0) becomes 110 long, p is
  // (-5, 0), q is (110, 0) and d is (0, 3), which gives a band from x -5 to 110 and y -3 to 3.
  line.setLength(line.length() + kLineHitBeyond);
  const QLineF unit = line.unitVector();
  const QPointF u(unit.dx(), unit.dy());
  const QPointF p = line.p1() - kLineHitBefore * u;
  const QPointF q = line.p2();
  const QPointF d = QPointF(-u.y(), u.x()) * kLineHitHalfWidth;
  path.moveTo(p + d);
  path.lineTo(q + d);
  path.lineTo(q - d);
  path.lineTo(p - d);
  path.closeSubpath();
  return path;
}

void LineAnnotationViewItem::BuildOutlines() {
  const qreal t = GetPenThickness();
  startOutline_ = OpenShapeEndings::Build(line_, startStyle_, t, OpenShapeEndings::PageUnit(this));
  endOutline_ = OpenShapeEndings::Build(QLineF(line_.p2(), line_.p1()), endStyle_, t, OpenShapeEndings::PageUnit(this));
}

QRectF LineAnnotationViewItem::ComputeShapeRect() const {
  const qreal t = GetPenThickness();
  // The leader lines count too: a long extension would otherwise be clipped when painted.
  QVector<QPointF> points{line_.p1(), line_.p2()};
  for (const QLineF& leader : leaderLines_) points << leader.p1() << leader.p2();
  return OpenShapeEndings::BoundingRect(points, startOutline_, endOutline_).adjusted(-t, -t, t, t);
}

void LineAnnotationViewItem::UpdateShapeRect() {
  // boundingRect is derived from the shape rectangle, so the scene must be told before
  // SetShapeRect changes it.
  prepareGeometryChange();
  SetShapeRect(ComputeShapeRect());
  const qreal half = GetHandleSize() / 2;
  SetSelectionOutline(GetShapeRect().adjusted(-half, -half, half, half));
}

// The preview can stand away from the item's origin after a drag, so item points are mapped into
// its own coordinates and not copied.
QLineF LineAnnotationViewItem::PreviewLineOf(const QLineF& line) const {
  return QLineF(preview_->mapFromParent(line.p1()), preview_->mapFromParent(line.p2()));
}

QRectF LineAnnotationViewItem::boundingRect() const {
  // The margin leaves room for the end point handles, which are drawn around points that can lie
  // at the edge of the shape.
  const qreal s = GetHandleSize();
  return GetShapeRect().adjusted(-s, -s, s, s);
}

bool LineAnnotationViewItem::IsOverEndPoint(const QPointF& pos) const { return GetEndPointAt(pos) != 2; }

int LineAnnotationViewItem::GetEndPointAt(const QPointF& pos) const {
  // The comparison is strict and the start is tested first: with a handle size of 8, a point 8
  // away is not on the handle, and on a very short line the start point wins.
  if (QLineF(pos, line_.p1()).length() < GetHandleSize()) return 0;
  if (QLineF(pos, line_.p2()).length() < GetHandleSize()) return 1;
  return 2;
}

void LineAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                   QWidget* widget) {
  painter->save();
  painter->setClipRect(GetShapeRect().adjusted(-5, -5, 5, 5));
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(ShapeLinePen());
  painter->setBrush(Qt::NoBrush);
  painter->drawLine(line_);
  if (leaderLines_.size() == 2) painter->drawLines(leaderLines_);
  const QBrush brush(DrawnColor(GetFillColor()));
  for (const auto* outline : {&startOutline_, &endOutline_}) {
    const Annotations::LINE_ENDING_STYLE style = outline == &startOutline_ ? startStyle_ : endStyle_;
    OpenShapeEndings::Paint(painter, style, *outline,
                            OpenShapeEndings::FillPath(style, *outline, QPainterPath()), &brush);
  }
  if (IsInEditState()) {
    painter->setPen(handlePen_);
    painter->drawPoint(line_.p1());
    painter->drawPoint(line_.p2());
  }
  // Dropping the clip and pen first keeps them from affecting what the base class paints.
  painter->restore();
  GeometricalShapeAnnotationViewItem::paint(painter, option, widget);
}

void LineAnnotationViewItem::SetPenThickness(qreal thickness) {
  // The base class takes the thickness first, because BuildOutlines and UpdateShapeRect read it
  // back through GetPenThickness.
  GeometricalShapeAnnotationViewItem::SetPenThickness(thickness);
  BuildOutlines();
  UpdateShapeRect();
  update();
}

void LineAnnotationViewItem::SetLineEnding(quint32 which, Annotations::LINE_ENDING_STYLE style) {
  if (which > 1) return;
  const qreal t = GetPenThickness();
  if (which == 0) {
    startStyle_ = style;
    if (style != Annotations::LineEndingNone) startOutline_ = OpenShapeEndings::Build(line_, style, t, OpenShapeEndings::PageUnit(this));
  } else {
    endStyle_ = style;
    if (style != Annotations::LineEndingNone)
      endOutline_ = OpenShapeEndings::Build(QLineF(line_.p2(), line_.p1()), style, t, OpenShapeEndings::PageUnit(this));
  }
  UpdateShapeRect();
  update();
}

void LineAnnotationViewItem::SetLineEndings(Annotations::LINE_ENDING_STYLE start,
                                            Annotations::LINE_ENDING_STYLE end) {
  startStyle_ = start;
  endStyle_ = end;
  BuildOutlines();
  UpdateShapeRect();
  update();
}

void LineAnnotationViewItem::SetLineCoordinates(QPointF start, QPointF end) {
  // line_ comes first since the outlines, rectangle, preview and hit path derive from it.
  // BuildLeaderLines reads the model again and not these arguments, so the model must already hold
  // the new points when it emits the signal.
  line_ = QLineF(MapPointFromPdf(start), MapPointFromPdf(end));
  // The leader lines stand on the end points, so they move with them.
  leaderLines_ = BuildLeaderLines();
  BuildOutlines();
  UpdateShapeRect();
  preview_->SetLine(PreviewLineOf(line_));
  hitPath_ = BuildShapePath();
  update();
}

void LineAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  OpenShapeEndings::ItemSteps::SetBorderRect(this, pageRect);
}

void LineAnnotationViewItem::ShowPropertiesDialog() {
  OpenShapeEndings::ItemSteps::ShowPropertiesDialog(
      this, model_, "Velmora::Kax::LineAnnotationViewItem::ShowPropertiesDialog");
}

void LineAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  setCursor(IsOverEndPoint(event->pos()) && hasFocus() ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void LineAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    endPointGrabbed_ = IsOverEndPoint(event->pos()) ? 1 : 0;
    grabbedEnd_ = GetEndPointAt(event->pos());
    lastPressPosition_ = event->pos();
    // Kept in item coordinates, so the release can measure the whole move from the preview's
    // corner.
    moveStartCorner_ = preview_->mapToParent(preview_->boundingRect().topLeft());
    // A drag released too close to its press leaves the preview where it ended.
    if (endPointGrabbed_) preview_->SetLine(PreviewLineOf(line_));
    if (!endPointGrabbed_) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void LineAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!MayDrag(event)) return;
  ShowTooltip(false);
  if (!endPointGrabbed_) {
    MovePreview(event, preview_->boundingRect());
    return;
  }
  if (grabbedEnd_ > 1) return;
  preview_->SetVisible(true);
  // Both positions are mapped so that the step is in the preview's coordinates, the space of its
  // line. The step is added to the point as last bounded, and only the grabbed point moves.
  const QPointF delta = preview_->mapFromParent(event->pos()) - preview_->mapFromParent(event->lastPos());
  QLineF line = preview_->GetLine();
  const QPointF bounded = KeepOnPage(preview_, (grabbedEnd_ == 0 ? line.p1() : line.p2()) + delta);
  if (grabbedEnd_ == 0)
    line.setP1(bounded);
  else
    line.setP2(bounded);
  preview_->SetLine(line);
  preview_->update();
  event->accept();
}

void LineAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // Hidden whether or not the release is reported, so no preview stays on the page after a short
  // drag.
  preview_->SetVisible(false);
  if (MayReport(event, lastPressPosition_)) {
    const QVector<QPointF> points = model_->GetLineCoordinates();
    if (!endPointGrabbed_) {
      // The offset is how far the preview travelled since the press.
      const QPointF moved = preview_->mapToParent(preview_->boundingRect().topLeft());
      // Measured before the preview is reset below, since SetBoundingRect and SetLine change the
      // corner that is being compared.
      const QPointF delta = PdfOffset(moveStartCorner_, moved);
      preview_->SetBoundingRect(preview_->mapRectFromParent(MapRectFromPdf(model_->GetBoundingRect())));
      if (points.size() == 2)
        preview_->SetLine(PreviewLineOf(QLineF(MapPointFromPdf(points[0]), MapPointFromPdf(points[1]))));
      emit ItemMoved(this, delta);
    } else if (grabbedEnd_ <= 1) {
      const QLineF previewLine = preview_->GetLine();
      const QLineF moved(preview_->mapToParent(previewLine.p1()), preview_->mapToParent(previewLine.p2()));
      if (moved != line_) {
        const QRectF oldRect = model_->GetBoundingRect();
        const QLineF oldLine = points.size() == 2 ? QLineF(points[0], points[1]) : QLineF();
        // The Rect holds the endings as drawn, so that the look written over it clips none.
        const qreal t = GetPenThickness(), unit = OpenShapeEndings::PageUnit(this);
        const QRectF endings =
            OpenShapeEndings::BoundingRect({moved.p1(), moved.p2()}, OpenShapeEndings::Build(moved, startStyle_, t, unit),
                                           OpenShapeEndings::Build(QLineF(moved.p2(), moved.p1()), endStyle_, t, unit));
        // The union keeps whichever rectangle reaches further on each side. The drawn endings are
        // first grown by the thickness scaled to the page: with t 2 and unit 1.5 they gain 3 on
        // each side.
        const QRectF newRect = MapRectToPdf(
            Annotations::GetLineEndingsBoundingRect({moved.p1(), moved.p2()}, startStyle_, endStyle_, t) |
            endings.adjusted(-t * unit, -t * unit, t * unit, t * unit));
        const QLineF newLine(MapPointToPdf(moved.p1()), MapPointToPdf(moved.p2()));
        // The preview returns to the present line; it takes the new one when the model announces
        // it and SetLineCoordinates runs.
        preview_->SetLine(PreviewLineOf(line_));
        preview_->SetBoundingRect(preview_->mapRectFromParent(GetBorderRect()));
        emit LineCoordindatesChanged(this, oldRect, oldLine, newRect, newLine);
      }
    }
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

}  // namespace Velmora::Kax
