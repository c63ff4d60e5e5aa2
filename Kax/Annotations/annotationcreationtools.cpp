/*
 * Turns mouse gestures on a page into requests for new annotations. The base tool handles the
 * events: a left press begins a gesture and shows a preview, moves extend it, and the release
 * hides the preview and lets the concrete tool fill in the geometry or decline. Accepted data goes
 * to the controller. Gesture points are kept in page coordinates, limited to the page, and are
 * mapped to item coordinates only for the preview. The previews are child items of their tool,
 * which is itself a child of the page item.
 */
#include "Kax/Annotations/annotationcreationtools.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// The smallest rectangle, in either direction, and the shortest line a drag makes.
constexpr qreal kCreationMinimumSize = 5;
// A pencil point closer than this to the last one is skipped.
constexpr qreal kCreationStrokeStep = 1;
// A note, the pop-up note beside it and the gap between them.
constexpr qreal kCreationNoteSize = 20;
constexpr qreal kCreationPopUpWidth = 180;
constexpr qreal kCreationPopUpHeight = 120;
constexpr qreal kCreationPopUpGap = 4;
// A text box placed with a click.
constexpr qreal kCreationTextBoxWidth = 150;
constexpr qreal kCreationTextBoxHeight = 30;

// The rectangle shapes' preview, as the outline of a rectangle being drawn.
class AnnotationCreationRectOutline : public RectShapePrediction {
 public:
  AnnotationCreationRectOutline(bool ellipse, QGraphicsItem* parent)
      : RectShapePrediction(DashPattern::Solid(), ellipse, parent) {}

  // The extra unit on each side leaves room for the outline's pen, which is centred on the edge.
  QRectF boundingRect() const override { return rect_.adjusted(-1, -1, 1, 1); }
};

}  // namespace

AnnotationCreationStrokeOutline::AnnotationCreationStrokeOutline(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void AnnotationCreationStrokeOutline::SetPoints(const QVector<QPointF>& points) {
  // Qt needs this call before the bounds change, or the scene's index keeps the old area.
  prepareGeometryChange();
  points_ = points;
  bounds_ = QRectF();
  // Each point is grown before the union, because a union ignores a null rectangle such as one of
  // zero size. The point (5, 5) counts as (4, 4) to (6, 6).
  for (const QPointF& point : points_) bounds_ |= QRectF(point, QSizeF(0, 0)).adjusted(-1, -1, 1, 1);
  update();
}

// Adds a point without walking the whole stroke again, and announces a geometry change only when
// the point enlarges the bounds.
void AnnotationCreationStrokeOutline::Append(const QPointF& point) {
  const QRectF grown = bounds_ | QRectF(point, QSizeF(0, 0)).adjusted(-1, -1, 1, 1);
  if (grown != bounds_) {
    prepareGeometryChange();
    bounds_ = grown;
  }
  points_.append(point);
  // Only the new segment needs drawing again.
  const QPointF last = points_.size() > 1 ? points_[points_.size() - 2] : point;
  // Normalizing matters when the stroke runs left or up: from (10, 10) to (14, 8) the repainted
  // area is (9, 7) to (15, 11).
  update(QRectF(last, point).normalized().adjusted(-1, -1, 1, 1));
}

void AnnotationCreationStrokeOutline::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (points_.size() < 2) return;
  painter->save();
  QPen pen(QColor(Qt::blue), 1);
  // A cosmetic pen stays one pixel wide at every zoom.
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPolyline(points_.constData(), int(points_.size()));
  painter->restore();
}

// The page item becomes the parent and so deletes the tool with itself. The tool paints nothing;
// only its preview child is drawn.
AnnotationCreationTool::AnnotationCreationTool(ANNOTATION_TOOL tool, AnnotationController* controller,
                                               MainDocViewPageItem* pageItem)
    : QGraphicsObject(pageItem), pageItem_(pageItem), tool_(tool), controller_(controller) {
  setFlag(QGraphicsItem::ItemHasNoContents);
}

AnnotationCreationTool::~AnnotationCreationTool() = default;

// The new tool belongs to `pageItem`; null means that the tool draws nothing.
AnnotationCreationTool* AnnotationCreationTool::Make(ANNOTATION_TOOL tool, AnnotationController* controller,
                                                     MainDocViewPageItem* pageItem) {
  switch (tool) {
    case AnnotationToolNote:
      return new CreateStickyNoteAnnotationTool(controller, pageItem);
    case AnnotationToolTextBox:
      return new CreateFreeTextAnnotationTool(controller, pageItem);
    case AnnotationToolLine:
      return new CreateLineAnnotationTool(controller, pageItem);
    case AnnotationToolRectangle:
      return new CreateSquareAnnotationTool(controller, pageItem);
    case AnnotationToolEllipse:
      return new CreateCircleAnnotationTool(controller, pageItem);
    case AnnotationToolPencil:
      return new CreateInkAnnotationTool(controller, pageItem);
    default:
      return nullptr;
  }
}

// `outline` must not be null. It stays hidden until a press starts a gesture.
void AnnotationCreationTool::SetOutline(QGraphicsItem* outline) {
  outline_ = outline;
  outline_->setVisible(false);
}

QRectF AnnotationCreationTool::PageRect() const { return pageItem_->MapRectToPage(pageItem_->boundingRect()); }

// Moves the rectangle without shrinking it. Left and top are corrected last, so one larger than
// the page keeps its top left corner on it. On a page 600 wide, a rectangle from 500 to 680 moves
// to 420 to 600.
QRectF AnnotationCreationTool::InsidePage(QRectF rect) const {
  const QRectF page = PageRect();
  if (rect.right() > page.right()) rect.moveRight(page.right());
  if (rect.bottom() > page.bottom()) rect.moveBottom(page.bottom());
  if (rect.left() < page.left()) rect.moveLeft(page.left());
  if (rect.top() < page.top()) rect.moveTop(page.top());
  return rect;
}

QPointF AnnotationCreationTool::ToItem(const QPointF& point) const { return pageItem_->MapPointFromPage(point); }

// Normalized, so that a mapping which swaps the corners still gives a positive size.
QRectF AnnotationCreationTool::ToItem(const QRectF& rect) const {
  return QRectF(ToItem(rect.topLeft()), ToItem(rect.bottomRight())).normalized();
}

namespace {

// The event's position kept inside the page item, in page coordinates.
QPointF CreationPagePoint(MainDocViewPageItem* pageItem, const QGraphicsSceneMouseEvent* event) {
  // The event's position is relative to the tool but is used as the page item's, so the tool must
  // stay at its parent's origin. A drag that leaves the page continues along its edge.
  const QRectF bounds = pageItem->boundingRect();
  const QPointF at(qBound(bounds.left(), event->pos().x(), bounds.right()),
                   qBound(bounds.top(), event->pos().y(), bounds.bottom()));
  return pageItem->MapPointToPage(at);
}

}  // namespace

void AnnotationCreationTool::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Another button pressed during a left drag leaves that drag untouched.
  if (event->button() != Qt::LeftButton) return;
  // A click beside a box or a note being typed into finishes that typing, not a new gesture.
  if (controller_ && controller_->PressEndsTyping()) return;
  pressed_ = true;
  if (controller_) controller_->ClearSelection();
  Begin(CreationPagePoint(pageItem_, event));
  if (outline_) outline_->setVisible(true);
}

void AnnotationCreationTool::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (pressed_) Extend(CreationPagePoint(pageItem_, event));
}

void AnnotationCreationTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // A release whose press was turned down ends here, since pressed_ was never set.
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  if (outline_) outline_->setVisible(false);
  // The defaults must come before Finish, which reads lineWidth for the margin of lines and
  // strokes. The data lives on the stack, so the controller may use the pointer only during the
  // call.
  AnnotationCreationData data = AnnotationCreationDefaults(tool_);
  if (Finish(CreationPagePoint(pageItem_, event), &data) && controller_)
    controller_->ProcessAddAnnotationRequest(&data, pageItem_);
}

CreateRectAnnotationTool::CreateRectAnnotationTool(ANNOTATION_TOOL tool, bool ellipse,
                                                   AnnotationController* controller, MainDocViewPageItem* pageItem)
    : AnnotationCreationTool(tool, controller, pageItem), preview_(new AnnotationCreationRectOutline(ellipse, this)) {
  SetOutline(preview_);
}

void CreateRectAnnotationTool::Begin(const QPointF& point) {
  start_ = point;
  preview_->SetBoundingRect(ToItem(Spanned(point)));
}

void CreateRectAnnotationTool::Extend(const QPointF& point) { preview_->SetBoundingRect(ToItem(Spanned(point))); }

bool CreateRectAnnotationTool::Finish(const QPointF& point, AnnotationCreationData* data) {
  QRectF rect = Spanned(point);
  // One side below the minimum is enough to ask SmallDragRect for a replacement; an invalid answer
  // means that nothing is made.
  if (rect.width() < kCreationMinimumSize || rect.height() < kCreationMinimumSize) rect = SmallDragRect(rect);
  if (!rect.isValid()) return false;
  data->rect = rect;
  return true;
}

// A drag of 2 by 3 gives a box of 150 by 30 at its top left corner, moved inside the page if
// needed; one of 2 by 40 gives nothing.
QRectF CreateFreeTextAnnotationTool::SmallDragRect(const QRectF& dragged) const {
  // Only a click (small both ways) places the box of its own size.
  if (dragged.width() >= kCreationMinimumSize || dragged.height() >= kCreationMinimumSize) return QRectF();
  return InsidePage(QRectF(dragged.topLeft(), QSizeF(kCreationTextBoxWidth, kCreationTextBoxHeight)));
}

CreateStickyNoteAnnotationTool::CreateStickyNoteAnnotationTool(AnnotationController* controller,
                                                               MainDocViewPageItem* pageItem)
    : AnnotationCreationTool(AnnotationToolNote, controller, pageItem),
      preview_(new AnnotationCreationRectOutline(false, this)) {
  SetOutline(preview_);
}

QRectF CreateStickyNoteAnnotationTool::NoteRect(const QPointF& point) const {
  return InsidePage(QRectF(point, QSizeF(kCreationNoteSize, kCreationNoteSize)));
}

void CreateStickyNoteAnnotationTool::Begin(const QPointF& point) {
  start_ = point;
  preview_->SetBoundingRect(ToItem(NoteRect(point)));
}

// The note stays where the press was; the release point is ignored. A note at x 100 ends at 120
// and its pop-up note starts at 124. Near the right edge InsidePage pushes the pop-up note back,
// so it may cover the note.
bool CreateStickyNoteAnnotationTool::Finish(const QPointF&, AnnotationCreationData* data) {
  data->rect = NoteRect(start_);
  data->popUpRect = InsidePage(QRectF(data->rect.right() + kCreationPopUpGap, data->rect.top(),
                                      kCreationPopUpWidth, kCreationPopUpHeight));
  return true;
}

CreateStrokeAnnotationTool::CreateStrokeAnnotationTool(ANNOTATION_TOOL tool, AnnotationController* controller,
                                                       MainDocViewPageItem* pageItem)
    : AnnotationCreationTool(tool, controller, pageItem), preview_(new AnnotationCreationStrokeOutline(this)) {
  SetOutline(preview_);
}

void CreateLineAnnotationTool::Begin(const QPointF& point) {
  start_ = point;
  // Both ends start at the press, and each move replaces the pair.
  preview_->SetPoints({ToItem(point), ToItem(point)});
}

void CreateLineAnnotationTool::Extend(const QPointF& point) { preview_->SetPoints({ToItem(start_), ToItem(point)}); }

bool CreateLineAnnotationTool::Finish(const QPointF& point, AnnotationCreationData* data) {
  // A drag from (0, 0) to (3, 4) is exactly 5 long and is kept; anything shorter counts as a
  // click.
  if (QLineF(start_, point).length() < kCreationMinimumSize) return false;
  data->points = {start_, point};
  data->rect = AnnotationCreationPointsRect(data->points, data->lineWidth);
  return true;
}

// Starting with one point is what lets Extend call last(), which needs a list that is not empty.
void CreateInkAnnotationTool::Begin(const QPointF& point) {
  points_ = {point};
  preview_->SetPoints({ToItem(point)});
}

void CreateInkAnnotationTool::Extend(const QPointF& point) {
  // The distance is taken from the last point kept, so slow movement still adds up: after 0, a
  // point at 0.6 is skipped and one at 1.2 is kept.
  if (QLineF(points_.last(), point).length() < kCreationStrokeStep) return;
  points_.append(point);
  preview_->Append(ToItem(point));
}

bool CreateInkAnnotationTool::Finish(const QPointF& point, AnnotationCreationData* data) {
  // Adds the release point, unless it lies within a step of the last one.
  Extend(point);
  QVector<QPointF> points;
  // The swap empties the tool's own list, so no point of this stroke remains whether or not it is
  // accepted. A plain click leaves one point and makes nothing.
  points.swap(points_);
  if (points.size() < 2) return false;
  data->points = std::move(points);
  data->rect = AnnotationCreationPointsRect(data->points, data->lineWidth);
  return true;
}

}  // namespace Velmora::Kax
