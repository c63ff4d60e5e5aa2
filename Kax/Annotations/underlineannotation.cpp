#include "Kax/Annotations/underlineannotation.h"

#include <QPainter>

#include "Kax/Annotations/underlineoptionsdialog.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "pdf/dal/underline.h"

namespace Velmora::Kax {

UnderlineAnnotation::UnderlineAnnotation(std::shared_ptr<Mosk::DAL::Underline> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

UnderlineAnnotationViewItem::UnderlineAnnotationViewItem(UnderlineAnnotation* annotation,
                                                         MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), underlineAnnotation_(annotation) {
  quads_ = underlineAnnotation_->GetQuadPoints();
  InstallTextMarkupHandlers();
  connect(underlineAnnotation_, &Annotation::AnnotationColorChanged, this,
          &UnderlineAnnotationViewItem::SetColor);
}

void UnderlineAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                        QWidget* widget) {
  if (!ShowsModelLook() || !PaintFileAppearance(painter, GetOpacity())) {
    MainDocViewPageItem* page = GetPageItem();
    const qreal unit = page ? page->GetScaleX() : 1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(boundingRect());
    painter->setPen(QPen(GetDrawingColor(), unit, Qt::SolidLine, Qt::FlatCap));
    if (quads_.size() < 4) {
      const QRectF border = GetBorderRect();
      painter->drawLine(border.bottomLeft(), border.bottomRight());
    }
    // The lower edge runs from a quadrilateral's third point to its fourth.
    for (qsizetype i = 0; i + 3 < quads_.size(); i += 4)
      painter->drawLine(MapPointFromPdf(quads_[i + 2]), MapPointFromPdf(quads_[i + 3]));
    painter->restore();
  }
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
