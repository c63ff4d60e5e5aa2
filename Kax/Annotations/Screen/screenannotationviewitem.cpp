/*
 * Keeps the border's pen, whole-pixel thickness, dash pattern and catch shape as local copies of
 * the model's values, refreshed by slots that both the model's signals and the options dialog
 * drive. A press records its position and the handle it hit, moves drag the preview with those
 * flags, and the release turns the distance covered into a gesture or a click. Clicks outside
 * editing and Follow run the action fetched at construction. The dialog changes just these copies
 * while it is open, and they are read back from the model before an accepted change is announced.
 */
#include "Kax/Annotations/Screen/screenannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/Screen/screenoptionsdialog.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"

namespace Velmora::Kax {

namespace {

// A release closer than this to its press (item units) is a click; farther, a gesture.
constexpr qreal kScreenGestureDistance = 1.0;
// The handles are drawn as points this many pixels wide.
constexpr int kScreenHandleWidth = 7;
// The rendition action type.
constexpr int kScreenRenditionAction = 16;

}  // namespace

ScreenAnnotationPrediction::ScreenAnnotationPrediction(ScreenAnnotation* model, QGraphicsItem* parent)
    : RectShapePrediction(DashPattern::Solid(), false, parent), model_(model) {}

ScreenAnnotationViewItem::ScreenAnnotationViewItem(ScreenAnnotation* model, MainDocViewPageItem* pageItem,
                                                   QGraphicsItem* parent)
    : AnnotationViewItem(model, pageItem, parent), model_(model) {
  // The static's initialiser runs once per process, so later items skip the registration. Qt needs
  // the type registered before it can carry it through queued connections.
  static const bool registered = [] {
    qRegisterMetaType<InDialogScreenAnnotationProperties>("InDialogScreenAnnotationProperties");
    return true;
  }();
  (void)registered;
  setAcceptHoverEvents(true);
  const qreal width = model_->GetBorderLineWidth();
  penThickness_ = WholePixelPenWidth(width);
  dashPattern_ = model_->GetLineDashPattern();
  AnnotationViewItem::SetColor(model_->GetLineColor());
  borderStyle_ = model_->GetBorderStyle();
  // UpdatePen reads the colour, dash pattern and border style, and UpdateShape reads
  // penThickness_, so all of them are set before these two calls.
  UpdatePen(penThickness_);
  UpdateShape();
  preview_ = new ScreenAnnotationPrediction(model_, this);
  SetPrediction(preview_);
  SyncPredictionRect();
  preview_->SetVisible(false);
  action_ = model_->GetAction();
  // qobject_cast gives null for a missing action as well as for another kind, so neither gets the
  // connection.
  if (auto* rendition = qobject_cast<PDFRenditionAction*>(action_.data());
      rendition && rendition->GetType() == kScreenRenditionAction)
    connect(rendition, &PDFRenditionAction::PlayMediaInBoundingRect, this,
            &ScreenAnnotationViewItem::PlayMedia);
  connect(model_, &Annotation::AnnotationColorChanged, this, &ScreenAnnotationViewItem::SetColor);
  connect(model_, &ScreenAnnotation::BorderLineWidthChanged, this,
          &ScreenAnnotationViewItem::SetPenThickness);
  connect(model_, &ScreenAnnotation::LineDashPatternChanged, this,
          &ScreenAnnotationViewItem::SetLineDashPattern);
  // The catch shape depends on whether the item is editable, so it is rebuilt when the edit state
  // changes.
  connect(this, &AnnotationViewItem::EditStateChanged, this, &ScreenAnnotationViewItem::UpdateShape);
}

// Rebuilds the pen from scratch, so the colour, dash pattern and style must be stored first.
// Callers that change just the dash pass pen_.widthF() to keep the current width. The cosmetic pen
// keeps its width at every zoom.
void ScreenAnnotationViewItem::UpdatePen(qreal width) {
  pen_ = QPen(GetColor());
  pen_.setCosmetic(true);
  // Finiteness is tested first because std::clamp would let NaN through: NaN or infinity becomes
  // 0, -2 becomes 0 and 25000 becomes 10000.
  pen_.setWidthF(std::isfinite(width) ? std::clamp(width, 0.0, 1e4) : 0.0);
  pen_.setCapStyle(Qt::SquareCap);
  if (borderStyle_ != BorderStyleSolid)
    ApplyDashPattern(pen_, dashPattern_);
  else
    pen_.setStyle(Qt::SolidLine);
}

// Builds the area that catches the mouse. With a thickness of 2 and a handle size of, say, 8, c is
// 10: a 100 by 50 border gets an outer rectangle of 110 by 60 and, when editable, an inner one of
// 90 by 40. Under the odd-even rule the inner one, covered twice, becomes a hole, leaving a band
// 10 wide centred on the border.
void ScreenAnnotationViewItem::UpdateShape() {
  const qreal c = penThickness_ + GetHandleSize();
  const QRectF r = GetBorderRect();
  QPainterPath path;
  path.addRect(r.adjusted(-c / 2, -c / 2, c / 2, c / 2));
  if (IsEditable()) {
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(r.adjusted(c / 2, c / 2, -c / 2, -c / 2));
  } else {
    path.setFillRule(Qt::WindingFill);
  }
  // Qt must be told before the geometry changes, so this stays ahead of the assignment.
  prepareGeometryChange();
  shape_ = path;
}

// The colour is held twice, in the pen and in the base. Both are set, since UpdatePen later takes
// it from the base through GetColor.
void ScreenAnnotationViewItem::SetColor(QColor color) {
  pen_.setColor(color);
  AnnotationViewItem::SetColor(color);
  update();
}

void ScreenAnnotationViewItem::SetPenThickness(qreal thickness) {
  penThickness_ = WholePixelPenWidth(thickness);
  pen_.setWidthF(std::isfinite(thickness) ? std::clamp(thickness, 0.0, 1e4) : 0.0);
  update();
}

// The signal brings the pattern alone, so the style is read again from the model; without it a
// border turned dashed would keep a solid pen.
void ScreenAnnotationViewItem::SetLineDashPattern(DashPattern pattern) {
  dashPattern_ = pattern;
  borderStyle_ = model_->GetBorderStyle();
  UpdatePen(pen_.widthF());
  update();
}

// Stores the style without touching the pen. The dialog emits the style before the dash pattern,
// and SetBorderDashPattern then rebuilds the pen with both.
void ScreenAnnotationViewItem::SetBorderStyle(BORDER_LINE_STYLE style) { borderStyle_ = style; }

void ScreenAnnotationViewItem::SetBorderLineWidth(qreal width) {
  AnnotationViewItem::SetBorderLineWidth(width);
  SetPenThickness(width);
}

void ScreenAnnotationViewItem::SetBorderDashPattern(DashPattern pattern) {
  AnnotationViewItem::SetBorderDashPattern(pattern);
  dashPattern_ = pattern;
  UpdatePen(pen_.widthF());
  update();
}

// The base comes first because UpdateShape takes its rectangle from GetBorderRect.
void ScreenAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  AnnotationViewItem::SetBorderRect(pageRect);
  SyncPredictionRect();
  UpdateShape();
}

void ScreenAnnotationViewItem::PlayMedia(QString name) { lastMediaName_ = name; }

void ScreenAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget* widget) {
  painter->save();
  painter->setPen(pen_);
  painter->setBrush(Qt::NoBrush);
  const QRectF r = GetBorderRect();
  painter->drawRect(r);
  if (IsEditable() && IsInEditState()) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A square cap turns each drawn point into a filled square. A border from (0, 0) to (100, 50)
    // gets them at its corners and at (0, 25), (100, 25), (50, 0) and (50, 50).
    QPen handles(QColor(Qt::blue), kScreenHandleWidth, Qt::SolidLine, Qt::SquareCap);
    painter->setPen(handles);
    const qreal x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    const qreal xm = r.center().x(), ym = r.center().y();
    for (const QPointF& p : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x0, y1), QPointF(x1, y1),
                             QPointF(x0, ym), QPointF(x1, ym), QPointF(xm, y0), QPointF(xm, y1)})
      painter->drawPoint(p);
  }
  painter->restore();
  AnnotationViewItem::paint(painter, option, widget);
}

void ScreenAnnotationViewItem::MouseClickEvent(QGraphicsSceneMouseEvent* event) {
  if (IsEditable()) {
    // The qualified call matters: this class overrides EmitClicked to call MouseClickEvent, so a
    // virtual call would recurse without end.
    AnnotationViewItem::EmitClicked(event);
    return;
  }
  ExecuteInView(action_);
}

void ScreenAnnotationViewItem::Follow() { ExecuteInView(action_); }

void ScreenAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  SetRectItemHoverCursor(this, event->pos());
}

void ScreenAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // The flags last from this press to its release. 0 means no handle was hit, so the drag moves
  // the whole item; other values resize it.
  handleFlags_ = 0;
  pressPosition_ = event->pos();
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    handleFlags_ = HitTestRectHandles(GetBorderRect(), GetHandleSize(), event->pos().x(), event->pos().y());
    if (handleFlags_ == 0) setCursor(Qt::SizeAllCursor);
  }
  AnnotationViewItem::mousePressEvent(event);
}

void ScreenAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // buttons() must be exactly the left one, so a drag pauses while a second button is held.
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton) return;
  DragRectPredictionInPage(this, event, handleFlags_, preview_);
  event->accept();
}

void ScreenAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  update();
  // A shift of 3 by 4 units gives 5, a gesture; 0.3 by 0.4 gives 0.5, a click. In the edit state a
  // short release ends here without any signal, and an editable item outside that state passes the
  // release to the base.
  const qreal distance = QLineF(pressPosition_, event->pos()).length();
  if (IsEditable() && IsInEditState()) {
    if (distance > kScreenGestureDistance)
      EmitRectPredictionGesture(this, preview_, handleFlags_,
                                handleFlags_ ? model_->GetBoundingRect() : QRectF());
    return;
  }
  if (!IsEditable() && distance <= kScreenGestureDistance) {
    MouseClickEvent(event);
    event->accept();
    return;
  }
  AnnotationViewItem::mouseReleaseEvent(event);
}

void ScreenAnnotationViewItem::ShowPropertiesDialog() {
  ScreenOptionsDialog dialog;
  dialog.SetColor(GetColor());
  dialog.SetBorderWidth(model_->GetBorderLineWidth());
  dialog.SetDashStyle(model_->GetBorderStyle(), model_->GetLineDashPattern());
  connect(&dialog, &ScreenOptionsDialog::BorderColorChanged, this, &ScreenAnnotationViewItem::SetColor);
  connect(&dialog, &ScreenOptionsDialog::BorderStyleChanged, this, &ScreenAnnotationViewItem::SetBorderStyle);
  connect(&dialog, &ScreenOptionsDialog::BorderDashPatternChanged, this,
          &ScreenAnnotationViewItem::SetBorderDashPattern);
  connect(&dialog, &ScreenOptionsDialog::BorderWidthChanged, this,
          &ScreenAnnotationViewItem::SetBorderLineWidth);
  const bool accepted = dialog.exec() == QDialog::Accepted;

  // Back to what the model holds; the controller applies an accepted change.
  const QColor color = model_->GetLineColor();
  const qreal width = model_->GetBorderLineWidth();
  const DashPattern dash = model_->GetLineDashPattern();
  // The base versions are called by name to restore the stored values without going through this
  // class's overrides. The pen is then rebuilt once, after style, dash and thickness are all back.
  AnnotationViewItem::SetColor(color);
  AnnotationViewItem::SetBorderLineWidth(width);
  AnnotationViewItem::SetBorderDashPattern(dash);
  dashPattern_ = dash;
  borderStyle_ = model_->GetBorderStyle();
  penThickness_ = WholePixelPenWidth(width);
  UpdatePen(penThickness_);
  if (!accepted) {
    update();
    return;
  }
  const InDialogScreenAnnotationProperties after(dialog.GetColor(), dialog.GetBorderWidth(),
                                                 dialog.GetDashPattern());
  // The constructor sets the phase to 0 on both sides, so a model pattern with phase 2 still
  // compares equal to the dialog's untouched one.
  const InDialogScreenAnnotationProperties before(color, width, dash);
  update();
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
