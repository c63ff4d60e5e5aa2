#include "Kax/Annotations/tintediconviewitem.h"

#include <QPainter>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

TintedIconViewItem::TintedIconViewItem(Annotation* annotation, MainDocViewPageItem* pageItem,
                                       QGraphicsItem* parent, bool smoothIcon)
    : AnnotationViewItem(annotation, pageItem, parent), smoothIcon_(smoothIcon) {}

void TintedIconViewItem::RebuildIconImage() {
  iconImage_ = Annotations::CreateTintedIcon(IconImagePath(), GetColor());
}

void TintedIconViewItem::StartIcon(qreal opacity, AnnotationViewPrediciton* prediction) {
  opacity_ = opacity;
  RebuildIconImage();
  TurnAboutTopLeft(-GetPageRotation());
  SetPrediction(prediction);
  prediction->SetVisible(false);
}

void TintedIconViewItem::ResetIcon(qreal opacity, const QColor& color) {
  opacity_ = opacity;
  AnnotationViewItem::SetColor(color);
  RebuildIconImage();
  update();
}

void TintedIconViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  painter->save();
  if (smoothIcon_) painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->setOpacity(opacity_);
  if (!iconImage_.isNull()) painter->drawPixmap(GetBorderRect().toRect(), iconImage_);
  painter->restore();
  AnnotationViewItem::paint(painter, option, widget);
}

void TintedIconViewItem::SetColor(QColor color) {
  AnnotationViewItem::SetColor(color);
  RebuildIconImage();
  update();
}

void TintedIconViewItem::SetOpacity(qreal opacity) {
  opacity_ = opacity;
  update();
}

void TintedIconViewItem::SetBorderRect(QRectF pageRect) {
  AnnotationViewItem::SetBorderRect(pageRect);
  SyncPredictionRect();
  update();
}

void TintedIconViewItem::UpdateTotalRotation() { UpdateUprightRotation(); }

}  // namespace Velmora::Kax
