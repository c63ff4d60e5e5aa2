/*
 * Binds a highlight's model to its scene item, which takes its quadrilaterals and later colour
 * changes from the model. Painting can use the file's own appearance and otherwise falls back to a
 * drawn look. The properties dialog yields the values before and after the edit, and the item
 * sends both out in a signal.
 */
#include "Kax/Annotations/highlightannotation.h"

#include <QPainter>

#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Annotations/textmarkuplook.h"
#include "pdf/dal/highlight.h"

namespace Velmora::Kax {

HighlightAnnotation::HighlightAnnotation(std::shared_ptr<Mosk::DAL::Highlight> annotation, IPage* page)
    : TextMarkupAnnotation(std::move(annotation), page) {}

HighlightAnnotationViewItem::HighlightAnnotationViewItem(HighlightAnnotation* annotation,
                                                         MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), highlightAnnotation_(annotation) {
  TakeQuadPoints(highlightAnnotation_);
  InstallTextMarkupHandlers();
  connect(highlightAnnotation_, &Annotation::AnnotationColorChanged, this,
          &HighlightAnnotationViewItem::SetColor);
}

void HighlightAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The file's appearance is tried only while ShowsModelLook() is true; otherwise, or when
  // PaintFileAppearance returns false, the look is drawn here.
  if (!ShowsModelLook() || !PaintFileAppearance(painter)) {
    // Without an appearance the colour multiplies what lies under it, at the opacity, as a
    // marker pen does: the words under it stay readable.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The clip reaches one unit past the bounding rectangle, so antialiased edges are not cut off.
    painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
    Annotations::PaintTextMarkupLook(painter, AnnotationHighlight, GetMarkupQuads(), false, GetDrawingColor());
    painter->restore();
  }
}

void HighlightAnnotationViewItem::ShowPropertiesDialog() {
  MarkupAnnotationOptionsDialog dialog;
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  if (RunTextMarkupExchange(dialog, &before, &after,
                            "Velmora::Kax::HighlightAnnotationViewItem::ShowPropertiesDialog"))
    emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
