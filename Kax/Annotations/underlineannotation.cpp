#include "Kax/Annotations/underlineannotation.h"

#include <QPainter>

#include "Kax/Annotations/underlineoptionsdialog.h"
#include "pdf/dal/underline.h"

namespace Velmora::Kax {

UnderlineAnnotation::UnderlineAnnotation(std::shared_ptr<Mosk::DAL::Underline> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

UnderlineAnnotationViewItem::UnderlineAnnotationViewItem(UnderlineAnnotation* annotation,
                                                         MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), underlineAnnotation_(annotation) {
  InstallTextMarkupHandlers();
  connect(underlineAnnotation_, &Annotation::AnnotationColorChanged, this,
          &UnderlineAnnotationViewItem::SetColor);
}

void UnderlineAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                        QWidget* widget) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(GetTextMarkupPen());
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(GetBorderRect());
  painter->restore();
  AnnotationViewItem::paint(painter, option, widget);
}

void UnderlineAnnotationViewItem::ShowPropertiesDialog() {
  UnderlineOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::UnderlineAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
