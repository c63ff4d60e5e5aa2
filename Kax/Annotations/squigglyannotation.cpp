/*
 * Draws squiggly underlines and opens their properties dialog. The item takes its quadrilaterals
 * from the model on construction, and painting falls back to a generated wave when the file's
 * appearance is not drawn.
 */
#include "Kax/Annotations/squigglyannotation.h"

#include <QLineF>
#include <QPainter>

#include "Kax/Annotations/textmarkuplook.h"
#include "Kax/Annotations/underlineoptionsdialog.h"
#include "pdf/dal/squiggly.h"

namespace Velmora::Kax {

SquigglyAnnotation::SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

SquigglyAnnotationViewItem::SquigglyAnnotationViewItem(SquigglyAnnotation* annotation,
                                                       MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), squigglyAnnotation_(annotation) {
  TakeQuadPoints(squigglyAnnotation_);
  InstallTextMarkupHandlers();
  connect(squigglyAnnotation_, &Annotation::AnnotationColorChanged, this,
          &SquigglyAnnotationViewItem::SetColor);
}

// GetMarkupQuads reports through `fromRect` whether the annotation's rectangle stands in for
// missing quadrilaterals, and that decides whether SquigglyWaves cuts the wave.
QPainterPath SquigglyAnnotationViewItem::GetWavePath() const {
  bool fromRect = false;
  const QVector<QPolygonF> quads = GetMarkupQuads(&fromRect);
  // Along the rectangle the wave runs on to the item's clip.
  return Annotations::SquigglyWaves(quads, fromRect);
}

void SquigglyAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (ShowsModelLook() && PaintFileAppearance(painter)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Needed for the uncut wave, which would otherwise run on far past the rectangle's right end.
  painter->setClipRect(boundingRect());
  painter->setPen(GetTextMarkupPen());
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(GetWavePath());
  painter->restore();
}

// The signal goes out only when the exchange returns true, and carries the values from before and
// after; nothing is written to the model in this method itself.
void SquigglyAnnotationViewItem::ShowPropertiesDialog() {
  UnderlineOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::SquigglyAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
