/*
 * Draws strike-out marks and opens their properties dialog. Painting prefers the file's appearance
 * and otherwise leaves pen and lines to PaintTextMarkupLook.
 */
#include "Kax/Annotations/strikeoutannotation.h"

#include <QPainter>

#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Annotations/textmarkuplook.h"
#include "pdf/dal/strikeout.h"

namespace Velmora::Kax {

StrikeOutAnnotation::StrikeOutAnnotation(std::shared_ptr<Mosk::DAL::StrikeOut> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

StrikeOutAnnotationViewItem::StrikeOutAnnotationViewItem(StrikeOutAnnotation* annotation,
                                                         MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), strikeoutAnnotation_(annotation) {
  TakeQuadPoints(strikeoutAnnotation_);
  InstallTextMarkupHandlers();
  connect(strikeoutAnnotation_, &Annotation::AnnotationColorChanged, this,
          &StrikeOutAnnotationViewItem::SetColor);
}

void StrikeOutAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (ShowsModelLook() && PaintFileAppearance(painter)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // One unit wider on each side, so that a rectangle of zero height still leaves a strip 2 units
  // high for the line.
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  // The strike-out branch does not read the `false` passed for `fromRect`, as its lines end at the
  // quadrilateral's sides. Corners (0,0), (100,0), (0,12) and (100,12) give a line from (0,6) to
  // (100,6).
  Annotations::PaintTextMarkupLook(painter, AnnotationStrikeOut, GetMarkupQuads(), false, GetDrawingColor());
  painter->restore();
}

void StrikeOutAnnotationViewItem::ShowPropertiesDialog() {
  MarkupAnnotationOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::StrikeOutAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
