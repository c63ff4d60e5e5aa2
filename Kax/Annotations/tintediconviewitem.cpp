/*
 * Shows an annotation as a tinted icon. A derived constructor calls StartIcon(), which builds the
 * cached pixmap that paint() draws; a change of colour builds it again, while opacity is applied
 * only at paint time. The setters end by asking for a repaint.
 */
#include "Kax/Annotations/tintediconviewitem.h"

#include <QPainter>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

TintedIconViewItem::TintedIconViewItem(Annotation* annotation, MainDocViewPageItem* pageItem,
                                       QGraphicsItem* parent, bool smoothIcon)
    : AnnotationViewItem(annotation, pageItem, parent), smoothIcon_(smoothIcon) {}

void TintedIconViewItem::RebuildIconImage() {
  // Without a colour (no C, or an empty one) the icon is drawn in black, as readers draw it:
  // the pictures are white, to be tinted, and would not be seen on the page.
  const QColor colour = GetColor();
  iconImage_ = Annotations::CreateTintedIcon(IconImagePath(), colour.alpha() > 0 ? colour : QColor(Qt::black));
}

// Not for this class's own constructor, where IconImagePath() is still pure virtual. `prediction`
// must not be null.
void TintedIconViewItem::StartIcon(qreal opacity, AnnotationViewPrediciton* prediction) {
  opacity_ = opacity;
  RebuildIconImage();
  // On a page turned by 90 the item turns by -90, net 0.
  TurnAboutTopLeft(-GetPageRotation());
  SetPrediction(prediction);
  prediction->SetVisible(false);
}

void TintedIconViewItem::ResetIcon(qreal opacity, const QColor& color) {
  opacity_ = opacity;
  // The qualified call avoids the virtual SetColor(), which would build the icon a second time.
  AnnotationViewItem::SetColor(color);
  RebuildIconImage();
  update();
}

void TintedIconViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  painter->save();
  if (smoothIcon_) painter->setRenderHint(QPainter::Antialiasing, true);
  // toRect() below can round an edge outward; the extra unit leaves room for it.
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
  // The base goes first, so that the preview is synced to the new rectangle.
  AnnotationViewItem::SetBorderRect(pageRect);
  SyncPredictionRect();
  update();
}

void TintedIconViewItem::UpdateTotalRotation() { UpdateUprightRotation(); }

}  // namespace Velmora::Kax
