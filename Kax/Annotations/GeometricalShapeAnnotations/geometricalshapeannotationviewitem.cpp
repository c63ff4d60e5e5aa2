#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/GeometricalShapeAnnotations/closedshapeoptionsdialog.h"
#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Shapes keep at least this many units in each direction under a handle.
constexpr qreal kShapeMinimumSize = 5;
// A release this close to its press (item units) reports nothing.
constexpr qreal kShapeReleaseDistance = 1;

qreal ShapeBound(qreal value, qreal low, qreal high) {
  return GeometricalShapeAnnotationViewItem::BoundBetween(value, low, high);
}

struct ShapeHandlePoint {
  QPointF point;
  int bits;
};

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

int GeometricalShapeAnnotationViewItem::HitTestHandles(const QRectF& rect, qreal size, const QPointF& point) {
  int bits = 0;
  for (const ShapeHandlePoint& handle : ShapeHandlePoints(rect))
    if (QLineF(handle.point, point).length() < size) bits |= handle.bits;
  return bits;
}

Qt::CursorShape GeometricalShapeAnnotationViewItem::HandleCursor(int bits, qreal rotation) {
  const qreal r = std::fmod(std::fmod(rotation, 360) + 360, 360);
  const bool turned = (r >= 45 && r < 135) || (r >= 225 && r < 315);
  const bool top = bits & HandleTop, bottom = bits & HandleBottom;
  const bool left = bits & HandleLeft, right = bits & HandleRight;
  if ((top && left) || (bottom && right)) return turned ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
  if ((top && right) || (bottom && left)) return turned ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  if (top || bottom) return turned ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  if (left || right) return turned ? Qt::SizeVerCursor : Qt::SizeHorCursor;
  return Qt::ArrowCursor;
}

void GeometricalShapeAnnotationViewItem::SetPenThickness(qreal thickness) {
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
  if (color == QColor(Qt::transparent)) return color;
  QColor drawn = color;
  drawn.setAlphaF(float(std::clamp(GetOpacity(), 0.0, 1.0)));
  return drawn;
}

QPen GeometricalShapeAnnotationViewItem::HandlePen() {
  return QPen(QColor(Qt::blue), 7, Qt::SolidLine, Qt::SquareCap);
}

QPen GeometricalShapeAnnotationViewItem::ShapeLinePen() const {
  QPen pen(DrawnColor(GetColor()), penThickness_, Qt::SolidLine, Qt::RoundCap);
  pen.setCosmetic(true);
  ApplyDashPattern(pen, lineDashPattern_);
  return pen;
}

void GeometricalShapeAnnotationViewItem::PaintRectHandles(QPainter* painter, const QRectF& rect) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(HandlePen());
  for (const ShapeHandlePoint& handle : ShapeHandlePoints(rect)) painter->drawPoint(handle.point);
  painter->restore();
}

bool GeometricalShapeAnnotationViewItem::MayDrag(QGraphicsSceneMouseEvent* event) const {
  return IsEditable() && IsInEditState() && event->buttons() == Qt::LeftButton;
}

bool GeometricalShapeAnnotationViewItem::MayReport(QGraphicsSceneMouseEvent* event,
                                                   const QPointF& pressPosition) const {
  return IsEditable() && IsInEditState() && event->button() == Qt::LeftButton &&
         QLineF(event->pos(), pressPosition).length() > kShapeReleaseDistance;
}

void GeometricalShapeAnnotationViewItem::MovePreview(QGraphicsSceneMouseEvent* event,
                                                     const QRectF& previewRect) {
  AnnotationViewPrediciton* preview = GetPrediction();
  MainDocViewPageItem* page = GetPageItem();
  if (!preview) return;
  ShowTooltip(false);
  preview->SetVisible(true);
  QGraphicsItem* frame = page ? static_cast<QGraphicsItem*>(page) : parentItem();
  const QRectF limits = frame ? frame->boundingRect() : QRectF(-1e9, -1e9, 2e9, 2e9);
  const QRectF r = frame ? preview->mapRectToItem(frame, previewRect) : preview->mapRectToScene(previewRect);
  const auto toFrame = [&](const QPointF& p) { return frame ? mapToItem(frame, p) : mapToScene(p); };
  const QPointF delta = toFrame(event->pos()) - toFrame(event->lastPos());
  qreal vertical = 0;
  if (delta.y() < 0)
    vertical = ShapeBound(r.top() + delta.y(), limits.top(), limits.bottom()) - r.top();
  else
    vertical = ShapeBound(r.bottom() + delta.y(), limits.top(), limits.bottom()) - r.bottom();
  qreal horizontal = 0;
  if (delta.x() < 0)
    horizontal = ShapeBound(r.left() + delta.x(), limits.left(), limits.right()) - r.left();
  else
    horizontal = ShapeBound(r.right() + delta.x(), limits.left(), limits.right()) - r.right();
  const auto fromFrame = [&](const QPointF& p) {
    return frame ? preview->mapFromItem(frame, p) : preview->mapFromScene(p);
  };
  const QPointF step = fromFrame(QPointF(horizontal, vertical)) - fromFrame(QPointF(0, 0));
  preview->setTransform(QTransform::fromTranslate(step.x(), step.y()), true);
  preview->update();
  event->accept();
}

void GeometricalShapeAnnotationViewItem::ResizePreview(QGraphicsSceneMouseEvent* event, int bits,
                                                       RectShapePrediction* preview) {
  if (!preview) return;
  ShowTooltip(false);
  QGraphicsItem* frame = GetPageItem();
  const QPointF delta = preview->mapFromParent(event->pos()) - preview->mapFromParent(event->lastPos());
  const auto pageRect = [&] {
    return frame ? preview->mapRectFromItem(frame, frame->boundingRect()) : QRectF(-1e9, -1e9, 2e9, 2e9);
  };
  const auto translate = [&](qreal dx, qreal dy) {
    preview->setTransform(QTransform::fromTranslate(dx, dy), true);
  };
  if (bits & HandleRight) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.x() != 0) {
      const qreal right = ShapeBound(r.right() + delta.x(), r.x() + kShapeMinimumSize, pageRect().right());
      preview->SetRectSize(right - r.x(), r.height());
    }
  }
  if (bits & HandleLeft) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.x() != 0) {
      const qreal left = ShapeBound(r.x() + delta.x(), pageRect().left(), r.right() - kShapeMinimumSize);
      translate(left - r.x(), 0);
      preview->SetRectSize(r.right() - left, r.height());
    }
  }
  if (bits & HandleTop) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.y() != 0) {
      const qreal top = ShapeBound(r.y() + delta.y(), pageRect().top(), r.bottom() - kShapeMinimumSize);
      translate(0, top - r.y());
      preview->SetRectSize(r.width(), r.bottom() - top);
    }
  }
  if (bits & HandleBottom) {
    preview->SetVisible(true);
    const QRectF r = preview->GetRect();
    if (delta.y() != 0) {
      const qreal bottom = ShapeBound(r.bottom() + delta.y(), r.y() + kShapeMinimumSize, pageRect().bottom());
      preview->SetRectSize(r.width(), bottom - r.y());
    }
  }
  preview->update();
  event->accept();
}

QRectF GeometricalShapeAnnotationViewItem::ResizedBoundingRect(RectShapePrediction* preview,
                                                               const QRectF& bounds,
                                                               const QRectF& inner) const {
  const QRectF proposed = MapRectToPdf(preview->mapRectToParent(preview->GetRect()));
  return proposed.adjusted(bounds.left() - inner.left(), bounds.top() - inner.top(),
                           bounds.right() - inner.right(), bounds.bottom() - inner.bottom());
}

bool GeometricalShapeAnnotationViewItem::RunClosedShapeDialog(InDialogClosedShapeProperties* before,
                                                              InDialogClosedShapeProperties* after) {
  ClosedShapeOptionsDialog dialog;
  const InDialogClosedShapeProperties model = ReadModelProperties();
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
  const bool accepted = dialog.exec() == QDialog::Accepted;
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
