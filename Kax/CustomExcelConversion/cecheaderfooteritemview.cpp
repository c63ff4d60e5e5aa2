/*
 * Draws the header or footer band of a page and turns a drag of its line into a position request,
 * without moving the band itself. A press near the line sets dragging_, pointer moves shift one
 * edge of the child prediction item, and the release converts that edge to page units and emits
 * it. The band moves when SetHeaderPosition or SetFooterPosition is called. Band and prediction
 * hold separate rectangles, which SetBandRect, MoveLineTo and the release bring back into step.
 */
#include "Kax/CustomExcelConversion/cecheaderfooteritemview.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The name must be a string literal, because it is joined to the class prefix at compile time. The
// macro leaves the line open, so values can be appended with <<.
#define KAX_CEC_BAND_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECHeaderFooterItemView::" name))

// The half width of the strip around the line in which a press grabs it, in item units.
constexpr qreal kBandGrabDistance = 5;

}  // namespace

CECHeaderFooterItemViewPrediction::CECHeaderFooterItemViewPrediction(const QRectF& rect, int bandKind,
                                                                     QGraphicsItem* parent)
    : QGraphicsItem(parent), rect_(rect), bandKind_(bandKind) {}

QRectF CECHeaderFooterItemViewPrediction::boundingRect() const { return rect_; }

void CECHeaderFooterItemViewPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setClipRect(rect_.adjusted(-2, -2, 2, 2));
  painter->setPen(QPen(Qt::black, 2, Qt::DashLine));
  // The same edge as GetLineY picks, so the dashed line starts out exactly over the solid one.
  const qreal y = bandKind_ == CECHeaderFooterItemView::Header ? rect_.bottom() : rect_.top();
  painter->drawLine(QPointF(rect_.left(), y), QPointF(rect_.right(), y));
}

void CECHeaderFooterItemViewPrediction::SetTop(qreal y) {
  // Must come before rect_ changes, because the scene still indexes the item by its old bounding
  // rectangle. The null rectangle given to update asks for a repaint of the whole item.
  prepareGeometryChange();
  rect_.setTop(y);
  update(QRectF());
}

void CECHeaderFooterItemViewPrediction::SetBottom(qreal y) {
  prepareGeometryChange();
  rect_.setBottom(y);
  update(QRectF());
}

void CECHeaderFooterItemViewPrediction::SetRect(const QRectF& rect) {
  prepareGeometryChange();
  rect_ = rect;
  update(QRectF());
}

// The prediction is a child item and is destroyed with the band. The menu has no parent, since a
// graphics item cannot own a widget, so the destructor deletes it. The menu action only emits a
// request and changes nothing here.
CECHeaderFooterItemView::CECHeaderFooterItemView(int rotation, int bandKind, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : QGraphicsObject(parent),
      rotation_(rotation),
      bandKind_(bandKind),
      pageItem_(pageItem),
      prediction_(new CECHeaderFooterItemViewPrediction(QRectF(), bandKind, this)),
      menu_(new QMenu) {
  setAcceptHoverEvents(true);
  prediction_->hide();
  const bool footer = bandKind_ == Footer;
  QAction* disable = menu_->addAction(footer ? QStringLiteral("Disable Footer") : QStringLiteral("Disable Header"));
  if (footer) {
    connect(disable, &QAction::triggered, this, &CECHeaderFooterItemView::DisableFooterRequest);
  } else {
    connect(disable, &QAction::triggered, this, &CECHeaderFooterItemView::DisableHeaderRequest);
  }
  // Called once directly, because scaleChanged tells only of later changes.
  UpdateTolerance();
  if (pageItem_) connect(pageItem_, &QGraphicsObject::scaleChanged, this, &CECHeaderFooterItemView::UpdateTolerance);
}

CECHeaderFooterItemView::~CECHeaderFooterItemView() { delete menu_; }

void CECHeaderFooterItemView::UpdateTolerance() {
  // Keeps the hover strip the same size on the screen at any zoom: at scale 2 the tolerance is 2.5
  // item units, at scale 0.5 it is 10.
  const qreal scale = pageItem_ ? pageItem_->scale() : 1.0;
  // A page item of no scale is not shown; keep the last tolerance rather than divide by zero.
  if (scale > 0 && std::isfinite(scale)) tolerance_ = 5 / scale;
}

qreal CECHeaderFooterItemView::GetLineY() const { return bandKind_ == Header ? band_.bottom() : band_.top(); }

// The margin of 5 holds the line's pen and the part of the grab strip outside the band, so presses
// just beyond the line still reach this item.
QRectF CECHeaderFooterItemView::boundingRect() const { return band_.adjusted(-5, -5, 5, 5); }

void CECHeaderFooterItemView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->fillRect(band_, fill_);
  painter->setPen(QPen(Qt::black, 2, Qt::SolidLine));
  const qreal y = GetLineY();
  painter->drawLine(QPointF(band_.x(), y), QPointF(band_.x() + band_.width(), y));
}

void CECHeaderFooterItemView::SetBandRect(const QRectF& rect) {
  prepareGeometryChange();
  band_ = rect;
  prediction_->SetRect(mapRectToItem(prediction_, rect));
}

// True at 90 and 270 only. Without a page item or a conversion page the rotation counts as 0.
bool CECHeaderFooterItemView::LineAlongPageX() const {
  BasicConversionPage* page = pageItem_ ? qobject_cast<BasicConversionPage*>(pageItem_->GetPage()) : nullptr;
  const int rotation = page ? page->GetTolkRotation() : 0;
  return rotation != 0 && rotation != 180;
}

// Only the coordinate across the line matters, so the other is set to 0 before mapping. At
// rotation 90 a position of 40 is mapped as the page point (40, 0) and its x is kept; at rotation
// 0 it is (0, 40) and y is kept. Without a page item, page and item units are taken as equal.
qreal CECHeaderFooterItemView::ItemYFromPage(qreal pos) const {
  if (!pageItem_) return pos;
  const QPointF inPage = LineAlongPageX() ? QPointF(pageItem_->MapPointFromPage(QPointF(pos, 0)).x(), 0)
                                          : QPointF(0, pageItem_->MapPointFromPage(QPointF(0, pos)).y());
  return mapFromItem(pageItem_, inPage).y();
}

// The inverse of ItemYFromPage. Both must choose the axis through LineAlongPageX, or a released
// line would come back at another place.
qreal CECHeaderFooterItemView::PageFromItemY(qreal y) const {
  if (!pageItem_) return y;
  const QPointF inPage = mapToItem(pageItem_, QPointF(0, y));
  return LineAlongPageX() ? pageItem_->MapPointToPage(QPointF(inPage.x(), 0)).x()
                          : pageItem_->MapPointToPage(QPointF(0, inPage.y())).y();
}

// The opposite edge stays, so the band grows or shrinks: a header band from 0 to 50 moved to 70
// becomes 0 to 70. The prediction follows at once, ready for the next drag.
void CECHeaderFooterItemView::MoveLineTo(qreal pos, bool bottom) {
  prepareGeometryChange();
  const qreal g = ItemYFromPage(pos);
  const qreal inPrediction = mapToItem(prediction_, QPointF(0, g)).y();
  if (bottom) {
    band_.setBottom(g);
    prediction_->SetBottom(inPrediction);
  } else {
    band_.setTop(g);
    prediction_->SetTop(inPrediction);
  }
  update();
}

void CECHeaderFooterItemView::SetHeaderPosition(qreal pos) { MoveLineTo(pos, true); }

void CECHeaderFooterItemView::SetFooterPosition(qreal pos) { MoveLineTo(pos, false); }

void CECHeaderFooterItemView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  menu_->exec(event->screenPos());
  event->accept();
}

void CECHeaderFooterItemView::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  const qreal line = GetLineY();
  const qreal y = event->pos().y();
  if (line - tolerance_ < y && y < line + tolerance_) {
    // The line shows as vertical on the screen when the item's y axis runs across it.
    const QTransform transform = sceneTransform();
    // m11 and m12 say where the item's x axis, and so the line, points in the scene. After a
    // quarter turn m11 is 0 and m12 is 1 or -1, which selects the horizontal resize cursor.
    setCursor(std::abs(transform.m12()) > std::abs(transform.m11()) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void CECHeaderFooterItemView::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setCursor(Qt::ArrowCursor); }

void CECHeaderFooterItemView::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const qreal line = GetLineY();
  const qreal y = event->pos().y();
  // Set on each left press, so a press away from the line also clears an old drag. The bounds are
  // exclusive: with the line at 100, a press at 96 grabs it and one at 95 does not.
  dragging_ = line - kBandGrabDistance < y && y < line + kBandGrabDistance;
}

void CECHeaderFooterItemView::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // buttons() has to be exactly the left button, so the prediction stands still while a second one
  // is held.
  if (event->buttons() != Qt::LeftButton || !dragging_) return;
  prediction_->show();
  const qreal y = mapToItem(prediction_, event->pos()).y();
  if (bandKind_ == Header) {
    prediction_->SetBottom(y);
  } else {
    prediction_->SetTop(y);
  }
}

// A release of any button hides the prediction and ends the drag, but only the left one sends a
// request. A click on the line without movement also sends one, with the line's present position.
void CECHeaderFooterItemView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  prediction_->hide();
  if (event->button() == Qt::LeftButton && dragging_) {
    const QRectF predicted = mapRectFromItem(prediction_, prediction_->GetRect());
    if (bandKind_ == Header) {
      emit HeaderPositionChangeRequest(PageFromItemY(predicted.bottom()));
    } else {
      KAX_CEC_BAND_TRACE("mouseReleaseEvent")
          << (pageItem_ ? mapToItem(pageItem_, QPointF(0, predicted.bottom())).x() : predicted.bottom());
      emit FooterPositionChangeRequest(PageFromItemY(predicted.top()));
    }
    // Runs after the signal, so a band moved directly by a connected slot gives its new rectangle
    // here. If nothing moved it, the prediction returns to the old line.
    prediction_->SetRect(mapRectToItem(prediction_, band_));
  }
  dragging_ = false;
}

}  // namespace Velmora::Kax

#undef KAX_CEC_BAND_TRACE
