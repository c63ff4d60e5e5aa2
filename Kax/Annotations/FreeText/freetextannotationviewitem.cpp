/*
 * Shows a free text annotation on its page and turns mouse, text and dialog edits into signals
 * that carry the old and the proposed state. Drags act on a preview child, and edits in the text
 * box arrive from the edit area; neither writes to the model here. The model's own change signals
 * come back to the setters, which refresh the cached callout, ending, hit shape and extent. The
 * border rectangle is derived from changes of that cached extent, so contentExtent_ must match the
 * geometry the border was last fitted to. The properties dialog previews its values through the
 * same setters and then restores the item from the model.
 */
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"

#include <QFocusEvent>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationprediction.h"
#include "Kax/Annotations/FreeText/freetextoptionsdialog.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/geometry.h"

namespace Velmora::Kax {

namespace {

// The extra length of the callout's ending shape.
constexpr qreal kFreeTextItemEndingExtra = 9.0;
// A callout point is grabbed closer than this.
constexpr qreal kFreeTextCalloutGrip = 4;
// The half-width of the callout's hit band, and how far it reaches past the line's ends.
constexpr qreal kFreeTextBandHalfWidth = 3;
constexpr qreal kFreeTextBandReach = 5;

// Gives the step from the line to one side of its band. For (0, 0)-(10, 0) the unit normal is (0,
// -1), so the offset is (0, -3); the other side uses its negative.
QPointF FreeTextBandOffset(const QLineF& segment) {
  const QLineF normal = segment.normalVector().unitVector();
  return QPointF(normal.dx(), normal.dy()) * kFreeTextBandHalfWidth;
}

// Lengthens the segment by 5 at both ends: (0, 0)-(10, 0) becomes (-5, 0)-(15, 0). This lets a
// click slightly past the callout's tip still hit it.
QLineF FreeTextExtended(const QLineF& segment) {
  const QLineF unit = segment.unitVector();
  const QPointF step = QPointF(unit.dx(), unit.dy()) * kFreeTextBandReach;
  return QLineF(segment.p1() - step, segment.p2() + step);
}

// The closed band of half-width 3 around the polyline.
QPolygonF FreeTextCalloutBand(const QVector<QPointF>& points) {
  // Needs at least two points, which BuildShape() checks. One side is collected in left and the
  // other in right. For (0, 0), (10, 0), (10, 10) the left side is (-5, -3), (13, -3), (13, 15)
  // and the right side is (-5, 3), (7, 3), (7, 15).
  QVector<QPointF> left;
  QVector<QPointF> right;
  const QLineF first(points[0], points[1]);
  const QPointF o = FreeTextBandOffset(first);
  left.append(FreeTextExtended(first).p1() + o);
  right.append(FreeTextExtended(first).p1() - o);
  for (qsizetype i = 1; i + 1 < points.size(); ++i) {
    const QLineF before(points[i - 1], points[i]);
    const QLineF after(points[i], points[i + 1]);
    const QPointF ob = FreeTextBandOffset(before);
    const QPointF oa = FreeTextBandOffset(after);
    QPointF l;
    QPointF r;
    const QLineF eb = FreeTextExtended(before);
    const QLineF ea = FreeTextExtended(after);
    // At a bend the shifted lines of both segments are intersected, which gives a mitred corner.
    // Parallel segments have no single crossing, so the joint falls back to the plain offset of
    // the point. Both l and r are then overwritten, because the first intersection may already
    // have set l.
    if (before.angle() == after.angle() ||
        eb.translated(ob).intersects(ea.translated(oa), &l) == QLineF::NoIntersection ||
        eb.translated(-ob).intersects(ea.translated(-oa), &r) == QLineF::NoIntersection) {
      l = points[i] + ob;
      r = points[i] - ob;
    }
    left.append(l);
    right.append(r);
  }
  const QLineF last(points[points.size() - 2], points.back());
  const QPointF ol = FreeTextBandOffset(last);
  left.append(FreeTextExtended(last).p2() + ol);
  right.append(FreeTextExtended(last).p2() - ol);
  QPolygonF band(left);
  // The right side is walked backwards so that the outline runs round the band instead of crossing
  // itself between the two sides.
  for (auto it = right.crbegin(); it != right.crend(); ++it) band.append(*it);
  band.append(band.first());
  return band;
}

}  // namespace

FreeTextAnnotationViewItem::FreeTextAnnotationViewItem(FreeTextAnnotation* annotation,
                                                       MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), annotation_(annotation) {
  setFlag(ItemIsFocusable);
  setAcceptHoverEvents(true);
  HideNoteEntries();
  // The box and callout are mapped first, because the extent, the attached side and the hit shape
  // below are all worked out from them.
  const QRectF box = ModelBox();
  callout_ = MapPolygonFromPdf(annotation_->GetCalloutCoordinates());
  SetLineEnding(annotation_->GetCalloutEndingPath());
  lineWidth_ = annotation_->GetLineWidth();
  dashPattern_ = annotation_->GetDashPattern();
  fillColor_ = annotation_->GetInteriorColor();
  textColor_ = annotation_->GetTextColor();
  lineColor_ = annotation_->GetLineColor();
  endingStyle_ = annotation_->GetCalloutEndingStyle();
  QVector<QPointF> corners = callout_;
  corners << box.topLeft() << box.bottomRight();
  contentExtent_ = PolygonBoundingRect(QPolygonF(corners));
  attachSide_ = SideCrossed(box);
  BuildShape();

  // The preview's constructor maps through this item, and Preview() relies on the exact type
  // stored here. Clearing its show flags keeps it from painting until a drag begins.
  auto* preview = new FreeTextAnnotationViewItemPrediction(annotation_, this);
  SetPrediction(preview);
  preview->SetVisible(false);

  editArea_ = new FreeTextAnnotationEditAreaItem(annotation_, this);
  // Lets eventFilter() take over the edit area's context menu requests.
  editArea_->installEventFilter(this);

  // Changes to the model come back through these connections, so an edit reaches the item's cached
  // geometry and pen only after the model has announced it.
  connect(annotation_, &FreeTextAnnotation::TextEditRectChanged, this,
          &FreeTextAnnotationViewItem::SetEditAreaRect);
  connect(annotation_, &FreeTextAnnotation::CalloutCoordinatesChanged, this,
          &FreeTextAnnotationViewItem::SetCalloutLine);
  connect(annotation_, &FreeTextAnnotation::LineWidthChanged, this,
          &FreeTextAnnotationViewItem::SetPenThickness);
  connect(annotation_, &FreeTextAnnotation::DashPatternChanged, this,
          &FreeTextAnnotationViewItem::SetLineDashPattern);
  connect(annotation_, &FreeTextAnnotation::CalloutEndingStyleChanged, this,
          &FreeTextAnnotationViewItem::SetLineEndingStyle);
  connect(annotation_, &FreeTextAnnotation::AppearanceStreamChanged, this,
          &FreeTextAnnotationViewItem::GetAppStreamData);
  connect(annotation_, &FreeTextAnnotation::AppearanceStreamChanged, this,
          [this] { ForgetFileAppearance(); });
  connect(annotation_, &Annotation::AnnotationContentChanged, this, [this] { ForgetFileAppearance(); });
  connect(this, &AnnotationViewItem::EditStateChanged, this, [this] { update(); });
  // These signals start edits in the text box; their handlers only propose new values through
  // signals of this item.
  connect(editArea_, &FreeTextAnnotationEditAreaItem::RectChanged, this,
          &FreeTextAnnotationViewItem::ProcessEditRectPositionChange);
  connect(editArea_, &FreeTextAnnotationEditAreaItem::TextChanged, this,
          &FreeTextAnnotationViewItem::ProcessContentTextChanged);
  connect(editArea_, &FreeTextAnnotationEditAreaItem::Clicked, this,
          &FreeTextAnnotationViewItem::SetItemSelected);
}

FreeTextAnnotationViewItem::~FreeTextAnnotationViewItem() = default;

// The cast holds because the constructor hands SetPrediction() an object of this type. The
// const_cast lets const callers reach GetPrediction().
FreeTextAnnotationViewItemPrediction* FreeTextAnnotationViewItem::Preview() const {
  return static_cast<FreeTextAnnotationViewItemPrediction*>(
      const_cast<FreeTextAnnotationViewItem*>(this)->GetPrediction());
}

QRectF FreeTextAnnotationViewItem::ModelBox() { return MapRectFromPdf(annotation_->GetTextEditRect()); }

// Uses the current endingStyle_ and lineWidth_, so a setter must store its new value before
// calling this. The ending belongs to the first point and is directed by the first segment.
QPainterPath FreeTextAnnotationViewItem::EndingPathFor(const QVector<QPointF>& callout) const {
  if (callout.size() < 2) return QPainterPath();
  return Annotations::GetLineEndingPath(QLineF(callout[0], callout[1]), endingStyle_, lineWidth_,
                                        kFreeTextItemEndingExtra);
}

// Without a page item the path is passed to the PDF mapping as it stands, with no step through
// page coordinates.
QPainterPath FreeTextAnnotationViewItem::ItemPathToPdf(const QPainterPath& path) const {
  MainDocViewPageItem* page = GetPageItem();
  return MapPathToPdf(page ? mapToItem(page, path) : path);
}

QPainterPath FreeTextAnnotationViewItem::ItemPathFromPdf(const QPainterPath& path) const {
  MainDocViewPageItem* page = GetPageItem();
  return page ? mapFromItem(page, MapPathFromPdf(path)) : path;
}

// Takes the box from the model but the callout, style and width from this item, so the model must
// already hold a new box when this is called.
QRectF FreeTextAnnotationViewItem::TotalExtent() {
  return PolygonBoundingRect(QPolygonF(FreeTextExtentPoints(callout_, endingStyle_, lineWidth_, ModelBox())));
}

// Shifts the border by as much as the content's extent has changed, keeping the margin between
// them. With border (0, 0, 100, 50) and content (5, 5, 90, 40), a new extent of (5, 5, 110, 40)
// gives a border of (0, 0, 120, 50).
QRectF FreeTextAnnotationViewItem::BorderFollowing(const QRectF& extent) const {
  const QRectF b = GetBorderRect();
  const QRectF& e = contentExtent_;
  return QRectF(b.x() + (extent.x() - e.x()), b.y() + (extent.y() - e.y()),
                b.width() + (extent.width() - e.width()), b.height() + (extent.height() - e.height()));
}

void FreeTextAnnotationViewItem::AdjustToExtent() {
  const QRectF x = TotalExtent();
  const QRectF& e = contentExtent_;
  // The four values are edge differences against the old extent, so contentExtent_ may be replaced
  // only after this call; the next adjustment then starts from the new one.
  AdjustBorderRect(x.left() - e.left(), x.top() - e.top(), x.right() - e.right(), x.bottom() - e.bottom());
  contentExtent_ = x;
}

// Returns the point's index plus one, with 0 meaning that no point is near. If two points are
// within reach, the earlier one wins. A distance of exactly 4 does not count.
int FreeTextAnnotationViewItem::CalloutGripAt(const QPointF& position) const {
  for (qsizetype i = 0; i < callout_.size(); ++i)
    if (QLineF(position, callout_[i]).length() < kFreeTextCalloutGrip) return int(i + 1);
  return 0;
}

// Follows the line from the callout's second point to the centre of the box and names the side it
// crosses. For a box (0, 0, 100, 50) and a point at (-50, 25) that is the left side. A point
// inside the box normally crosses none, and a line through a corner takes the first match in the
// order below.
FreeTextAnnotationViewItem::AttachSide FreeTextAnnotationViewItem::SideCrossed(const QRectF& box) const {
  if (callout_.size() < 2) return AttachNone;
  const QLineF toCentre(callout_[1], box.center());
  const struct {
    QLineF side;
    AttachSide name;
  } sides[] = {{QLineF(box.topLeft(), box.topRight()), AttachTop},
               {QLineF(box.topRight(), box.bottomRight()), AttachRight},
               {QLineF(box.bottomRight(), box.bottomLeft()), AttachBottom},
               {QLineF(box.bottomLeft(), box.topLeft()), AttachLeft}};
  for (const auto& s : sides)
    if (toCentre.intersects(s.side) == QLineF::BoundedIntersection) return s.name;
  return AttachNone;
}

void FreeTextAnnotationViewItem::BuildShape() {
  QPainterPath path;
  path.addRect(ModelBox());
  if (callout_.size() >= 2) path.addPolygon(FreeTextCalloutBand(callout_));
  // With the default odd-even rule the area where the band overlaps the box would become a hole.
  // Both outlines run clockwise on screen, so their winding counts add up there instead of
  // cancelling.
  path.setFillRule(Qt::WindingFill);
  shape_ = path;
}

void FreeTextAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                       QWidget* widget) {
  // Outside editing a free text with an appearance of its own shows it.
  const bool drawnByFile = !IsInEditState() && ShowsModelLook() && PaintFileAppearance(painter);
  // The edit area is told on every paint, since entering or leaving the edit state can change who
  // draws the text box.
  editArea_->SetDrawnByFile(drawnByFile);
  if (!drawnByFile && !callout_.isEmpty()) {
    painter->save();
    QColor line = lineColor_;
    // A transparent line must keep its zero alpha: applying the opacity would turn it into visible
    // black. The clamp keeps the value within the range setAlphaF() accepts.
    if (line != QColor(Qt::transparent)) line.setAlphaF(float(std::clamp(GetOpacity(), 0.0, 1.0)));
    painter->setClipRect(boundingRect());
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(line, lineWidth_);
    ApplyDashPattern(pen, dashPattern_);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(callout_.constData(), int(callout_.size()));
    painter->drawPath(endingPath_);
    if (IsInEditState()) {
      // Marks the callout points as blue dots 6 wider than the line, cut to a whole number: a
      // width of 1.5 gives 7.
      painter->setPen(QPen(QColor(Qt::blue), int(lineWidth_ + 6)));
      painter->drawPoints(callout_.constData(), int(callout_.size()));
    }
    painter->restore();
  }
  MarkupAnnotationViewItem::paint(painter, option, widget);
}

void FreeTextAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  const int grip = CalloutGripAt(event->pos());
  // Only the first two points show the drag cursor, matching the grips that mouseMoveEvent() can
  // move.
  setCursor(hasFocus() && (grip == 1 || grip == 2) ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void FreeTextAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The grip is fixed at the press and stays the same for the whole drag, so the move and
    // release handlers agree on what is being dragged.
    calloutGrip_ = CalloutGripAt(event->pos());
    pressPosition_ = event->pos();
  }
  MarkupAnnotationViewItem::mousePressEvent(event);
}

void FreeTextAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // Exactly the left button must be held; a second button pressed at the same time stops the drag
  // from following.
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton) return;
  MainDocViewPageItem* page = GetPageItem();
  const QRectF pageRect = page ? page->boundingRect() : QRectF();
  FreeTextAnnotationViewItemPrediction* preview = Preview();
  if (calloutGrip_ == 0) {
    setCursor(Qt::SizeAllCursor);
    preview->SetVisible(true);
    const QRectF r = page ? mapRectToItem(page, GetBorderRect()) : GetBorderRect();
    const QPointF d = event->pos() - event->lastPos();
    // Each axis is tested by itself, so a step refused vertically can still move the preview
    // sideways along the page edge.
    if ((d.y() < 0 && pageRect.top() < r.top() + d.y()) ||
        (d.y() > 0 && r.bottom() + d.y() < pageRect.bottom()))
      preview->moveBy(0, d.y());
    if ((d.x() < 0 && pageRect.left() < r.left() + d.x()) ||
        (d.x() > 0 && r.right() + d.x() < pageRect.right()))
      preview->moveBy(d.x(), 0);
    preview->update();
    event->accept();
  } else if (calloutGrip_ == 1 || calloutGrip_ == 2) {
    setCursor(Qt::SizeAllCursor);
    preview->SetShowCallout(true);
    const QPointF at = page ? mapToItem(page, event->pos()) : event->pos();
    const QPointF d = event->pos() - event->lastPos();
    // When the pointer is beyond the page's left or right edge the point keeps its x, while y can
    // still follow, and the other way round below.
    const qreal dx = at.x() >= pageRect.left() && at.x() <= pageRect.right() ? d.x() : 0;
    const qreal dy = at.y() >= pageRect.top() && at.y() <= pageRect.bottom() ? d.y() : 0;
    // Grips count from 1 and the preview's points from 0. Grip 3 reaches neither branch, so the
    // end at the box cannot be dragged by itself.
    preview->MoveCalloutPoint(calloutGrip_ - 1, dx, dy);
    preview->update();
    event->accept();
  }
}

void FreeTextAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (IsEditable() && IsInEditState() && event->button() == Qt::LeftButton) {
    FreeTextAnnotationViewItemPrediction* preview = Preview();
    preview->SetVisible(false);
    // A shift of at most 1 from the press position counts as a click and proposes no change.
    const bool moved = QLineF(pressPosition_, event->pos()).length() > 1;
    if (calloutGrip_ == 0) {
      // The preview's own translation is the move.
      const QPointF offset = MapPointToPdf(preview->mapToParent(QPointF())) - MapPointToPdf(QPointF());
      preview->setPos(0, 0);
      if (moved) emit ItemMoved(this, offset);
    } else if (calloutGrip_ == 1 || calloutGrip_ == 2) {
      QVector<QPointF> proposed;
      for (const QPointF& point : preview->GetCalloutLine()) proposed.append(preview->mapToParent(point));
      if (moved) {
        const QRectF extent = preview->mapRectToParent(preview->boundingRect());
        // Measured against the extent computed the same way as the preview's.
        const QRectF before = contentExtent_;
        // BorderFollowing() compares with contentExtent_, which may have been computed without the
        // ending, while the preview's extent includes it. The member is swapped for this one call
        // and then restored, since nothing has been accepted yet.
        contentExtent_ = TotalExtent();
        const QRectF newRect = BorderFollowing(extent);
        contentExtent_ = before;
        QVector<QPointF> reset;
        // The preview returns to the item's present callout before the signal goes out; the
        // proposed points live on in the local copy.
        for (const QPointF& point : callout_) reset.append(preview->mapFromParent(point));
        preview->SetCalloutLine(reset);
        preview->update();
        const QPainterPath newEnding = ItemPathToPdf(EndingPathFor(proposed));
        const QPainterPath oldEnding = ItemPathToPdf(EndingPathFor(callout_));
        emit CalloutPositionChanged(this, annotation_->GetBoundingRect(),
                                    annotation_->GetCalloutCoordinates(), oldEnding, MapRectToPdf(newRect),
                                    MapPolygonToPdf(proposed), newEnding);
      }
    }
  }
  MarkupAnnotationViewItem::mouseReleaseEvent(event);
}

bool FreeTextAnnotationViewItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editArea_ && event->type() == QEvent::ContextMenu) {
    // The edit area's event is a widget one, so it is repackaged as a scene event carrying the
    // screen position. Returning true keeps the edit area from handling it as well.
    QGraphicsSceneContextMenuEvent menuEvent(QEvent::GraphicsSceneContextMenu);
    if (auto* context = dynamic_cast<QContextMenuEvent*>(event)) menuEvent.setScreenPos(context->globalPos());
    contextMenuEvent(&menuEvent);
    return true;
  }
  return MarkupAnnotationViewItem::eventFilter(watched, event);
}

void FreeTextAnnotationViewItem::UpdateFocus(QFocusEvent* event) {
  if (!hasFocus()) focusOutEvent(event);
}

// Takes the box in item coordinates and leaves callout_ untouched; the moved callout end exists
// only in the local copy that is sent with the signal.
void FreeTextAnnotationViewItem::ProcessEditRectPositionChange(QRectF box) {
  QVector<QPointF> corners = callout_;
  corners << box.topLeft() << box.bottomRight();
  const QRectF newRect = MapRectToPdf(BorderFollowing(PolygonBoundingRect(QPolygonF(corners))));
  QVector<QPointF> callout = callout_;
  if (callout.size() == 3) {
    const AttachSide side = SideCrossed(box);
    // When no side is crossed, the last known side is kept, so the callout stays attached where it
    // was. For a box (0, 0, 100, 50) attached on the left, the end goes to (0, 25).
    if (side != AttachNone) attachSide_ = side;
    switch (attachSide_) {
      case AttachTop:
        callout[2] = QPointF(box.center().x(), box.top());
        break;
      case AttachRight:
        callout[2] = QPointF(box.right(), box.center().y());
        break;
      case AttachBottom:
        callout[2] = QPointF(box.center().x(), box.bottom());
        break;
      case AttachLeft:
        callout[2] = QPointF(box.left(), box.center().y());
        break;
      case AttachNone:
        break;
    }
  }
  const QRectF oldBox = annotation_->GetTextEditRect();
  const QRectF newBox = MapRectToPdf(box);
  const QPointF offset = newBox.topLeft() - oldBox.topLeft();
  const FreeTextLines oldLines = annotation_->GetTextFromAppStream();
  FreeTextLines newLines = oldLines;
  // A turned box's lines stand in its own frame, which moves with it.
  if (!newLines.isEmpty() && annotation_->GetRotation() == 0) newLines[0].second += offset;
  emit EditRectChanged(this, annotation_->GetBoundingRect(), oldBox, annotation_->GetCalloutCoordinates(),
                       oldLines, newRect, newBox, MapPolygonToPdf(callout), newLines);
}

QPainterPath FreeTextAnnotationViewItem::GetCalloutEndingPath() const {
  if (callout_.size() < 2) return QPainterPath();
  return ItemPathToPdf(EndingPathFor(callout_));
}

// The edit rectangle is first mapped into the annotation's text frame, so that a turned box is
// laid out in its own directions.
FreeTextLines FreeTextAnnotationViewItem::LayOutText(const QString& text) const {
  return LayOutFreeText(
      text, annotation_->GetTextFrame(annotation_->GetBoundingRect()).mapRect(annotation_->GetTextEditRect()),
      annotation_->ReadTextLayout());
}

// Sends the model's present text and lines beside the new ones, without changing either here.
void FreeTextAnnotationViewItem::ProcessContentTextChanged(QString text) {
  emit ContentTextChanged(this, annotation_->GetAnnotationContent(), annotation_->GetTextFromAppStream(),
                          text, LayOutText(text));
}

void FreeTextAnnotationViewItem::SetEditAreaRect(QRectF box) {
  FreeTextAnnotationViewItemPrediction* preview = Preview();
  const QRectF m = MapRectFromPdf(box);
  // The old corner must be read before SetBox() replaces it. The edit area is moved by the
  // difference, added to its existing transform: from (10, 10) to (25, 12) it shifts by (15, 2).
  const QPointF q = preview->mapToParent(preview->GetBox().topLeft());
  preview->SetBox(preview->mapRectFromParent(m));
  editArea_->SetEditAreaSize(m.width(), m.height());
  editArea_->setTransform(QTransform::fromTranslate(m.x() - q.x(), m.y() - q.y()), true);
  BuildShape();
  contentExtent_ = TotalExtent();
  update();
}

void FreeTextAnnotationViewItem::SetCalloutLine(QVector<QPointF> points) {
  // An item that has no callout ignores new points.
  if (callout_.isEmpty()) return;
  callout_ = MapPolygonFromPdf(points);
  FreeTextAnnotationViewItemPrediction* preview = Preview();
  QVector<QPointF> mapped;
  for (const QPointF& point : callout_) mapped.append(preview->mapFromParent(point));
  preview->SetCalloutLine(mapped);
  preview->update();
  if (callout_.size() >= 2) endingPath_ = EndingPathFor(callout_);
  BuildShape();
  contentExtent_ = TotalExtent();
  update();
}

void FreeTextAnnotationViewItem::SetLineEnding(QPainterPath path) {
  // The path arrives in PDF coordinates and is stored in item coordinates, ready for paint().
  endingPath_ = ItemPathFromPdf(path);
  update();
}

void FreeTextAnnotationViewItem::SetLineColor(QColor color) {
  lineColor_ = color;
  editArea_->lineColor = color;
  editArea_->UpdateStyleSheet();
  editArea_->update();
  update();
}

// The item itself paints the callout without a brush, so only the edit area needs refreshing for a
// new fill.
void FreeTextAnnotationViewItem::SetInteriorColor(QColor color) {
  fillColor_ = color;
  editArea_->fillColor = color;
  editArea_->UpdateStyleSheet();
  editArea_->update();
}

void FreeTextAnnotationViewItem::SetTextColor(QColor color) {
  textColor_ = color;
  editArea_->textColor = color;
  editArea_->UpdateStyleSheet();
  editArea_->update();
  update();
}

void FreeTextAnnotationViewItem::SetLineDashPattern(DashPattern pattern) {
  dashPattern_ = pattern;
  editArea_->SetLineDashPattern(pattern);
  update();
}

void FreeTextAnnotationViewItem::SetPenThickness(qreal width) {
  // Stored first, because the ending path built next depends on the width.
  lineWidth_ = width;
  if (callout_.size() >= 2) endingPath_ = EndingPathFor(callout_);
  editArea_->SetPenThickness(width);
  update();
}

void FreeTextAnnotationViewItem::SetLineEndingStyle(Annotations::LINE_ENDING_STYLE style) {
  endingStyle_ = style;
  if (callout_.size() >= 2) endingPath_ = EndingPathFor(callout_);
  // A different ending can reach further out, so the border grows or shrinks by the change in
  // extent.
  AdjustToExtent();
  update();
}

void FreeTextAnnotationViewItem::SetItemSelected(QGraphicsSceneMouseEvent* event) {
  // The event comes in the edit area's coordinates. It is converted in place so that receivers of
  // Clicked can read it like a click on this item.
  event->setPos(mapFromItem(editArea_, event->pos()));
  event->setLastPos(mapFromItem(editArea_, event->lastPos()));
  emit Clicked(this, event);
}

void FreeTextAnnotationViewItem::GetAppStreamData() {
  SetLineColor(annotation_->GetLineColor());
  SetInteriorColor(annotation_->GetInteriorColor());
  SetTextColor(annotation_->GetTextColor());
}

void FreeTextAnnotationViewItem::SetOpacity(qreal opacity) {
  MarkupAnnotationViewItem::SetOpacity(opacity);
  editArea_->opacity = opacity;
  editArea_->UpdateStyleSheet();
  editArea_->update();
}

// With throughSlots the width and dash pattern also reach the edit area; without it only this
// item's own fields are reset.
void FreeTextAnnotationViewItem::RestoreFromModel(bool throughSlots) {
  prepareGeometryChange();
  SetBorderRect(annotation_->GetBoundingRect());
  SetOpacity(annotation_->GetOpacity());
  SetLineColor(annotation_->GetLineColor());
  SetInteriorColor(annotation_->GetInteriorColor());
  SetTextColor(annotation_->GetTextColor());
  if (throughSlots) {
    SetPenThickness(annotation_->GetLineWidth());
    SetLineDashPattern(annotation_->GetDashPattern());
  } else {
    lineWidth_ = annotation_->GetLineWidth();
    dashPattern_ = annotation_->GetDashPattern();
  }
  // Must precede TotalExtent(), which measures the ending by this style. Any path
  // SetPenThickness() built with the previewed style is replaced just below.
  endingStyle_ = annotation_->GetCalloutEndingStyle();
  // The ending the model draws, so that the item looks as it did before the preview.
  endingPath_ = callout_.size() >= 2 ? ItemPathFromPdf(annotation_->GetCalloutEndingPath()) : QPainterPath();
  contentExtent_ = TotalExtent();
  update();
}

void FreeTextAnnotationViewItem::ShowPropertiesDialog() {
  FreeTextOptionsDialog dialog;
  const QPainterPath oldEnding = endingPath_;
  // The values are loaded before the signals are connected, so filling in the dialog does not run
  // the setters.
  dialog.SetOpacity(GetOpacity());
  dialog.SetLineWidth(lineWidth_);
  dialog.SetLineColor(lineColor_);
  dialog.SetFillColor(fillColor_);
  dialog.SetTextColor(textColor_);
  dialog.SetDashPattern(dashPattern_);
  dialog.SetCalloutEnding(endingStyle_);
  dialog.SetTitle(annotation_->GetTitle());
  dialog.SetSubject(annotation_->GetSubject());
  QDateTime date;
  if (ReadModificationDate(&date, "Velmora::Kax::FreeTextAnnotationViewItem::ShowPropertiesDialog"))
    dialog.SetModificationDate(date);
  // From here each change in the dialog shows at once on the item. Title and subject have no
  // connection and are read only on acceptance.
  connect(&dialog, &FreeTextOptionsDialog::OpacityChanged, this, &FreeTextAnnotationViewItem::SetOpacity);
  connect(&dialog, &FreeTextOptionsDialog::FillColorChanged, this,
          &FreeTextAnnotationViewItem::SetInteriorColor);
  connect(&dialog, &FreeTextOptionsDialog::LineColorChanged, this, &FreeTextAnnotationViewItem::SetLineColor);
  connect(&dialog, &FreeTextOptionsDialog::TextColorChanged, this, &FreeTextAnnotationViewItem::SetTextColor);
  connect(&dialog, &FreeTextOptionsDialog::LineWidthChanged, this,
          &FreeTextAnnotationViewItem::SetPenThickness);
  connect(&dialog, &FreeTextOptionsDialog::DashPatternChanged, this,
          &FreeTextAnnotationViewItem::SetLineDashPattern);
  connect(&dialog, &FreeTextOptionsDialog::CalloutEndingChanged, this,
          &FreeTextAnnotationViewItem::SetLineEndingStyle);
  if (dialog.exec() == QDialog::Accepted) {
    // The previewed ending and border must be captured before RestoreFromModel() overwrites them.
    const QPainterPath newEnding = callout_.size() >= 2 ? EndingPathFor(callout_) : QPainterPath();
    const QRectF newRect = GetBorderRect();
    RestoreFromModel(false);
    const InDialogFreeTextAnnotationProperties proposed{
        dialog.GetLineColor(),
        dialog.GetTextColor(),
        dialog.GetFillColor(),
        dialog.GetDashPattern(),
        dialog.GetOpacity(),
        dialog.GetLineWidth(),
        Annotations::LINE_ENDING_STYLE(dialog.GetCalloutEnding()),
        dialog.GetTitle(),
        dialog.GetSubject()};
    const InDialogFreeTextAnnotationProperties current{
        annotation_->GetLineColor(),          annotation_->GetTextColor(), annotation_->GetInteriorColor(),
        annotation_->GetDashPattern(),        annotation_->GetOpacity(),   annotation_->GetLineWidth(),
        annotation_->GetCalloutEndingStyle(), annotation_->GetTitle(),     annotation_->GetSubject()};
    emit InDialogPropertiesChanged(this, current, annotation_->GetBoundingRect(), ItemPathToPdf(oldEnding),
                                   proposed, MapRectToPdf(newRect), ItemPathToPdf(newEnding));
  } else {
    // Cancelling goes through the setters, because the preview also changed the edit area's width
    // and dash pattern.
    RestoreFromModel(true);
  }
}

}  // namespace Velmora::Kax
