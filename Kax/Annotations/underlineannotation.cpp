/*
 * Draws and edits an underline annotation. The scene item takes its quadrilaterals from the model
 * on construction, follows the model's colour signal, and reports a completed properties dialog
 * through a signal carrying the values before and after.
 */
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
  TakeQuadPoints(underlineAnnotation_);
  InstallTextMarkupHandlers();
  connect(underlineAnnotation_, &Annotation::AnnotationColorChanged, this,
          &UnderlineAnnotationViewItem::SetColor);
}

void UnderlineAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                        QWidget* widget) {
  // The file's appearance is tried only while the item shows the model's look; otherwise, or when
  // that painting returns false, the line is drawn here.
  if (!ShowsModelLook() || !PaintFileAppearance(painter)) {
    MainDocViewPageItem* page = GetPageItem();
    // The pen follows the page's horizontal scale: at a scale of 2 the line is 2 wide, without a
    // page 1.
    const qreal unit = page ? page->GetScaleX() : 1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(boundingRect());
    painter->setPen(QPen(GetDrawingColor(), unit, Qt::SolidLine, Qt::FlatCap));
    // Points 2 and 3 span the lower edge, so each quadrilateral needs at least four points.
    for (const QPolygonF& quad : GetMarkupQuads()) painter->drawLine(quad[2], quad[3]);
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
