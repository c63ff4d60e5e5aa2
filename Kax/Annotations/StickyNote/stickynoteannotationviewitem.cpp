#include "Kax/Annotations/StickyNote/stickynoteannotationviewitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <algorithm>

#include "Kax/Annotations/StickyNote/stickynoteannotationpropertydialog.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// A release at least this far from its press (scene units) is a move.
constexpr qreal kStickyNoteMoveDistance = 1.0;
// The side of the icon of a note without appearance, or whose rectangle has no area, in page
// units: readers show such a note at a fixed size from its rectangle's top-left corner,
// whatever the rectangle.
constexpr qreal kStickyNoteIconSide = 20.0;

// `pageRect`, or for a note drawn by its icon (`iconOnly`) or without area the icon's square
// hanging from its top-left corner.
QRectF StickyNoteShownRect(const QRectF& pageRect, bool iconOnly) {
  if (!iconOnly && pageRect.width() > 0 && pageRect.height() > 0) return pageRect;
  return QRectF(pageRect.topLeft(), QSizeF(kStickyNoteIconSide, kStickyNoteIconSide));
}

}  // namespace

StickyNoteAnnotationViewItem::StickyNoteAnnotationViewItem(StickyNoteAnnotation* annotation,
                                                           MainDocViewPageItem* pageItem,
                                                           QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), stickyNoteAnnotation_(annotation) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogStickyNoteAnnotationProperties>("InDialogStickyNoteAnnotationProperties");
    return true;
  }();
  (void)registered;
  // A note without appearance shows its icon at a fixed size; so does one whose rectangle has
  // no area.
  if (GetBorderRect().isEmpty() || !HasFileAppearance()) {
    const QRectF icon = MapRectFromPdf(QRectF(0, 0, kStickyNoteIconSide, kStickyNoteIconSide));
    SetBorderRectSize(icon.width(), icon.height());
  }
  // The icon stays upright on the screen however the page is turned.
  TurnAboutTopLeft(-GetPageRotation());
  auto* prediction = new StickyNoteAnnotationPrediction(stickyNoteAnnotation_, this);
  SetPrediction(prediction);
  prediction->SetVisible(false);
  iconType_ = stickyNoteAnnotation_->GetIconType();
  AnnotationViewItem::SetColor(stickyNoteAnnotation_->GetColor());
  RebuildIconImage();
  connect(stickyNoteAnnotation_, &Annotation::AnnotationColorChanged, this,
          &StickyNoteAnnotationViewItem::SetColor);
  connect(stickyNoteAnnotation_, &StickyNoteAnnotation::IconTypeChanged, this,
          &StickyNoteAnnotationViewItem::SetIcon);
}

void StickyNoteAnnotationViewItem::RebuildIconImage() {
  iconImage_ = Annotations::CreateTintedIcon(Annotations::StickyNoteIconImagePath(iconType_), GetColor());
}

void StickyNoteAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                         QWidget* widget) {
  // The file's own picture of the note while the item shows what the file holds; else the
  // picture the library writes for a note it makes or changes (a sheet in the note's colour
  // with three lines), so that the screen shows what the saved file will.
  if (!ShowsModelLook() || !PaintFileAppearance(painter)) PaintWrittenLook(painter);
  AnnotationViewItem::paint(painter, option, widget);
}

void StickyNoteAnnotationViewItem::PaintWrittenLook(QPainter* painter) const {
  MainDocViewPageItem* page = GetPageItem();
  const qreal unit = page ? page->GetScaleX() : 1;
  const QRectF sheet = GetBorderRect().adjusted(unit, unit, -unit, -unit);
  if (!(sheet.width() > 0) || !(sheet.height() > 0)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect());
  painter->setOpacity(GetOpacity());
  const QColor colour = GetColor();
  const bool coloured = colour.isValid() && colour != QColor(Qt::transparent);
  painter->setPen(QPen(QColor::fromRgbF(0.25f, 0.25f, 0.25f), unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter->setBrush(coloured ? colour : QColor::fromRgbF(1.0f, 0.93f, 0.4f));
  painter->drawRect(sheet);
  for (int i = 1; i <= 3; ++i) {
    const qreal y = sheet.top() + sheet.height() * i / 4.0;
    painter->drawLine(QPointF(sheet.left() + sheet.width() * 0.2, y), QPointF(sheet.right() - sheet.width() * 0.2, y));
  }
  painter->restore();
}

void StickyNoteAnnotationViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  if (!stickyNoteAnnotation_->GetTooltipText().isEmpty()) ShowTooltip(true);
}

void StickyNoteAnnotationViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { HideTooltipOnLeave(); }

void StickyNoteAnnotationViewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  ReportDoubleClick(event);
}

void StickyNoteAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressScenePosition_ = event->scenePos();
  MarkupAnnotationViewItem::mousePressEvent(event);
}

void StickyNoteAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  MainDocViewPageItem* page = GetPageItem();
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton || !prediction || !page) return;
  ShowTooltip(false);
  prediction->SetVisible(true);
  const QPointF d = event->pos() - event->lastPos();
  const QRectF r = prediction->mapRectToItem(page, prediction->boundingRect());
  const QRectF bounds = page->boundingRect();
  // Each edge that leads the move stops at the page's edge.
  const auto stop = [](qreal value, qreal low, qreal high) {
    return std::clamp(value, low, std::max(low, high));
  };
  if (d.y() < 0)
    prediction->setTransform(
        QTransform::fromTranslate(0, stop(r.y() + d.y(), bounds.top(), bounds.bottom()) - r.y()), true);
  else
    prediction->setTransform(
        QTransform::fromTranslate(0, stop(r.bottom() + d.y(), bounds.top(), bounds.bottom()) - r.bottom()),
        true);
  if (d.x() < 0)
    prediction->setTransform(
        QTransform::fromTranslate(stop(r.x() + d.x(), bounds.left(), bounds.right()) - r.x(), 0), true);
  else
    prediction->setTransform(
        QTransform::fromTranslate(stop(r.right() + d.x(), bounds.left(), bounds.right()) - r.right(), 0),
        true);
  prediction->update();
  event->accept();
}

void StickyNoteAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  if (prediction) prediction->SetVisible(false);
  if (prediction && IsEditable() && IsInEditState() && event->button() == Qt::LeftButton &&
      QLineF(pressScenePosition_, event->scenePos()).length() >= kStickyNoteMoveDistance)
    EmitPredictionMove();
  MarkupAnnotationViewItem::mouseReleaseEvent(event);
}

void StickyNoteAnnotationViewItem::SetIcon(Annotations::STICKY_NOTE_ICON_TYPE type) {
  iconType_ = type;
  RebuildIconImage();
  update();
}

void StickyNoteAnnotationViewItem::SetColor(QColor color) {
  AnnotationViewItem::SetColor(color);
  RebuildIconImage();
  update();
}

void StickyNoteAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  AnnotationViewItem::SetBorderRect(StickyNoteShownRect(pageRect, !HasFileAppearance()));
  SyncPredictionRect();
}

void StickyNoteAnnotationViewItem::UpdateTotalRotation() { UpdateUprightRotation(); }

void StickyNoteAnnotationViewItem::ShowPropertiesDialog() {
  StickyNoteAnnotation* model = stickyNoteAnnotation_;
  StickyNoteAnnotationPropertyDialog dialog;
  PresetFromModel(dialog, "Velmora::Kax::StickyNoteAnnotationViewItem::ShowPropertiesDialog");
  for (int type = 0; type < Annotations::kStickyNoteIconCount; ++type)
    dialog.AddIcon(Annotations::STICKY_NOTE_ICON_TYPE(type));
  dialog.SetIcon(iconType_);
  connect(&dialog, &MarkupOptionsForm::ColorChanged, this, &StickyNoteAnnotationViewItem::SetColor);
  connect(&dialog, &StickyNoteAnnotationPropertyDialog::IconChanged, this,
          &StickyNoteAnnotationViewItem::SetIcon);
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, &StickyNoteAnnotationViewItem::SetOpacity);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  MarkupAnnotationViewItem::SetOpacity(model->GetOpacity());
  AnnotationViewItem::SetColor(model->GetColor());
  iconType_ = model->GetIconType();
  RebuildIconImage();
  update();
  if (!accepted) return;
  const InDialogStickyNoteAnnotationProperties after{
      dialog.GetColor(), dialog.GetOpacity(), dialog.GetIconType(), dialog.GetTitle(), dialog.GetSubject()};
  const InDialogStickyNoteAnnotationProperties before{GetColor(), GetOpacity(), iconType_, model->GetTitle(),
                                                      model->GetSubject()};
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
