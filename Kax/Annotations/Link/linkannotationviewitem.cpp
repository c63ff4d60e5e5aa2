#include "Kax/Annotations/Link/linkannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Kax {

namespace {

// A release closer than this to its press (scene units) is a click; farther, a gesture.
constexpr qreal kLinkGestureDistance = 1.0;
// The push highlight shows the page under the link moved this many pixels right and down.
constexpr int kLinkPushOffset = 2;

}  // namespace

LinkAnnotationPrediction::LinkAnnotationPrediction(LinkAnnotation* model, QGraphicsItem* parent)
    : RectShapePrediction(DashPattern::Solid(), false, parent), model_(model) {}

LinkAnnotationViewItem::LinkAnnotationViewItem(LinkAnnotation* model, MainDocViewPageItem* pageItem,
                                               QGraphicsItem* parent)
    : AnnotationViewItem(model, pageItem, parent, true), model_(model) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogLinkAnnotationProperties>("InDialogLinkAnnotationProperties");
    return true;
  }();
  (void)registered;
  // The base took the scale, rotation and handle size from the page item.
  AnnotationViewItem::SetColor(model_->GetColor());
  colorTransparent_ = model_->IsColorTransparent();
  DashPattern dash = model_->GetBorderDashPattern();
  dash.phase = 0;
  AnnotationViewItem::SetBorderDashPattern(dash);
  AnnotationViewItem::SetBorderLineWidth(model_->GetBorderLineWidth());
  highlightMode_ = model_->GetHighlightMode();
  borderStyle_ = model_->GetBorderStyle();
  const QVector<QPointF> corners = model_->GetQuadPoints();
  const bool finite = std::all_of(corners.begin(), corners.end(),
                                  [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); });
  if (finite) {
    for (qsizetype i = 0; i + 3 < corners.size(); i += 4) {
      // Producers write the four corners in either order round the quadrilateral or as the
      // text markups do (upper pair, then lower pair): put in order of their angle about the
      // middle, they go round it either way.
      QVector<QPointF> quad = corners.mid(i, 4);
      const QPointF middle = (quad[0] + quad[1] + quad[2] + quad[3]) / 4;
      std::sort(quad.begin(), quad.end(), [middle](const QPointF& a, const QPointF& b) {
        return std::atan2(a.y() - middle.y(), a.x() - middle.x()) < std::atan2(b.y() - middle.y(), b.x() - middle.x());
      });
      quadCorners_ += quad;
    }
  }
  HidePopUpAndReplyEntries();
}

QPainterPath LinkAnnotationViewItem::shape() const {
  if (IsInEditState() || quadCorners_.isEmpty()) return AnnotationViewItem::shape();
  // A unit of slack for the rounding of producers that write the Rect from the corners.
  const QRectF rect = GetBorderRect().adjusted(-1, -1, 1, 1);
  QPainterPath area;
  area.setFillRule(Qt::WindingFill);
  for (qsizetype i = 0; i + 3 < quadCorners_.size(); i += 4) {
    QPolygonF quad;
    for (qsizetype k = i; k < i + 4; ++k) {
      const QPointF corner = MapPointFromPdf(quadCorners_[k]);
      if (!rect.contains(corner)) return AnnotationViewItem::shape();
      quad << corner;
    }
    quad << quad.first();
    area.addPolygon(quad);
  }
  return area;
}

void LinkAnnotationViewItem::ConnectOwnModel() {
  connect(model_, &Annotation::AnnotationColorChanged, this, &LinkAnnotationViewItem::SetColor);
  connect(model_, &Annotation::AnnotationColorChanged, this,
          [this] { colorTransparent_ = model_->IsColorTransparent(); });
  connect(model_, &LinkAnnotation::BorderStyleChanged, this, &LinkAnnotationViewItem::SetBorderStyle);
  connect(model_, &Annotation::AnnotationBorderDashPatternChanged, this,
          &LinkAnnotationViewItem::SetBorderDashPattern);
  connect(model_, &Annotation::AnnotationBorderLineWidthChanged, this,
          &LinkAnnotationViewItem::SetBorderLineWidth);
  connect(model_, &LinkAnnotation::HighlightModeChanged, this, &LinkAnnotationViewItem::SetHighlightMode);
}

LinkAnnotationPrediction* LinkAnnotationViewItem::Preview() {
  if (!preview_) {
    preview_ = new LinkAnnotationPrediction(model_, this);
    preview_->SetBoundingRect(mapRectToItem(preview_, GetBorderRect()));
    SetPrediction(preview_);
    preview_->SetVisible(false);
  }
  return preview_;
}

void LinkAnnotationViewItem::SetHighlightMode(LINK_HIGHLIGHT_MODE mode) { highlightMode_ = mode; }

void LinkAnnotationViewItem::SetBorderStyle(BORDER_LINE_STYLE style) { borderStyle_ = style; }

void LinkAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  AnnotationViewItem::SetBorderRect(pageRect);
  SyncPredictionRect();
}

int LinkAnnotationViewItem::HitTestHandles(qreal x, qreal y) const {
  return HitTestRectHandles(GetBorderRect(), GetHandleSize(), x, y);
}

void LinkAnnotationViewItem::EmitClicked(QGraphicsSceneMouseEvent* event) {
  if (IsEditable()) {
    AnnotationViewItem::EmitClicked(event);
    return;
  }
  Follow();
}

void LinkAnnotationViewItem::Follow() {
  // Each click makes its own action object; it goes once it has run.
  const std::unique_ptr<PDFAction> action(model_->GetFollowAction());
  ExecuteInView(action.get());
}

void LinkAnnotationViewItem::PaintBorder(QPainter* painter) const {
  const qreal width = GetBorderLineWidth();
  if (!(width > 0) || !std::isfinite(width)) return;
  // An empty colour array is transparent: the link has no visible border.
  if (colorTransparent_ && GetColor() == QColor(Qt::transparent)) return;
  // The border is drawn in device pixels, centred on the rectangle's edges, its width (in page
  // units, so that it grows with the zoom) running from the rounded inner to the rounded outer
  // edge, as readers adjust a stroke to whole pixels.
  MainDocViewPageItem* page = GetPageItem();
  const qreal unit = page ? page->GetScaleX() : 1;
  // The world transform maps onto the widget being painted, whose origin the painter keeps after
  // resetTransform (the device transform adds the widget's place in its window).
  const QTransform device = painter->worldTransform();
  const qreal zoom = std::sqrt(std::abs(device.determinant()));
  const qreal pixels = std::min<qreal>(width * unit * zoom, 1e4);
  const qreal left = device.map(GetBorderRect().topLeft()).x();
  const int thickness = std::max(1, int(std::round(left + pixels / 2) - std::round(left - pixels / 2)));
  // A link without a colour of its own is drawn in black, as readers draw it.
  const QColor colour = GetColor() == QColor(Qt::transparent) ? QColor(Qt::black) : GetColor();
  QPen pen(colour, thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const DashPattern& dash = GetBorderDashPattern();
  if (dash.dashes.size() <= 2 && !IsSolidDashPattern(dash)) {
    // One length is as long on as off (longer patterns are drawn solid); the pen measures its
    // dashes in its widths.
    const qreal on = dash.dashes[0], off = dash.dashes.size() > 1 ? dash.dashes[1] : dash.dashes[0];
    const qreal scale = unit * zoom / thickness;
    if (on > 0 || off > 0) pen.setDashPattern({std::max<qreal>(on * scale, 0.01), std::max<qreal>(off * scale, 0.01)});
  } else {
    pen.setCapStyle(Qt::SquareCap);
  }
  // The band of an edge at `edge` starts at the pixel its outer side rounds to.
  const qreal half = thickness / 2.0;
  const auto snap = [&](qreal edge) { return std::round(edge - pixels / 2) + half; };
  painter->save();
  painter->resetTransform();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // Beveled and inset borders are drawn as solid ones.
  if (borderStyle_ == BorderStyleUnderline) {
    const QPointF from = device.map(GetBorderRect().bottomLeft()), to = device.map(GetBorderRect().bottomRight());
    const QLineF line(QPointF(std::round(from.x()), snap(from.y())), QPointF(std::round(to.x()), snap(to.y())));
    painter->drawLine(from.y() == to.y() ? line : QLineF(from, to));
  } else {
    // From the lower left corner along the bottom, as the file's rectangle path runs, so that
    // the dashes fall where readers draw them.
    const QRectF box = GetBorderRect();
    QPainterPath path;
    const auto corner = [&](const QPointF& point) {
      const QPointF mapped = device.map(point);
      return QPointF(snap(mapped.x()), snap(mapped.y()));
    };
    path.moveTo(corner(box.bottomLeft()));
    path.lineTo(corner(box.bottomRight()));
    path.lineTo(corner(box.topRight()));
    path.lineTo(corner(box.topLeft()));
    path.closeSubpath();
    painter->drawPath(path);
  }
  painter->restore();
}

void LinkAnnotationViewItem::PaintHighlight(QPainter* painter) const {
  const QRectF r = GetBorderRect();
  switch (highlightMode_) {
    case LinkHighlightInvert:
      painter->setCompositionMode(QPainter::CompositionMode_Difference);
      painter->fillRect(r, Qt::white);
      break;
    case LinkHighlightOutline: {
      const QColor c = GetColor();
      QPen pen(QColor::fromRgbF(1 - c.redF(), 1 - c.greenF(), 1 - c.blueF()),
               WholePixelPenWidth(GetBorderLineWidth()));
      pen.setCosmetic(true);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(r);
      break;
    }
    case LinkHighlightPush: {
      painter->fillRect(r, Qt::black);
      painter->setClipRect(r, Qt::IntersectClip);
      MainDocViewPageItem* page = GetPageItem();
      const QImage image = page ? page->GetImage() : QImage();
      const QRectF bounds = page ? page->boundingRect() : QRectF();
      if (image.isNull() || bounds.isEmpty()) break;
      // The link's place on the page item, in the pixels of the page's image.
      const QRectF onPage = mapRectToItem(page, r);
      const qreal sx = image.width() / bounds.width(), sy = image.height() / bounds.height();
      const QRect source = QRectF((onPage.x() - bounds.x()) * sx, (onPage.y() - bounds.y()) * sy,
                                  onPage.width() * sx, onPage.height() * sy)
                               .toRect();
      painter->drawImage(r.toRect().translated(kLinkPushOffset, kLinkPushOffset), image.copy(source));
      break;
    }
    default:
      break;
  }
}

void LinkAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                   QWidget* widget) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect());
  if (!pressed_)
    PaintBorder(painter);
  else if (!IsEditable())
    PaintHighlight(painter);
  painter->restore();
  AnnotationViewItem::paint(painter, option, widget);
}

void LinkAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  SetRectItemHoverCursor(this, event->pos());
}

void LinkAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (!IsEditable()) {
      pressed_ = true;
      update();
    }
    handleFlags_ = HitTestHandles(event->pos().x(), event->pos().y());
    pressScenePosition_ = event->scenePos();
    if (IsEditable() && handleFlags_ == 0) setCursor(Qt::SizeAllCursor);
  }
  AnnotationViewItem::mousePressEvent(event);
}

void LinkAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton) return;
  DragRectPredictionInPage(this, event, handleFlags_, Preview());
  event->accept();
}

void LinkAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    AnnotationViewItem::mouseReleaseEvent(event);
    return;
  }
  pressed_ = false;
  update();
  const qreal distance = QLineF(pressScenePosition_, event->scenePos()).length();
  if (IsEditable() && IsInEditState()) {
    if (distance > kLinkGestureDistance)
      EmitRectPredictionGesture(this, Preview(), handleFlags_,
                                handleFlags_ ? model_->GetBoundingRect() : QRectF());
    AnnotationViewItem::mouseReleaseEvent(event);
    return;
  }
  if (distance < kLinkGestureDistance) {
    EmitClicked(event);
    event->accept();
  }
}

void LinkAnnotationViewItem::ShowPropertiesDialog() {
  ConnectForUse();
  MainDocViewPageItem* page = GetPageItem();
  MainDocView* view = page ? page->GetMainDocView() : nullptr;
  LinkAnnotationOptionsDialog dialog(view ? int(view->GetPageCount()) : 0);
  dialog.SetColor(GetColor());
  dialog.SetBorderStyle(borderStyle_);
  dialog.SetDashPattern(GetBorderDashPattern());
  dialog.SetBorderWidth(GetBorderLineWidth());
  dialog.SetHighlightMode(highlightMode_);
  {
    // The dialog reads the action's target; the object goes once the tab is filled.
    const std::unique_ptr<PDFAction> preset(model_->GetAction());
    dialog.SetAction(preset.get());
  }
  connect(&dialog, &LinkAnnotationOptionsDialog::BorderColorChanged, this, &LinkAnnotationViewItem::SetColor);
  connect(&dialog, &LinkAnnotationOptionsDialog::BorderStyleChanged, this,
          &LinkAnnotationViewItem::SetBorderStyle);
  connect(&dialog, &LinkAnnotationOptionsDialog::BorderDashPatternChanged, this,
          &LinkAnnotationViewItem::SetBorderDashPattern);
  connect(&dialog, &LinkAnnotationOptionsDialog::BorderWidthChanged, this,
          &LinkAnnotationViewItem::SetBorderLineWidth);
  connect(&dialog, &LinkAnnotationOptionsDialog::HighlightModeChanged, this,
          &LinkAnnotationViewItem::SetHighlightMode);
  const bool accepted = dialog.exec() == QDialog::Accepted;

  AnnotationViewItem::SetColor(model_->GetColor());
  AnnotationViewItem::SetBorderLineWidth(model_->GetBorderLineWidth());
  DashPattern dash = model_->GetBorderDashPattern();
  dash.phase = 0;
  AnnotationViewItem::SetBorderDashPattern(dash);
  highlightMode_ = model_->GetHighlightMode();
  borderStyle_ = model_->GetBorderStyle();
  if (!accepted) {
    update();
    return;
  }
  // A receiver takes what it needs from the two actions while it handles the signal.
  const std::unique_ptr<PDFAction> newAction(dialog.CreateAction());
  const std::unique_ptr<PDFAction> oldAction(model_->GetAction());
  const InDialogLinkAnnotationProperties after(dialog.GetColor(), dialog.GetHighlightMode(),
                                               dialog.GetBorderWidth(), dialog.GetDashPattern(),
                                               dialog.GetBorderStyle(), newAction.get());
  const InDialogLinkAnnotationProperties before(model_->GetColor(), model_->GetHighlightMode(),
                                                model_->GetBorderLineWidth(), model_->GetBorderDashPattern(),
                                                model_->GetBorderStyle(), oldAction.get());
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
