#include "Kax/Annotations/squigglyannotation.h"

#include <QPainter>

#include "Kax/Annotations/underlineoptionsdialog.h"
#include "pdf/dal/squiggly.h"

namespace Velmora::Kax {

SquigglyAnnotation::SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

SquigglyAnnotationViewItem::SquigglyAnnotationViewItem(SquigglyAnnotation* annotation,
                                                       MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), squigglyAnnotation_(annotation) {
  const QRectF border = GetBorderRect();
  const QPointF from(border.x(), border.y() + border.height());
  wave_ = Annotations::GetSquigglyLinePath(from, from + QPointF(border.width(), 0), 2, 1);
  InstallTextMarkupHandlers();
  connect(squigglyAnnotation_, &Annotation::AnnotationColorChanged, this,
          &SquigglyAnnotationViewItem::SetColor);
}

void SquigglyAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipRect(boundingRect());
  painter->setPen(GetTextMarkupPen());
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(wave_);
  painter->restore();
}

void SquigglyAnnotationViewItem::ShowPropertiesDialog() {
  UnderlineOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::SquigglyAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
