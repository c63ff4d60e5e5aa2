/*
 * Shows the selected tokens' outline and turns mouse gestures on it into requests in page units. A
 * press records the position and the edges hit, moves add to the deltas and redraw the frame, and
 * the release or the click timer decides between a click and a drag. A drag emits one request,
 * while a click asks the controller for the next tool. Base values and deltas together give the
 * item's transformation, and Refresh later folds the deltas in or reads the token again.
 */
#include "Kax/Token_Editing/boundingboxrect.h"

#include <QApplication>
#include <algorithm>
#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "Kax/Token_Editing/boundingbox.h"
#include "Kax/Token_Editing/pageeditingcontroller.h"
#include "Kax/Token_Editing/pivotitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The limits are odd multiples of this value, so the orientation changes at 45, 135, 225 and 315
// degrees, halfway between the quarter turns.
constexpr double kBoundingBoxQuarter = std::numbers::pi / 4;

// Whether the angle (in [0, 2π)) leaves the frame's edges about where they were upright.
bool BoundingBoxRectUpright(double a) { return a < kBoundingBoxQuarter || (a >= 3 * kBoundingBoxQuarter && a < 5 * kBoundingBoxQuarter) || a >= 7 * kBoundingBoxQuarter; }

}  // namespace

BoundingBoxRect::BoundingBoxRect(PdfTokenPtr firstToken, BoundingBox* owner, QGraphicsItem* parent, int tool,
                                 MainDocViewPageItem* pageItem)
    : QGraphicsObject(parent), pageItem_(pageItem), owner_(owner), tool_(tool) {
  setAcceptHoverEvents(true);
  pen_ = QPen(Qt::blue, 1, Qt::SolidLine, Qt::RoundCap);
  pen_.setCosmetic(true);
  clickTimer_.setSingleShot(true);
  // The few extra milliseconds let a double click arrive before the timer treats the first press
  // as a single click.
  clickTimer_.setInterval(QApplication::doubleClickInterval() + 5);
  connect(&clickTimer_, &QTimer::timeout, this, &BoundingBoxRect::OnMouseClickTimerTimeout);
  // The grab distance is divided by the layer's scale so that it looks the same at each zoom: at
  // scale 2 it is 2.5 units.
  if (parent && parent->scale() != 0) tolerance_ = 5 / parent->scale();
  tokens_.append(std::move(firstToken));
  ResetFromToken();
}

BoundingBoxRect::~BoundingBoxRect() = default;

void BoundingBoxRect::ResetDeltas() {
  // Shifts and angles are added to the base values and scale factors multiply them, so the neutral
  // values are 0 and 1.
  dtx_ = dty_ = drot_ = dkx_ = dky_ = 0;
  dsx_ = dsy_ = 1;
}

void BoundingBoxRect::ResetFromToken() {
  ResetDeltas();
  if (tokens_.isEmpty()) return;
  QRectF area;
  qreal x = 0, y = 0;
  tokens_.first()->CalculateBoundingArea(area, rot_, sx_, sy_, kx_, ky_, x, y);
  // The area is in the token's own space and the translation places its origin on the page:
  // the origin of the page item's pixels is applied once, with the translation.
  const QPointF at = pageItem_->MapPointFromPage(QPointF(x, y));
  tx_ = at.x();
  ty_ = at.y();
  // Mapped lengths may carry a sign, and normalized() keeps width and height from being negative.
  rect_ = QRectF(pageItem_->MapLengthXFromPage(area.left()), pageItem_->MapLengthYFromPage(area.top()),
                 pageItem_->MapLengthXFromPage(area.width()), pageItem_->MapLengthYFromPage(area.height()))
              .normalized();
  ApplyTransform();
}

// Several tokens share no common transformation, so the frame becomes an upright box around the
// union of their page rectangles. Boxes from (10,20) to (30,40) and from (50,20) to (70,60) give a
// local rectangle of 60 by 40 at the origin, with the translation (10,20).
void BoundingBoxRect::RecomputeForTokens() {
  ResetDeltas();
  QRectF u;
  for (const PdfTokenPtr& token : tokens_) u |= pageItem_->MapRectFromPage(token->GetBoundingRectangle()).normalized();
  u = u.normalized();
  rect_ = QRectF(0, 0, u.width(), u.height());
  tx_ = u.left();
  ty_ = u.top();
  rot_ = kx_ = ky_ = 0;
  sx_ = sy_ = 1;
  ApplyTransform();
}

// In Qt's matrix product the left factor acts on the point first, so the steps are prepended in
// reverse order. The skew adds tan(kx) times y to x and tan(ky) times x to y: with kx at 45
// degrees, (0,10) becomes (10,10).
QTransform BoundingBoxRect::BuildTransform() const {
  QTransform t;
  t.translate(tx_ + dtx_, ty_ + dty_);
  t.rotateRadians(rot_ + drot_);
  t = QTransform(sx_ * dsx_, 0, 0, sy_ * dsy_, 0, 0) * t;
  t = QTransform(1, std::tan(ky_ + dky_), std::tan(kx_ + dkx_), 1, 0, 0) * t;
  return t;
}

void BoundingBoxRect::ApplyTransform() {
  prepareGeometryChange();
  setTransform(BuildTransform());
  update();
}

// The margin around the rectangle lets the mouse grab an edge from just outside. It is divided by
// the scale because the item's transformation multiplies it again: a tolerance of 5 at scale 2
// needs 2.5 local units. A zero scale takes the tolerance undivided.
QRectF BoundingBoxRect::boundingRect() const {
  const qreal gx = sx_ != 0 ? tolerance_ / std::abs(sx_) : tolerance_;
  const qreal gy = sy_ != 0 ? tolerance_ / std::abs(sy_) : tolerance_;
  return rect_.adjusted(-gx, -gy, gx, gy);
}

void BoundingBoxRect::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The layer's scale may have changed since the last painting, so the grab distance is brought up
  // to date here.
  if (parentItem() && parentItem()->scale() != 0) tolerance_ = 5 / parentItem()->scale();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->fillRect(rect_, QColor(255, 255, 255, 30));
  painter->setPen(pen_);
  painter->drawRect(rect_);
}

// The running gesture's drot_ is left out, so the edge table and the cursors follow the angle from
// before the drag.
qreal BoundingBoxRect::BaseAngle() const { return NormalizeAngle(rot_); }

// Compares scaled lengths, so the tolerance means the same however far the frame is stretched.
// With a left edge at 0, scale 2, tolerance 5 and the offset l = 1, local x = 2 gives 5 and hits,
// while x = 3 gives 7 and misses. The edges count as endless lines, so the point should lie within
// boundingRect(). Near a corner two bits are set.
int BoundingBoxRect::HitTest(qreal x, qreal y) const {
  const double X = x * sx_, Y = y * sy_;
  const double L = rect_.left() * sx_, R = rect_.right() * sx_, T = rect_.top() * sy_, B = rect_.bottom() * sy_;
  const double a = BaseAngle();
  // The one-unit offsets of the table keep the grabbed side of a turned frame on its outer
  // pixel row.
  double l = 1, r = 0, t = 1, b = 0;
  if (a >= kBoundingBoxQuarter && a < 3 * kBoundingBoxQuarter) t = 0, b = -1;
  else if (a >= 3 * kBoundingBoxQuarter && a < 5 * kBoundingBoxQuarter) l = 0, t = 0, b = -1;
  else if (a >= 5 * kBoundingBoxQuarter && a < 7 * kBoundingBoxQuarter) l = 0, r = -1;
  int flags = 0;
  if (std::abs(X - L + l) <= tolerance_) flags |= kLeft;
  if (std::abs(X - R + r) <= tolerance_) flags |= kRight;
  if (std::abs(Y - T + t) <= tolerance_) flags |= kTop;
  if (std::abs(Y - B + b) <= tolerance_) flags |= kBottom;
  return flags;
}

void BoundingBoxRect::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  const int f = HitTest(event->pos().x(), event->pos().y());
  const bool upright = BoundingBoxRectUpright(BaseAngle());
  const auto pick = [&](Qt::CursorShape straight, Qt::CursorShape turned) {
    setCursor(upright ? straight : turned);
  };
  const bool horizontal = f & (kLeft | kRight), vertical = f & (kTop | kBottom);
  switch (tool_) {
    case 2:
      // Corners come first because they also satisfy the vertical and horizontal tests below.
      if (((f & kTop) && (f & kLeft)) || ((f & kBottom) && (f & kRight)))
        pick(Qt::SizeFDiagCursor, Qt::SizeBDiagCursor);
      else if (((f & kTop) && (f & kRight)) || ((f & kBottom) && (f & kLeft)))
        pick(Qt::SizeBDiagCursor, Qt::SizeFDiagCursor);
      else if (vertical)
        pick(Qt::SizeVerCursor, Qt::SizeHorCursor);
      else if (horizontal)
        pick(Qt::SizeHorCursor, Qt::SizeVerCursor);
      else
        setCursor(Qt::SizeAllCursor);
      break;
    case 3:
      setCursor(Qt::OpenHandCursor);
      break;
    // Away from the edges the skew tool leaves the cursor as it was.
    case 4:
      if (horizontal)
        pick(Qt::SplitVCursor, Qt::SplitHCursor);
      else if (vertical)
        pick(Qt::SplitHCursor, Qt::SplitVCursor);
      break;
    default:
      setCursor(Qt::ArrowCursor);
  }
}

void BoundingBoxRect::SetTool(int tool) {
  if (tool < 0 || tool == 1 || tool > 7) return;
  tool_ = tool;
  // The tool is the index into this table of eight, so the range check above has to change along
  // with it.
  static constexpr Qt::CursorShape kCursors[] = {Qt::ArrowCursor,    Qt::ArrowCursor,   Qt::SizeAllCursor,
                                                 Qt::OpenHandCursor, Qt::SplitHCursor,  Qt::ArrowCursor,
                                                 Qt::ArrowCursor,    Qt::ArrowCursor};
  setCursor(kCursors[tool]);
}

// Tokens count as the same when their infos are equal, even through different pointers, and a
// duplicate leaves the frame as it is. A new token makes the frame upright again, and the pivot
// follows if it was still centred.
void BoundingBoxRect::AddToken(PdfTokenPtr token) {
  for (const PdfTokenPtr& held : tokens_)
    if (held->GetTokenInfo() == token->GetTokenInfo()) return;
  tokens_.append(std::move(token));
  RecomputeForTokens();
  if (pivotCentred_) CentrePivot();
}

void BoundingBoxRect::RemoveToken(PdfToken* token) {
  const auto it = std::find_if(tokens_.begin(), tokens_.end(), [&](const PdfTokenPtr& t) { return t.get() == token; });
  if (it == tokens_.end()) return;
  tokens_.erase(it);
  if (tokens_.isEmpty()) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::BoundingBoxRect::RemoveToken"))
        << "No more tokens! Who deletes the BoundingBox?";
    // The controller deletes the owner later, from the event loop, so this item is still alive
    // when the call returns.
    if (PageEditingController* controller = pageItem_->GetPageEditingController()) controller->DropEmptyFrame(owner_);
    return;
  }
  RecomputeForTokens();
  if (pivotCentred_) CentrePivot();
}

void BoundingBoxRect::Refresh() {
  if (tokens_.isEmpty()) return;
  if (tokens_.size() == 1) {
    // The token is the source of truth here, so the gesture's deltas are discarded and its present
    // transformation is read.
    ResetFromToken();
  } else {
    // Folding the deltas into the base values before resetting them leaves the combined
    // transformation unchanged, so the frame does not jump.
    rot_ += drot_, sx_ *= dsx_, sy_ *= dsy_, kx_ += dkx_, ky_ += dky_, tx_ += dtx_, ty_ += dty_;
    ResetDeltas();
    ApplyTransform();
  }
  if (pivotCentred_) CentrePivot();
}

QPointF BoundingBoxRect::PivotCentreInItem() const {
  return pivot_ ? pivot_->mapToItem(this, pivot_->GetCentre()) : rect_.center();
}

QPointF BoundingBoxRect::PivotCentreInPageItem() const {
  return pivot_ ? pivot_->mapToItem(pageItem_, pivot_->GetCentre()) : mapToItem(pageItem_, rect_.center());
}

// The pivot item is not a child of this one, so the centre goes through the page item into the
// pivot's parent. The translation replaces whatever transformation the pivot had. The flag is set
// even without a pivot.
void BoundingBoxRect::CentrePivot() {
  pivotCentred_ = true;
  if (!pivot_) return;
  const QPointF centre = mapToItem(pageItem_, QPointF(rect_.left() + rect_.width() * 0.5, rect_.top() + rect_.height() * 0.5));
  const QPointF inParent = pivot_->parentItem() ? pivot_->parentItem()->mapFromItem(pageItem_, centre) : centre;
  pivot_->setTransform(QTransform::fromTranslate(inParent.x(), inParent.y()));
  pivot_->update();
}

// A pivot dropped less than 5 local units from the centre snaps back to it and follows the frame
// again. An offset of (3,3), about 4.2 units, snaps; (3,4) is exactly 5 and stays.
void BoundingBoxRect::UpdatePivotState() {
  if (QLineF(PivotCentreInItem(), rect_.center()).length() < 5)
    CentrePivot();
  else
    pivotCentred_ = false;
}

void BoundingBoxRect::SetViewScrolling(bool enabled) {
  if (MainDocView* view = pageItem_->GetMainDocView()) view->SetScrollingEnabled(enabled);
}

QRectF BoundingBoxRect::PageArea() const { return pageItem_->MapRectToPage(mapRectToItem(pageItem_, rect_)); }

void BoundingBoxRect::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Scrolling is switched before the button is checked, here and in the release handler, so that
  // both match for whichever button is used.
  SetViewScrolling(false);
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  // State 1 is a press not yet judged, 2 a double click and 0 no gesture waiting.
  clickState_ = 1;
  released_ = false;
  clickTimer_.start();
  ResetDeltas();
  pressPos_ = event->scenePos();
  pressArea_ = PageArea();
  // The edges are fixed for the whole gesture, so a drag goes on even when the pointer strays from
  // the edge it grabbed.
  hitFlags_ = HitTest(event->pos().x(), event->pos().y());
  if (tool_ == 3) rotationReference_ = QLineF(mapToScene(PivotCentreInItem()), pressPos_);
}

void BoundingBoxRect::TranslateBy(qreal dx, qreal dy) {
  dtx_ += dx;
  dty_ += dy;
  ApplyTransform();
  if (pivotCentred_) CentrePivot();
}

// Finds the local point that lay under the pivot and shifts the frame until it lies there again.
// With a translation of (50,50) and a pivot at (100,100), doubling the scale would move local
// (50,50) to (150,150), so the translation delta gets (-50,-50).
void BoundingBoxRect::KeepPoint(QPointF pivot, const QTransform& before) {
  const QPointF inItem = before.inverted().map(pivot);
  const QPointF moved = BuildTransform().map(inItem);
  dtx_ += pivot.x() - moved.x();
  dty_ += pivot.y() - moved.y();
  ApplyTransform();
}

// The pivot's point is given in page item pixels; the frame's parent layer shares them.
void BoundingBoxRect::RotateBy(qreal angle, QPointF pivot) {
  // Taken before the delta changes, since KeepPoint needs the old transformation to find the point
  // under the pivot.
  const QTransform before = BuildTransform();
  drot_ += angle;
  KeepPoint(pivot, before);
}

void BoundingBoxRect::ScaleBy(qreal fx, qreal fy, QPointF pivot) {
  const QTransform before = BuildTransform();
  dsx_ *= fx;
  dsy_ *= fy;
  KeepPoint(pivot, before);
}

// Steps add up as tangents, because a horizontal pull moves an edge in proportion to the tangent
// and not to the angle. Two steps of 0.5 from zero give atan(1), about 0.785, where adding the two
// angles would give about 0.927.
void BoundingBoxRect::SkewBy(qreal sx, qreal sy, QPointF pivot) {
  const QTransform before = BuildTransform();
  if (sx != 0) {
    const qreal a = kx_ + dkx_;
    dkx_ += std::atan(std::tan(a) + sx) - a;
  }
  if (sy != 0) {
    const qreal a = ky_ + dky_;
    dky_ += std::atan(std::tan(a) + sy) - a;
  }
  KeepPoint(pivot, before);
}

void BoundingBoxRect::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // While the click timer runs, a move of up to one unit from the press is taken as a shaky click.
  if (clickTimer_.isActive() && QLineF(event->scenePos(), pressPos_).length() <= 1) return;
  if (event->buttons() != Qt::LeftButton) return;
  event->accept();
  const QPointF cur = mapToItem(pageItem_, event->pos());
  const QPointF last = mapToItem(pageItem_, event->lastPos());
  if (tool_ == 2 && hitFlags_ == 0) {
    TranslateBy(cur.x() - last.x(), cur.y() - last.y());
  } else if (tool_ == 2) {
    qreal dx = cur.x() - last.x(), dy = cur.y() - last.y();
    // A dragged side may not come within 20 pixels of the opposite one, which stops the frame from
    // collapsing or turning over. With sides at 100 and 300, a left drag pauses once the pointer
    // is beyond 280.
    const QRectF r = mapRectToItem(pageItem_, rect_);
    if (((hitFlags_ & kLeft) && cur.x() > r.right() - 20) || ((hitFlags_ & kRight) && cur.x() < r.left() + 20) ||
        ((hitFlags_ & kTop) && cur.y() > r.bottom() - 20) || ((hitFlags_ & kBottom) && cur.y() < r.top() + 20))
      return;
    const bool sides = hitFlags_ & (kLeft | kRight), ends = hitFlags_ & (kTop | kBottom);
    if (sides && !ends) dy = 0;
    if (ends && !sides) dx = 0;
    // With Shift the pivot stays in place, otherwise the opposite side or corner does. The point
    // is kept in local coordinates because the request at the end of the drag maps it again.
    if (event->modifiers() & Qt::ShiftModifier) {
      fixedPoint_ = PivotCentreInItem();
    } else {
      const qreal x = (hitFlags_ & kLeft) ? rect_.right() : (hitFlags_ & kRight) ? rect_.left() : rect_.center().x();
      const qreal y = (hitFlags_ & kTop) ? rect_.bottom() : (hitFlags_ & kBottom) ? rect_.top() : rect_.center().y();
      fixedPoint_ = QPointF(x, y);
    }
    const QPointF f = mapToItem(pageItem_, fixedPoint_);
    // The factor is the pointer's new distance from the fixed point over its old one: fixed at
    // 100, a move from 300 to 320 gives 1 + 20 / 200 = 1.1. Equal coordinates would divide by zero
    // and leave the scale at 1.
    const qreal fx = (dx == 0 || last.x() == f.x()) ? 1 : 1 + dx / (last.x() - f.x());
    const qreal fy = (dy == 0 || last.y() == f.y()) ? 1 : 1 + dy / (last.y() - f.y());
    ScaleBy(fx, fy, f);
    if (pivotCentred_) CentrePivot();
  } else if (tool_ == 3) {
    const QLineF line(mapToScene(PivotCentreInItem()), event->scenePos());
    // angleTo() measures counterclockwise from the new line to the old one, which is positive for
    // a clockwise move, as the item's rotation is. A counterclockwise step of 10 degrees comes out
    // as 350 and is brought back to -10.
    qreal d = line.angleTo(rotationReference_);
    if (d >= 180) d -= 360;
    RotateBy(d / 180 * std::numbers::pi, PivotCentreInPageItem());
    // The next move is measured from here, so the same angle is not added twice.
    rotationReference_ = line;
  } else if (tool_ == 4 && hitFlags_ != 0) {
    const QPointF p = PivotCentreInPageItem();
    // A step level with the pivot has no defined skew: it is left out.
    if (hitFlags_ & (kTop | kBottom)) {
      // The sideways step over the height from the pivot is the change in tangent: 10 pixels at a
      // height of 100 give 0.1. A corner takes this branch too, so it skews along x alone.
      const qreal divisor = last.y() - p.y();
      if (std::abs(divisor) >= 1e-6) SkewBy((cur.x() - last.x()) / divisor, 0, p);
    } else {
      const qreal divisor = last.x() - p.x();
      if (std::abs(divisor) >= 1e-6) SkewBy(0, (cur.y() - last.y()) / divisor, p);
    }
  }
}

void BoundingBoxRect::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  SetViewScrolling(true);
  releasePos_ = event->scenePos();
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  released_ = true;
  if (clickState_ == 1) {
    // While the timer still runs a second click may follow, so the decision is left to the
    // timeout, even for a quick drag.
    if (!clickTimer_.isActive()) {
      clickState_ = 0;
      OnMouseSingleClickOrDrag();
    }
  } else if (clickState_ == 2) {
    clickTimer_.stop();
    clickState_ = 0;
    if (QLineF(pressPos_, releasePos_).length() <= 1 && tool_ != 1 && tokens_.size() == 1) {
      const int kind = tokens_.first()->GetTokenInfo().kind;
      if (kind >= 1 && kind <= 3) owner_->OnDoubleClicked();
    }
  }
}

void BoundingBoxRect::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  clickTimer_.stop();
  // Qt sends this event in place of the second press, so the release that follows finds state 2.
  // The press position is still that of the first click.
  clickState_ = 2;
  released_ = false;
}

void BoundingBoxRect::OnMouseClickTimerTimeout() {
  // If the button is still down a drag is under way, and the release handler will finish it.
  if (!released_ || clickState_ != 1) return;
  clickState_ = 0;
  OnMouseSingleClickOrDrag();
}

void BoundingBoxRect::OnMouseSingleClickOrDrag() {
  const qreal length = QLineF(pressPos_, releasePos_).length();
  if (length > 1) {
    // What must be drawn again: where the tokens were and where they are now, with a unit
    // around it for the anti-aliased edges.
    const QVector<QRectF> areas{(pressArea_ | PageArea()).adjusted(-1, -1, 1, 1)};
    // The requests carry the sums of the whole gesture. The deltas stay in place, so the frame
    // keeps its dragged shape until Refresh.
    if (tool_ == 2 && hitFlags_ != 0) {
      emit ScaleRequest(areas, pageItem_->MapPointToPage(mapToItem(pageItem_, fixedPoint_)), dsx_, dsy_);
    } else if (tool_ == 2) {
      emit TranslateRequest(areas, pageItem_->MapLengthXToPage(dtx_), pageItem_->MapLengthYToPage(dty_));
    } else if (tool_ == 3) {
      emit RotateRequest(areas, pageItem_->MapPointToPage(PivotCentreInPageItem()), drot_);
    } else if (tool_ == 4) {
      emit SkewRequest(areas, pageItem_->MapPointToPage(PivotCentreInPageItem()), dkx_, dky_);
    }
    return;
  }
  int next = 0;
  switch (tool_) {
    case 2:
      next = 3;
      break;
    case 3:
      next = 4;
      break;
    case 4:
      next = 2;
      break;
    default:
      LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::BoundingBoxRect::OnMouseSingleClick"))
          << "BoundingBoxRect::OnMouseSingleClickOrDrag() - Illegal tool?";
  }
  // An unexpected tool leaves 0 here, which the controller's SetTool ignores.
  if (PageEditingController* controller = pageItem_->GetPageEditingController()) controller->SetTool(next);
}

}  // namespace Velmora::Kax
