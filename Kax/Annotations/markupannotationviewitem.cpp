/*
 * Keeps two looks of a markup annotation side by side: the opacity and colour the item shows, and
 * the model's own. The model's change signals update its copies, and an opacity change is passed
 * on to the shown value as well. A running options dialog changes the shown look alone, and
 * RestoreFromModel() brings it back when the dialog ends, so an accepted edit reaches the item
 * through the model and not through the preview. The quadrilaterals taken from the annotation give
 * both the area to draw and the bounding rectangle.
 */
#include "Kax/Annotations/markupannotationviewitem.h"

#include <QGraphicsSceneHoverEvent>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Annotations/textmarkuplook.h"

namespace Velmora::Kax {

MarkupAnnotationViewItem::MarkupAnnotationViewItem(MarkupAnnotation* annotation,
                                                   MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : AnnotationViewItem(annotation, pageItem, parent), markupAnnotation_(annotation) {
  // The static makes the registration run once, however many items are built. Queued connections
  // need the type registered to carry the struct.
  static const bool registered = [] {
    qRegisterMetaType<InDialogTextMarkupAnnotationProperties>("InDialogTextMarkupAnnotationProperties");
    return true;
  }();
  (void)registered;
  opacity_ = markupAnnotation_->GetOpacity();
  modelOpacity_ = opacity_;
  modelColor_ = GetColor();
  // Connected before SetOpacity() below, so modelOpacity_ is already new when the shown opacity
  // follows. ShowsModelLook() can be false between the two slots.
  connect(markupAnnotation_, &MarkupAnnotation::OpacityChanged, this, [this](qreal opacity) {
    modelOpacity_ = opacity;
    ForgetFileAppearance();
  });
  connect(markupAnnotation_, &Annotation::AnnotationColorChanged, this,
          [this](QColor color) { modelColor_ = color; });
  connect(markupAnnotation_, &MarkupAnnotation::OpacityChanged, this, &MarkupAnnotationViewItem::SetOpacity);
}

// One point that is not finite discards all the quadrilaterals, not just its own. Points left over
// after the last full four are ignored: ten points give two polygons.
QVector<QPolygonF> MarkupAnnotationViewItem::GetMarkupQuads(bool* fromRect) const {
  const bool finite = std::all_of(quadPoints_.begin(), quadPoints_.end(), [](const QPointF& point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
  });
  QVector<QPolygonF> quads;
  if (finite) {
    for (qsizetype i = 0; i + 3 < quadPoints_.size(); i += 4)
      quads.append(QPolygonF({MapPointFromPdf(quadPoints_[i]), MapPointFromPdf(quadPoints_[i + 1]),
                              MapPointFromPdf(quadPoints_[i + 2]), MapPointFromPdf(quadPoints_[i + 3])}));
  }
  if (fromRect) *fromRect = quads.isEmpty();
  if (quads.isEmpty()) {
    const QRectF border = GetBorderRect();
    // The lower edge runs left to right like the upper one, so the four points trace a Z. Filling
    // the polygon as it stands would give two crossed triangles; a drawer has to pick its corners
    // by index.
    quads.append(QPolygonF({border.topLeft(), border.topRight(), border.bottomLeft(), border.bottomRight()}));
  }
  return quads;
}

// The scene repaints an item within this rectangle, so anything drawn outside it could be cut off
// or left behind when the item changes.
QRectF MarkupAnnotationViewItem::boundingRect() const {
  QRectF bounds = AnnotationViewItem::boundingRect();
  if (quadPoints_.isEmpty()) return bounds;
  bool fromRect = false;
  const QVector<QPolygonF> quads = GetMarkupQuads(&fromRect);
  if (fromRect) return bounds;
  // A squiggle and a line's pen reach a little past the quadrilateral.
  const qreal reach = GetHandleSize() / 2;
  for (const QPolygonF& quad : quads) bounds |= quad.boundingRect().adjusted(-reach, -reach, reach, reach);
  return bounds;
}

// The opacity replaces the colour's own alpha and is not multiplied with it.
QColor MarkupAnnotationViewItem::GetDrawingColor() const {
  QColor color = GetColor();
  // Qt::transparent is black with alpha 0, so setting its alpha to an opacity of 1 would paint
  // solid black where nothing should show.
  if (color == QColor(Qt::transparent)) return color;
  color.setAlphaF(float(std::clamp(opacity_, 0.0, 1.0)));
  return color;
}

QPen MarkupAnnotationViewItem::GetTextMarkupPen() const { return Annotations::TextMarkupPen(GetDrawingColor()); }

void MarkupAnnotationViewItem::OpenPopNote() { emit ShowPopUp(this); }

void MarkupAnnotationViewItem::SetOpacity(qreal opacity) {
  opacity_ = opacity;
  update();
}

void MarkupAnnotationViewItem::Replay() { emit AddReplayRequested(this); }

// Does nothing until InstallTextMarkupHandlers() has been called. The text is asked of the model
// at each entry, so an edited note shows without any notice to the item.
void MarkupAnnotationViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  if (!textMarkupHandlers_) return;
  // Ctrl counts as held when either the event or the application's keyboard state says so.
  const Qt::KeyboardModifiers modifiers = event->modifiers() | QGuiApplication::keyboardModifiers();
  if (modifiers & Qt::ControlModifier) return;
  if (!GetAnnotation()->GetTooltipText().isEmpty()) ShowTooltip(true);
}

void MarkupAnnotationViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  if (textMarkupHandlers_) HideTooltipOnLeave();
}

void MarkupAnnotationViewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  if (textMarkupHandlers_) ReportDoubleClick(event);
}

void MarkupAnnotationViewItem::PresetFromModel(MarkupOptionsForm& dialog, const char* function) {
  dialog.SetColor(markupAnnotation_->GetColor());
  dialog.SetOpacity(markupAnnotation_->GetOpacity());
  dialog.SetTitle(markupAnnotation_->GetTitle());
  dialog.SetSubject(markupAnnotation_->GetSubject());
  // An unreadable date shows as no date.
  QDateTime modified;
  (void)ReadModificationDate(&modified, function);
  dialog.SetModificationDate(modified);
}

// The connections to the dialog are not undone here, so each exchange needs a fresh dialog; a
// reused one would preview every change twice.
bool MarkupAnnotationViewItem::RunTextMarkupExchange(MarkupOptionsForm& dialog,
                                                     InDialogTextMarkupAnnotationProperties* before,
                                                     InDialogTextMarkupAnnotationProperties* after,
                                                     const char* function) {
  MarkupAnnotation* model = markupAnnotation_;
  PresetFromModel(dialog, function);
  // The item is reached through its own slots, which each subtype may replace.
  connect(&dialog, &MarkupOptionsForm::ColorChanged, this, [this](QColor color) { SetColor(color); });
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, [this](qreal opacity) { SetOpacity(opacity); });
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Runs for OK and Cancel alike, which leaves the caller to turn an accepted result into a change
  // of the model. `before` is read after the dialog has closed, so it holds the model's values of
  // that moment.
  RestoreFromModel();
  if (!accepted) return false;
  *after = {dialog.GetColor(), dialog.GetOpacity(), dialog.GetTitle(), dialog.GetSubject()};
  *before = {model->GetColor(), model->GetOpacity(), model->GetTitle(), model->GetSubject()};
  return true;
}

// Goes through the virtual SetOpacity() and SetColor() rather than the fields, so a subtype's
// replacement also undoes what it did for the preview.
void MarkupAnnotationViewItem::RestoreFromModel() {
  SetOpacity(markupAnnotation_->GetOpacity());
  SetColor(markupAnnotation_->GetColor());
  update();
}

}  // namespace Velmora::Kax
