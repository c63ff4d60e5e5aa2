/*
 * Supplies what annotations with a rectangular outline share: handles, line and fill styling, drag
 * checks, an outline preview and the options dialog. One table of handle points serves both hit
 * testing and painting, so a handle is grabbed where it is seen. During a drag MayDrag admits the
 * event and the preview is moved or resized; at the release MayReport decides whether the change
 * counts. The dialog works on the item live through its setters, then puts the model's values back
 * and hands the old and new values to its caller.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/GeometricalShapeAnnotations/closedshapeoptionsdialog.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// A release this close to its press (item units) reports nothing.
constexpr qreal kShapeReleaseDistance = 1;

struct ShapeHandlePoint {
  QPointF point;
  int bits;
};

// Lists the four edge middles, then the four corners, each with the edges it drags. For a
// rectangle of 100 by 50 at the origin, the left handle is at (0, 25) and the bottom right one at
// (100, 50) with both the right and the bottom bit.
QVector<ShapeHandlePoint> ShapeHandlePoints(const QRectF& r) {
  const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
  return {{{x, y + h / 2}, HandleLeft},
          {{x + w, y + h / 2}, HandleRight},
          {{x + w / 2, y}, HandleTop},
          {{x + w / 2, y + h}, HandleBottom},
          {{x, y}, HandleLeft | HandleTop},
          {{x + w, y}, HandleRight | HandleTop},
          {{x, y + h}, HandleLeft | HandleBottom},
          {{x + w, y + h}, HandleRight | HandleBottom}};
}

}  // namespace

RectShapePrediction::RectShapePrediction(const DashPattern& pattern, bool ellipse, QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), dashPattern_(pattern), ellipse_(ellipse) {}

// The top left corner stays where it is, so the outline grows to the right and downwards.
void RectShapePrediction::SetRectSize(qreal width, qreal height) {
  prepareGeometryChange();
  rect_.setSize(QSizeF(width, height));
}

void RectShapePrediction::SetBoundingRect(const QRectF& rect) {
  prepareGeometryChange();
  rect_ = rect;
}

void RectShapePrediction::SetDashPattern(Velmora::Kax::DashPattern pattern) {
  dashPattern_ = pattern;
  update();
}

void RectShapePrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  // One unit of margin leaves room for the half of the pen that falls outside the outline.
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  QPen pen(QColor(Qt::blue), 1);
  ApplyDashPattern(pen, dashPattern_);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  if (ellipse_)
    painter->drawEllipse(rect_);
  else
    painter->drawRect(rect_);
  painter->restore();
}

GeometricalShapeAnnotationViewItem::GeometricalShapeAnnotationViewItem(MarkupAnnotation* annotation,
                                                                       MainDocViewPageItem* pageItem,
                                                                       QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogClosedShapeProperties>("InDialogClosedShapeProperties");
    return true;
  }();
  (void)registered;
  // Hovering shows the tooltip unless Ctrl is held, leaving removes it, a double click is
  // reported: the handlers the text-markup items have.
  InstallTextMarkupHandlers();
}

// Handles within reach add up instead of the nearest one winning. Next to a corner of a small
// shape the edge middles add bits the corner already has, but on a shape narrower than `size`
// opposite edges can be set together.
int GeometricalShapeAnnotationViewItem::HitTestHandles(const QRectF& rect, qreal size, const QPointF& point) {
  int bits = 0;
  for (const ShapeHandlePoint& handle : ShapeHandlePoints(rect))
    if (QLineF(handle.point, point).length() < size) bits |= handle.bits;
  return bits;
}

Qt::CursorShape GeometricalShapeAnnotationViewItem::HandleCursor(int bits, qreal rotation) {
  // Brings any angle into 0 to 360, negative ones included: -90 becomes 270 and counts as a
  // quarter turn.
  const qreal r = std::fmod(std::fmod(rotation, 360) + 360, 360);
  const bool turned = (r >= 45 && r < 135) || (r >= 225 && r < 315);
  const bool top = bits & HandleTop, bottom = bits & HandleBottom;
  const bool left = bits & HandleLeft, right = bits & HandleRight;
  // Corners are tested before edges, since a corner has the bits of two edges. Opposite corners
  // share a cursor, and a quarter turn of the page swaps the two diagonals just as it swaps
  // horizontal and vertical.
  if ((top && left) || (bottom && right)) return turned ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
  if ((top && right) || (bottom && left)) return turned ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  if (top || bottom) return turned ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  if (left || right) return turned ? Qt::SizeVerCursor : Qt::SizeHorCursor;
  return Qt::ArrowCursor;
}

void GeometricalShapeAnnotationViewItem::SetPenThickness(qreal thickness) {
  // Fractions are cut off, so 2.7 becomes 2. The clamp keeps the value within the range of int,
  // outside which the conversion is undefined, and a thickness that isn't finite becomes 0.
  penThickness_ = std::isfinite(thickness) ? int(std::clamp(thickness, -1e9, 1e9)) : 0;
  update();
}

void GeometricalShapeAnnotationViewItem::SetLineDashPattern(Velmora::Kax::DashPattern pattern) {
  lineDashPattern_ = pattern;
  update();
}

void GeometricalShapeAnnotationViewItem::SetFillColor(QColor color) {
  fillColor_ = color;
  update();
}

QColor GeometricalShapeAnnotationViewItem::DrawnColor(const QColor& color) const {
  // Qt's transparent colour is black with an alpha of 0, so giving it the item's opacity would
  // paint a shape without a fill black.
  if (color == QColor(Qt::transparent)) return color;
  QColor drawn = color;
  drawn.setAlphaF(float(std::clamp(GetOpacity(), 0.0, 1.0)));
  return drawn;
}

QPen GeometricalShapeAnnotationViewItem::HandlePen() {
  // With the square cap, drawPoint() paints a filled square 7 units wide, which is the whole
  // handle.
  return QPen(QColor(Qt::blue), 7, Qt::SolidLine, Qt::SquareCap);
}

QPen GeometricalShapeAnnotationViewItem::ShapeLinePen() const {
  // The width is in page units, so that it grows with the page as the file's drawing does; a
  // width of 0 keeps the thinnest line the screen shows.
  MainDocViewPageItem* page = GetPageItem();
  const qreal unit = page ? page->GetScaleX() : 1;
  // A thickness of 2 on a page scaled by 1.5 gives a pen 3 units wide.
  QPen pen(DrawnColor(GetColor()), penThickness_ > 0 ? penThickness_ * unit : 0, Qt::SolidLine, Qt::RoundCap);
  pen.setCosmetic(penThickness_ <= 0);
  ApplyDashPattern(pen, lineDashPattern_);
  return pen;
}

void GeometricalShapeAnnotationViewItem::PaintRectHandles(QPainter* painter, const QRectF& rect) const {
  painter->save();
  // Without antialiasing the squares keep sharp edges; the painter's state is restored for
  // whatever is drawn next.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(HandlePen());
  for (const ShapeHandlePoint& handle : ShapeHandlePoints(rect)) painter->drawPoint(handle.point);
  painter->restore();
}

bool GeometricalShapeAnnotationViewItem::MayDrag(QGraphicsSceneMouseEvent* event) const {
  // The left button has to be the only one held; pressing a second one suspends the drag.
  return IsEditable() && IsInEditState() && event->buttons() == Qt::LeftButton;
}

bool GeometricalShapeAnnotationViewItem::MayReport(QGraphicsSceneMouseEvent* event,
                                                   const QPointF& pressPosition) const {
  // At a release the button has already left buttons(), so button() is asked here, unlike in
  // MayDrag. A distance of exactly 1 still counts as a click.
  return IsEditable() && IsInEditState() && event->button() == Qt::LeftButton &&
         QLineF(event->pos(), pressPosition).length() > kShapeReleaseDistance;
}

void GeometricalShapeAnnotationViewItem::MovePreview(QGraphicsSceneMouseEvent* event,
                                                     const QRectF& previewRect) {
  MovePredictionInPage(this, event, previewRect);
}

QPointF GeometricalShapeAnnotationViewItem::KeepOnPage(const QGraphicsItem* preview,
                                                       const QPointF& point) const {
  QRectF page(-1e9, -1e9, 2e9, 2e9);
  // The page is mapped into the preview's coordinates because the point is given in them. With a
  // page from 0 to 600, an x of 650 becomes 600.
  if (MainDocViewPageItem* pageItem = GetPageItem())
    page = preview->mapRectFromItem(pageItem, pageItem->boundingRect());
  return QPointF(std::max(page.left(), std::min(point.x(), page.right())),
                 std::max(page.top(), std::min(point.y(), page.bottom())));
}

void GeometricalShapeAnnotationViewItem::ResizePreview(QGraphicsSceneMouseEvent* event, int bits,
                                                       RectShapePrediction* preview) {
  ResizePredictionInPage(this, event, bits, preview);
}

QRectF GeometricalShapeAnnotationViewItem::ResizedBoundingRect(RectShapePrediction* preview,
                                                               const QRectF& bounds,
                                                               const QRectF& inner) const {
  // The preview outlines the inner rectangle, so the margins between `inner` and `bounds` are
  // added back on each side. With left edges of 12 and 10 and right edges of 108 and 110, a
  // proposal from 20 to 200 becomes 18 to 202. Both arguments must be in PDF coordinates, like the
  // proposal.
  const QRectF proposed = MapRectToPdf(preview->mapRectToParent(preview->GetRect()));
  return proposed.adjusted(bounds.left() - inner.left(), bounds.top() - inner.top(),
                           bounds.right() - inner.right(), bounds.bottom() - inner.bottom());
}

// Returns true and fills both results only when the dialog is accepted; after a cancel they are
// left untouched.
bool GeometricalShapeAnnotationViewItem::RunClosedShapeDialog(InDialogClosedShapeProperties* before,
                                                              InDialogClosedShapeProperties* after) {
  ClosedShapeOptionsDialog dialog;
  const InDialogClosedShapeProperties model = ReadModelProperties();
  // The form is filled before its signals are connected, so loading the values doesn't run the
  // item's setters.
  dialog.SetLineWidth(model.lineWidth);
  dialog.SetOpacity(model.opacity);
  dialog.SetLineColor(model.lineColor);
  dialog.SetFillColor(model.fillColor);
  dialog.SetTitle(model.title);
  dialog.SetSubject(model.subject);
  QDateTime modified;
  (void)ReadModificationDate(&modified,
                             "Velmora::Kax::GeometricalShapeAnnotationViewItem::ShowPropertiesDialog");
  dialog.SetModificationDate(modified);
  dialog.SetDashPattern(lineDashPattern_);
  // The item is reached through its own slots, which each subtype may replace.
  connect(&dialog, &ShapeOptionsForm::ThicknessChanged, this, [this](qreal t) { SetPenThickness(t); });
  connect(&dialog, &ShapeOptionsForm::LineDashPatternChanged, this,
          [this](Velmora::Kax::DashPattern p) { SetLineDashPattern(p); });
  connect(&dialog, &ShapeOptionsForm::LineColorChanged, this, [this](QColor c) { SetColor(c); });
  connect(&dialog, &ShapeOptionsForm::FillColorChanged, this, [this](QColor c) { SetFillColor(c); });
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, [this](qreal o) { SetOpacity(o); });
  // While this call blocks, each change in the form shows on the item at once through the
  // connections above.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The model is read again and its values go back on the item even after an accept, so the live
  // changes don't outlast the dialog; the caller gets the accepted values through `after`.
  const InDialogClosedShapeProperties restored = ReadModelProperties();
  SetPenThickness(restored.lineWidth);
  SetLineDashPattern(restored.dashPattern);
  SetColor(restored.lineColor);
  SetFillColor(restored.fillColor);
  SetOpacity(restored.opacity);
  update();
  if (!accepted) return false;
  *before = restored;
  *after = {dialog.GetLineColor(),   dialog.GetFillColor(), dialog.GetLineWidth(), dialog.GetOpacity(),
            dialog.GetDashPattern(), dialog.GetTitle(),     dialog.GetSubject()};
  return true;
}

}  // namespace Velmora::Kax
