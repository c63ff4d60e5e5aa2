#pragma once
// The preview gestures the rectangle-based items share: moving the preview with the mouse and
// resizing it by its handles, both kept on the page item. They change only the preview, never
// the item or its model.
#include <QPointF>
#include <QRectF>

class QGraphicsSceneMouseEvent;

namespace Velmora::Kax {

class AnnotationViewItem;
class MainDocViewPageItem;
class RectShapePrediction;

// How far an edge at `edge` follows a pointer step `step` towards the page's side `pageSide`
// (on the side the step goes to) and the media box's side `mediaSide` there: an edge on the
// page stops at the page's side; one the file put beyond it (on the media box around a
// smaller crop box) goes on up to the media box's side. Never against the pointer.
qreal PageEdgeStep(qreal edge, qreal step, qreal pageSide, qreal mediaSide);
// The page item's media box in its coordinates, at least its own rectangle (the crop box); a
// rectangle 1e9 units from the origin each way without a page item.
QRectF PageItemMediaRect(const MainDocViewPageItem* page);

// Moves the item's preview by the event's step, keeping `previewRect` (preview coordinates)
// inside the page item; an edge the file put outside the page item (on the media box around a
// smaller crop box) keeps within the media box instead, and no edge goes against the pointer.
void MovePredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event,
                          const QRectF& previewRect);
// Moves the preview's edges named by the handle `bits` (1 left, 2 right, 4 top, 8 bottom) by
// the event's step; no edge leaves the page (PageEdgeStep) and the rectangle keeps 5 units in
// each direction.
// The handle bits of the first of a rectangle's eight handles, in the order right, left, top,
// bottom, top-left, top-right, bottom-left, bottom-right, that lies closer than `handleSize`
// to (x, y); 0 for none.
// Ends a move (`handleBits` 0) or resize of the item's rectangle preview: the preview is put
// back on the border rectangle, hidden and untransformed, then ItemMoved or
// BoundingRectChanged (from `oldRect`) is emitted with the preview's place in page space.
void EmitRectPredictionGesture(AnnotationViewItem* item, RectShapePrediction* preview, int handleBits,
                               const QRectF& oldRect);
int HitTestRectHandles(const QRectF& rect, qreal handleSize, qreal x, qreal y);
void ResizePredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event, int bits,
                            RectShapePrediction* preview);
// A left drag in the item's edit state: moves the whole preview when `handleBits` is 0, else
// resizes it by those handles.
void DragRectPredictionInPage(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event, int handleBits,
                              RectShapePrediction* preview);
// The cursor over a rectangle item at `pos` (item coordinates): a pointing hand on an item that
// cannot be edited, an arrow outside the edit state, else the cursor of the handle under `pos`.
void SetRectItemHoverCursor(AnnotationViewItem* item, const QPointF& pos);
// A pen width as a whole number of pixels; a width that is not finite draws nothing.
int WholePixelPenWidth(qreal width);

}  // namespace Velmora::Kax
