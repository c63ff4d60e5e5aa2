/*
 * Connects a caret in the document with its picture on the page. The model passes its reads and
 * writes through CallLibrary and falls back to a default when a read fails. The item reads the
 * inner rectangle once, at construction, and builds its outline from it; later colour and
 * paragraph changes reach it through the model's signals. Values accepted in the options dialog
 * leave the item in a signal that carries the old and the new set.
 */
#include "Kax/Annotations/Caret/caretannotation.h"

#include <QPainter>
#include <array>

#include "Kax/Annotations/Caret/caretannotationdialog.h"
#include "pdf/dal/caret.h"

namespace Velmora::Kax {

// The base class is initialised before the member, so `annotation` still holds the caret when it
// is passed on and is moved from only afterwards.
CaretAnnotation::CaretAnnotation(std::shared_ptr<Mosk::DAL::Caret> annotation, IPage* page)
    : TextMarkupAnnotation(annotation, page), caret_(std::move(annotation)) {}

QRectF CaretAnnotation::GetInnerRect() {
  // The library's order: the insets from the top, the bottom, the left and the right.
  std::array<double, 4> indent{};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::CaretAnnotation::GetInnerRect",
                   [&] { indent = caret_->GetInnerIndent(); }))
    return QRectF(0, 0, 0, 0);
  // Four times -1 stands for a missing RD, which insets nothing.
  if (indent == std::array<double, 4>{-1, -1, -1, -1}) indent = {0, 0, 0, 0};
  // With bounds at (100, 200), 40 wide and 30 high, and insets of 2 top, 4 bottom, 5 left and 5
  // right, the result is (105, 202), 30 wide and 24 high.
  const auto [top, bottom, left, right] = indent;
  const QRectF bounds = GetBoundingRect();
  return QRectF(bounds.x() + left, bounds.y() + top, bounds.width() - left - right,
                bounds.height() - top - bottom);
}

bool CaretAnnotation::IsParagraphSymbol() {
  bool paragraph = false;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::CaretAnnotation::IsParagraphSymbol",
                   [&] { paragraph = caret_->IsParagraphSymbol(); }))
    return false;
  return paragraph;
}

void CaretAnnotation::SetParagraphSymbol(bool paragraph) {
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::CaretAnnotation::SetParagraphSymbol",
                  [&] { caret_->SetParagraphSymbol(paragraph); }))
    emit ParagraphSymbolChanged(paragraph);
}

CaretAnnotationViewItem::CaretAnnotationViewItem(CaretAnnotation* annotation, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : MarkupAnnotationViewItem(annotation, pageItem, parent), caretAnnotation_(annotation) {
  // Runs once per process, at the first caret item; registration lets the struct travel through
  // queued signal connections.
  static const bool registered = [] {
    qRegisterMetaType<InDialogCaretAnnotationProperties>("InDialogCaretAnnotationProperties");
    return true;
  }();
  (void)registered;
  InstallTextMarkupHandlers();
  paragraphSymbol_ = caretAnnotation_->IsParagraphSymbol();
  const QRectF inner = caretAnnotation_->GetInnerRect();
  // Insets that use up the width or height leave an empty rectangle; the outline then stays empty
  // too, and paint() has no shape to fill.
  if (!inner.isEmpty()) {
    innerRect_ = MapRectFromPdf(inner);
    const qreal x = innerRect_.x();
    const qreal y = innerRect_.y();
    const qreal w = innerRect_.width();
    const qreal h = innerRect_.height();
    // Each side is a quarter of an ellipse centred on a top corner. For a rectangle at (0, 0), 10
    // wide and 20 high, the path starts at the apex (5, 0), curves round the centre (0, 0) to (0,
    // 20), runs along the base to (10, 20) and curves round the centre (10, 0) back to (5, 0).
    // Each arc begins where the path stands, so no extra line joins them.
    outline_.moveTo(x + w / 2, y);
    outline_.arcTo(QRectF(x - w / 2, y - h, w, 2 * h), 0, -90);
    outline_.lineTo(x + w, y + h);
    outline_.arcTo(QRectF(x + w / 2, y - h, w, 2 * h), 270, -90);
    outline_.closeSubpath();
  }
  connect(caretAnnotation_, &CaretAnnotation::ParagraphSymbolChanged, this,
          &CaretAnnotationViewItem::SetParagraphSymbol);
  connect(caretAnnotation_, &Annotation::AnnotationColorChanged, this, &CaretAnnotationViewItem::SetColor);
}

void CaretAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The file's own picture of the caret (a stroked mark, a paragraph sign) as other readers
  // show it; the filled shape only without one.
  if (ShowsModelLook() && PaintFileAppearance(painter)) return;
  if (outline_.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The clip reaches one unit past the item's rectangle to leave room for the smoothed edge; the
  // save and restore around it keep it from later painting.
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->fillPath(outline_, GetDrawingColor());
  painter->restore();
}

void CaretAnnotationViewItem::SetColor(QColor color) {
  MarkupAnnotationViewItem::SetColor(color);
  update();
}

void CaretAnnotationViewItem::SetOpacity(qreal opacity) { MarkupAnnotationViewItem::SetOpacity(opacity); }

// No update() is needed, as paint() does not look at the flag.
void CaretAnnotationViewItem::SetParagraphSymbol(bool paragraph) { paragraphSymbol_ = paragraph; }

void CaretAnnotationViewItem::ShowPropertiesDialog() {
  CaretAnnotationDialog dialog;
  // The paragraph flag travels beside the shared exchange: it is put into the box before the
  // dialog runs and read back from the box after acceptance.
  dialog.SetParagraphSymbol(caretAnnotation_->IsParagraphSymbol());
  InDialogTextMarkupAnnotationProperties before;
  InDialogTextMarkupAnnotationProperties after;
  const bool accepted = RunTextMarkupExchange(dialog, &before, &after,
                                              "Velmora::Kax::CaretAnnotationViewItem::ShowPropertiesDialog");
  // Read before the early return, so the item agrees with the model after a cancel as well; on
  // acceptance this is the old value in the signal.
  paragraphSymbol_ = caretAnnotation_->IsParagraphSymbol();
  if (!accepted) return;
  emit InDialogPropertiesChanged(
      this, {before.color, before.opacity, paragraphSymbol_, before.title, before.subject},
      {after.color, after.opacity, dialog.IsParagraphSymbol(), after.title, after.subject});
}

}  // namespace Velmora::Kax
