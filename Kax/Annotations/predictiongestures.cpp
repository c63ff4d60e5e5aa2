/*
 * Turns mouse drags on rectangle-shaped annotations into a live preview, and the end of a drag
 * into one signal. Each mouse step goes through DragRectPredictionInPage, which moves or resizes
 * the preview by handle bits of the kind HitTestRectHandles returns, while PageEdgeStep limits how
 * far an edge may go. Nothing here keeps state between events: a drag's progress lives in the
 * preview's transform and rectangle size. EmitRectPredictionGesture reads both before it resets
 * them, so it has to come last.
 */
#include "Kax/Annotations/predictiongestures.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/annotationviewprediciton.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/ipage.h"

namespace Velmora::Kax {

namespace {

// A handle leaves at least this many units in each direction.
constexpr qreal kPredictionMinimumSize = 5;


}  // namespace

// Chooses a stop for the edge and cuts the step to it. With the page's side at 600 and the media
// box's at 650, an edge at 590 stepping 20 gets 10, one at 610 stepping 60 gets 40, and one at
// 660, already past both, gets 0 because it is its own stop.
qreal PageEdgeStep(qreal edge, qreal step, qreal pageSide, qreal mediaSide) {
  if (step > 0) {
    const qreal stop = edge <= pageSide ? pageSide : std::max(edge, mediaSide);
    return std::max<qreal>(0, std::min(step, stop - edge));
  }
  // The mirror case for steps to the left or up; a step of 0 also comes here and yields 0.
  const qreal stop = edge >= pageSide ? pageSide : std::min(edge, mediaSide);
  return std::min<qreal>(0, std::max(step, stop - edge));
}

QRectF PageItemMediaRect(const MainDocViewPageItem* page) {
  if (!page) return QRectF(-1e9, -1e9, 2e9, 2e9);
  // The union keeps a media box smaller than the page item from narrowing the limits.
  return page->MapRectFromPage(page->GetPage()->GetMediaBox()).united(page->boundingRect());
}

void MovePredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event,
                          const QRectF& previewRect) {
  AnnotationViewPrediciton* preview = item->GetPrediction();
  MainDocViewPageItem* page = item->GetPageItem();
  if (!preview) return;
  item->ShowTooltip(false);
  preview->SetVisible(true);
  // Without a page item the parent item sets the limits; without a parent either, scene
  // coordinates are used with limits too wide to matter.
  QGraphicsItem* frame = page ? static_cast<QGraphicsItem*>(page) : item->parentItem();
  const QRectF limits = frame ? frame->boundingRect() : QRectF(-1e9, -1e9, 2e9, 2e9);
  // The page item shows the crop box; the media box around it is where else a file may put
  // an annotation.
  const QRectF media = page ? PageItemMediaRect(page) : limits;
  const QRectF r = frame ? preview->mapRectToItem(frame, previewRect) : preview->mapRectToScene(previewRect);
  const auto toFrame = [&](const QPointF& p) {
    return frame ? item->mapToItem(frame, p) : item->mapToScene(p);
  };
  // In the page item's own coordinates, which a turned page turns with it.
  const QPointF delta = toFrame(event->pos()) - toFrame(event->lastPos());
  // Only the edge that leads the movement is tested. A step of -30 with the top at 20 and the
  // page's top at 0 becomes -20, and the whole rectangle shifts by that.
  const qreal vertical = delta.y() < 0 ? PageEdgeStep(r.top(), delta.y(), limits.top(), media.top())
                                       : PageEdgeStep(r.bottom(), delta.y(), limits.bottom(), media.bottom());
  const qreal horizontal = delta.x() < 0 ? PageEdgeStep(r.left(), delta.x(), limits.left(), media.left())
                                         : PageEdgeStep(r.right(), delta.x(), limits.right(), media.right());
  const auto fromFrame = [&](const QPointF& p) {
    return frame ? preview->mapFromItem(frame, p) : preview->mapFromScene(p);
  };
  // Subtracting the mapped origin leaves a pure displacement; the mapped step alone would also
  // contain the preview's own offset.
  const QPointF step = fromFrame(QPointF(horizontal, vertical)) - fromFrame(QPointF(0, 0));
  preview->setTransform(QTransform::fromTranslate(step.x(), step.y()), true);
  preview->update();
  event->accept();
}

void ResizePredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event, int bits,
                            RectShapePrediction* preview) {
  if (!preview) return;
  item->ShowTooltip(false);
  MainDocViewPageItem* frame = item->GetPageItem();
  const QPointF delta = preview->mapFromParent(event->pos()) - preview->mapFromParent(event->lastPos());
  // Mapped anew on each call, because the translation made for a left handle shifts the preview's
  // coordinates before the top handle's block asks for the limits.
  const auto pageRect = [&] {
    return frame ? preview->mapRectFromItem(frame, frame->boundingRect()) : QRectF(-1e9, -1e9, 2e9, 2e9);
  };
  const auto mediaRect = [&] {
    return frame ? preview->mapRectFromItem(frame, PageItemMediaRect(frame)) : QRectF(-1e9, -1e9, 2e9, 2e9);
  };
  const auto translate = [&](qreal dx, qreal dy) {
    preview->setTransform(QTransform::fromTranslate(dx, dy), true);
  };
  if (bits & HandleRight) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.x() != 0) {
      const qreal right =
          delta.x() > 0 ? r.right() + PageEdgeStep(r.right(), delta.x(), pageRect().right(), mediaRect().right())
                        : std::max(r.right() + delta.x(), r.x() + kPredictionMinimumSize);
      preview->SetRectSize(right - r.x(), r.height());
    }
  }
  if (bits & HandleLeft) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.x() != 0) {
      // The left edge moves by translating the preview and changing the width by the same amount,
      // which holds the right edge still. From 10 to 110, a step of -4 translates by -4 and sets
      // the width to 104; a step of 98 stops at 105, leaving 5.
      const qreal left =
          delta.x() < 0 ? r.x() + PageEdgeStep(r.x(), delta.x(), pageRect().left(), mediaRect().left())
                        : std::min(r.x() + delta.x(), r.right() - kPredictionMinimumSize);
      translate(left - r.x(), 0);
      preview->SetRectSize(r.right() - left, r.height());
    }
  }
  // A corner handle carries two bits and runs through two blocks, so the rectangle is read again
  // here to keep the width just set.
  if (bits & HandleTop) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.y() != 0) {
      const qreal top =
          delta.y() < 0 ? r.y() + PageEdgeStep(r.y(), delta.y(), pageRect().top(), mediaRect().top())
                        : std::min(r.y() + delta.y(), r.bottom() - kPredictionMinimumSize);
      translate(0, top - r.y());
      preview->SetRectSize(r.width(), r.bottom() - top);
    }
  }
  if (bits & HandleBottom) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.y() != 0) {
      const qreal bottom =
          delta.y() > 0 ? r.bottom() + PageEdgeStep(r.bottom(), delta.y(), pageRect().bottom(), mediaRect().bottom())
                        : std::max(r.bottom() + delta.y(), r.y() + kPredictionMinimumSize);
      preview->SetRectSize(r.width(), bottom - r.y());
    }
  }
  preview->update();
  event->accept();
}

// Sides are tested before corners, so they win where handles overlap: on a 10 by 10 rectangle with
// a handle size of 6, the top-right corner itself is 5 from the right handle and returns
// HandleRight.
int HitTestRectHandles(const QRectF& r, qreal handleSize, qreal x, qreal y) {
  const qreal x0 = r.x(), y0 = r.y(), w = r.width(), h = r.height();
  const struct {
    QPointF point;
    int bits;
  } handles[] = {{{x0 + w, y0 + h / 2}, HandleRight},
                 {{x0, y0 + h / 2}, HandleLeft},
                 {{x0 + w / 2, y0}, HandleTop},
                 {{x0 + w / 2, y0 + h}, HandleBottom},
                 {{x0, y0}, HandleLeft | HandleTop},
                 {{x0 + w, y0}, HandleRight | HandleTop},
                 {{x0, y0 + h}, HandleLeft | HandleBottom},
                 {{x0 + w, y0 + h}, HandleRight | HandleBottom}};
  for (const auto& handle : handles)
    if (QLineF(handle.point, QPointF(x, y)).length() < handleSize) return handle.bits;
  return 0;
}

void EmitRectPredictionGesture(AnnotationViewItem* item, RectShapePrediction* preview, int handleBits,
                               const QRectF& oldRect) {
  // Must be read before the reset below, since the drag's translation exists only in the preview's
  // transform.
  const QRectF moved = item->mapRectFromItem(preview, preview->GetRect());
  preview->SetVisible(false);
  preview->setTransform(QTransform());
  preview->SetBoundingRect(item->mapRectToItem(preview, item->GetBorderRect()));
  // A move reports a displacement, the difference of two mapped corners, while a resize reports
  // the whole old and new rectangles.
  if (handleBits == 0)
    emit item->ItemMoved(
        item, item->MapPointToPdf(moved.topLeft()) - item->MapPointToPdf(item->GetBorderRect().topLeft()));
  else
    emit item->BoundingRectChanged(item, oldRect, item->MapRectToPdf(moved));
}

void DragRectPredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event, int handleBits,
                              RectShapePrediction* preview) {
  // A move takes only the rectangle from `preview` and shifts item->GetPrediction(), so both must
  // be the same object.
  if (handleBits == 0)
    MovePredictionInPage(item, event, preview->GetRect());
  else
    ResizePredictionInPage(item, event, handleBits, preview);
}

void SetRectItemHoverCursor(AnnotationViewItem* item, const QPointF& pos) {
  if (!item->IsEditable())
    item->setCursor(Qt::PointingHandCursor);
  else if (!item->IsInEditState())
    item->setCursor(Qt::ArrowCursor);
  else
    item->setCursor(GeometricalShapeAnnotationViewItem::HandleCursor(
        HitTestRectHandles(item->GetBorderRect(), item->GetHandleSize(), pos.x(), pos.y()),
        item->GetPageRotation()));
}

// Fractions are cut off, not rounded: 2.9 gives 2 and 0.7 gives 0. The finite test comes first
// because NaN passes through std::clamp and its conversion to int is undefined.
int WholePixelPenWidth(qreal width) { return std::isfinite(width) ? int(std::clamp(width, 0.0, 1e4)) : 0; }

}  // namespace Velmora::Kax
