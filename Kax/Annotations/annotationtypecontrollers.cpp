#include "Kax/Annotations/annotationtypecontrollers.h"

#include <QLineF>
#include <functional>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/annotation.h"

namespace Velmora::Kax {

namespace {

// Pushes one command through the annotation controller that owns the type controller.
bool TypeControllerPush(QObject* typeController, AnnotationViewItem* item, std::function<void()> apply) {
  auto* main = qobject_cast<AnnotationController*>(typeController->parent());
  return main && item && main->PushChange(item, std::move(apply));
}

// The same for a change of its properties from its dialog, which a locked one refuses.
bool TypeControllerPushProperties(QObject* typeController, AnnotationViewItem* item, std::function<void()> apply) {
  auto* main = qobject_cast<AnnotationController*>(typeController->parent());
  return main && item && main->PushPropertiesChange(item, std::move(apply));
}

// The same for a change of where the annotation lies or of its size, which a locked one refuses.
bool TypeControllerPushGeometry(QObject* typeController, AnnotationViewItem* item, std::function<void()> apply) {
  auto* main = qobject_cast<AnnotationController*>(typeController->parent());
  return main && item && main->PushGeometryChange(item, std::move(apply));
}

// The dialog's fields whose old and new values differ, written to a closed shape's model.
template <class Model>
void TypeControllerApplyClosedShape(Model* model, const InDialogClosedShapeProperties& before,
                                    const InDialogClosedShapeProperties& after) {
  if (before.lineColor != after.lineColor) model->SetColor(after.lineColor);
  if (before.fillColor != after.fillColor) model->SetInnerColor(after.fillColor);
  if (before.lineWidth != after.lineWidth) model->SetLineWidth(after.lineWidth);
  if (before.dashPattern != after.dashPattern) model->SetLineDashPattern(after.dashPattern);
  if (before.opacity != after.opacity) model->SetOpacity(after.opacity);
  if (before.title != after.title) model->SetTitle(after.title);
  if (before.subject != after.subject) model->SetSubject(after.subject);
}

template <class Model>
void TypeControllerPushClosedShape(QObject* typeController, AnnotationViewItem* item,
                                   const InDialogClosedShapeProperties& before,
                                   const InDialogClosedShapeProperties& after) {
  auto* model = item ? qobject_cast<Model*>(item->GetAnnotation()) : nullptr;
  if (!model || before == after) return;
  TypeControllerPushProperties(typeController, item,
                               [model, before, after] { TypeControllerApplyClosedShape(model, before, after); });
}

// The fields every markup annotation's dialog shows, written where old and new differ.
template <class Model, class Properties>
void TypeControllerApplyMarkup(Model* model, const Properties& before, const Properties& after) {
  if (before.color != after.color) model->SetColor(after.color);
  if (before.opacity != after.opacity) model->SetOpacity(after.opacity);
  if (before.title != after.title) model->SetTitle(after.title);
  if (before.subject != after.subject) model->SetSubject(after.subject);
}

// Pushes an accepted dialog that changed something: the common markup fields, then what
// `more` writes of the type's own fields.
template <class Model, class Properties, class More>
void TypeControllerPushDialog(QObject* typeController, AnnotationViewItem* item, const Properties& before,
                              const Properties& after, More more) {
  auto* model = item ? qobject_cast<Model*>(item->GetAnnotation()) : nullptr;
  if (!model || before == after) return;
  TypeControllerPushProperties(typeController, item, [model, before, after, more] {
    TypeControllerApplyMarkup(model, before, after);
    more(model, before, after);
  });
}

// The icon of a type whose dialog picks one.
template <class Model, class Properties>
void TypeControllerApplyIcon(Model* model, const Properties& before, const Properties& after) {
  if (before.iconType != after.iconType) model->SetIconType(after.iconType);
}

// The colours and looks a free text's appearance is drawn again with, read before the command
// runs. The text takes the size and colour the file gives (DA, else the appearance's own, else
// DS). A box the appearance does not fill is filled as C says: white boxes stay white (this
// program's own boxes without a fill), another colour becomes the fill, and without C the box
// stays open so that the page shows through, as it did. A box whose appearance names no border
// colour gets no border; a callout still needs a colour: the box's own fill (white without
// one), as before.
struct TypeControllerFreeTextColours {
  QColor line;
  QColor interior;
  QColor text;
  FreeTextBoxLook look;
};

// `line` and `interior` as the box is to be drawn with them, and the look that goes with them.
void TypeControllerFreeTextBox(FreeTextAnnotation* model, TypeControllerFreeTextColours* colours) {
  if (!colours->interior.isValid()) colours->interior = QColor(Qt::transparent);
  if (colours->interior == QColor(Qt::transparent)) {
    const QColor c = model->GetColor();
    if (c == QColor(Qt::white))
      colours->look.whiteWithoutFill = true;
    else if (c.isValid() && c.alpha() > 0)
      colours->interior = c;
    else
      colours->look.whiteWithoutFill = false;
  }
  if (!colours->line.isValid() || colours->line.alpha() == 0) {
    if (model->GetCalloutCoordinates().size() >= 2) {
      colours->line = colours->interior == QColor(Qt::transparent) ? QColor(Qt::white) : colours->interior;
    } else {
      colours->line = QColor();
      colours->look.border = false;
    }
  }
}

TypeControllerFreeTextColours TypeControllerReadFreeTextColours(FreeTextAnnotation* model) {
  TypeControllerFreeTextColours colours{model->GetLineColor(), model->GetInteriorColor(), QColor(), {}};
  model->ReadTextStyle(&colours.look.fontSize, &colours.text, &colours.look.font);
  TypeControllerFreeTextBox(model, &colours);
  return colours;
}

// What a free text's appearance is drawn again from, read before the command changes
// anything: the callout's ending shape and the text lines. Lines the appearance does not give
// back (another program's appearance, or none) are the contents laid out as typing lays them
// out, moved by `boxOffset` with the box; an ending the appearance does not give back is the
// one the item draws. `complete` is false when the appearance showed text or an ending that
// neither can give back.
struct TypeControllerFreeTextDrawing {
  QPainterPath ending;
  FreeTextLines lines;
  bool complete = true;
};

// The ending the appearance draws, else the one the item draws.
QPainterPath TypeControllerFreeTextEnding(FreeTextAnnotationViewItem* item, FreeTextAnnotation* model) {
  QPainterPath ending = model->GetCalloutEndingPath();
  if (ending.isEmpty() && model->GetCalloutCoordinates().size() >= 2 &&
      model->GetCalloutEndingStyle() != Annotations::LineEndingNone)
    ending = item->GetCalloutEndingPath();
  return ending;
}

// Whether an appearance the library could not read is there (and may show what the contents
// do not hold); without one there is nothing to lose.
bool TypeControllerFreeTextHasAppearance(FreeTextAnnotation* model) {
  IPage* page = model->GetPage();
  LockableGuard guard(page ? page->GetDocument() : nullptr);
  return model->GetLibraryAnnotation()->GetNormalAppearanceForm().IsNotNull();
}

TypeControllerFreeTextDrawing TypeControllerReadFreeTextDrawing(FreeTextAnnotationViewItem* item,
                                                                FreeTextAnnotation* model,
                                                                const FreeTextLines& shownLines,
                                                                QPointF boxOffset) {
  TypeControllerFreeTextDrawing drawing;
  bool readable = true;
  if (shownLines.isEmpty()) (void)model->GetTextFromAppStream(&readable);
  drawing.ending = TypeControllerFreeTextEnding(item, model);
  drawing.lines = shownLines;
  if (drawing.lines.isEmpty()) {
    const QString text = model->GetAnnotationContent();
    if (!text.trimmed().isEmpty()) {
      drawing.lines = item->LayOutText(text);
      if (!drawing.lines.isEmpty()) drawing.lines[0].second += boxOffset;
      drawing.complete = !drawing.lines.isEmpty();
    } else if (!readable) {
      drawing.complete = !TypeControllerFreeTextHasAppearance(model);
    }
  }
  return drawing;
}

// What a resized box is drawn with: its text laid out anew in `box` (of the bounding rectangle
// `rect`; in the frame of its rotation when it is turned), with the place of the first line, the
// line step, the size and the colour the appearance shows, so that every word stays inside the
// new box. The text is the contents, else the words the appearance shows.
TypeControllerFreeTextDrawing TypeControllerLayOutFreeText(FreeTextAnnotationViewItem* item,
                                                           FreeTextAnnotation* model, const QRectF& box,
                                                           const QRectF& rect) {
  TypeControllerFreeTextDrawing drawing;
  drawing.ending = TypeControllerFreeTextEnding(item, model);
  bool readable = true;
  const FreeTextLines shown = model->GetTextFromAppStream(&readable);
  QString text = model->GetAnnotationContent();
  if (text.trimmed().isEmpty()) {
    QStringList words;
    for (const auto& line : shown) words << line.first;
    text = words.join(u'\n');
  }
  if (!text.trimmed().isEmpty()) {
    drawing.lines = LayOutFreeText(text, model->GetTextFrame(rect).mapRect(box), model->ReadTextLayout());
    drawing.complete = !drawing.lines.isEmpty();
  } else if (!readable) {
    drawing.complete = !TypeControllerFreeTextHasAppearance(model);
  }
  return drawing;
}

// Nothing beyond the common fields.
template <class Model, class Properties>
void TypeControllerApplyNothing(Model*, const Properties&, const Properties&) {}

// Pushes an accepted open-shape dialog (line, polyline) that changed something: the fields
// whose old and new values differ, and the rectangle the item proposes when a new width or
// ending reshaped the drawing (other fields leave the rectangle as the file has it).
template <class Model>
void TypeControllerPushOpenShape(QObject* typeController, AnnotationViewItem* item,
                                 const InDialogOpenShapeProperties& before, const QRectF& oldRect,
                                 const InDialogOpenShapeProperties& after, const QRectF& newRect) {
  auto* model = item ? qobject_cast<Model*>(item->GetAnnotation()) : nullptr;
  if (!model || before == after) return;
  const bool endings = before.startEnding != after.startEnding || before.endEnding != after.endEnding;
  const bool reshaped = (endings || before.lineWidth != after.lineWidth) && oldRect != newRect;
  TypeControllerPushProperties(typeController, item, [model, before, after, endings, reshaped, newRect] {
    if (before.lineColor != after.lineColor) model->SetColor(after.lineColor);
    if (before.fillColor != after.fillColor) model->SetEndingFillColor(after.fillColor);
    if (before.lineWidth != after.lineWidth) model->SetLineWidth(after.lineWidth);
    if (before.dashPattern != after.dashPattern) model->SetLineDashPattern(after.dashPattern);
    if (endings)
      model->SetLineEnding(Annotations::LINE_ENDING_STYLE(after.startEnding),
                           Annotations::LINE_ENDING_STYLE(after.endEnding));
    if (before.opacity != after.opacity) model->SetOpacity(after.opacity);
    if (before.title != after.title) model->SetTitle(after.title);
    if (before.subject != after.subject) model->SetSubject(after.subject);
    if (reshaped) model->SetBoundingRect(newRect);
  });
}

}  // namespace

void CaretAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::CaretAnnotationViewItem* item,
    Velmora::Kax::InDialogCaretAnnotationProperties oldProperties,
    Velmora::Kax::InDialogCaretAnnotationProperties newProperties) {
  TypeControllerPushDialog<CaretAnnotation>(
      this, item, oldProperties, newProperties,
      [](CaretAnnotation* model, const InDialogCaretAnnotationProperties& before,
         const InDialogCaretAnnotationProperties& after) {
        if (before.paragraphSymbol != after.paragraphSymbol) model->SetParagraphSymbol(after.paragraphSymbol);
      });
}

void CircleAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::CircleAnnotationViewItem* item, Velmora::Kax::InDialogClosedShapeProperties oldProperties,
    Velmora::Kax::InDialogClosedShapeProperties newProperties) {
  TypeControllerPushClosedShape<CircleAnnotation>(this, item, oldProperties, newProperties);
}

void InkAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::InkAnnotationViewItem* item, Velmora::Kax::InDialogInkAnnotationProperties oldProperties,
    Velmora::Kax::InDialogInkAnnotationProperties newProperties) {
  TypeControllerPushDialog<InkAnnotation>(
      this, item, oldProperties, newProperties,
      [](InkAnnotation* model, const InDialogInkAnnotationProperties& before,
         const InDialogInkAnnotationProperties& after) {
        if (before.lineWidth != after.lineWidth) model->SetLineWidth(after.lineWidth);
        if (before.dashPattern != after.dashPattern) model->SetLineDashPattern(after.dashPattern);
      });
}

void InkAnnotationController::ProcessBorderRectScaledRequest(Velmora::Kax::InkAnnotationViewItem* item,
                                                             QRectF oldRect,
                                                             QVector<Velmora::Kax::Line> oldLines,
                                                             QRectF newRect,
                                                             QVector<Velmora::Kax::Line> newLines) {
  auto* model = item ? qobject_cast<InkAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldLines == newLines)) return;
  TypeControllerPushGeometry(this, item, [model, newRect, newLines] {
    model->SetBoundingRect(newRect);
    model->SetLines(newLines);
  });
}

void LineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::LineAnnotationViewItem* item, Velmora::Kax::InDialogOpenShapeProperties oldProperties,
    QRectF oldRect, Velmora::Kax::InDialogOpenShapeProperties newProperties, QRectF newRect) {
  TypeControllerPushOpenShape<LineAnnotation>(this, item, oldProperties, oldRect, newProperties, newRect);
}

void LineAnnotationController::ProcessLineCoordinatesChangeRequest(Velmora::Kax::LineAnnotationViewItem* item,
                                                                   QRectF oldRect, QLineF oldLine,
                                                                   QRectF newRect, QLineF newLine) {
  auto* model = item ? qobject_cast<LineAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldLine == newLine)) return;
  TypeControllerPushGeometry(this, item, [model, newRect, newLine] {
    model->SetBoundingRect(newRect);
    model->SetLineCoordinates(newLine.p1(), newLine.p2());
  });
}

void PolygonAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::PolygonAnnotationViewItem* item, Velmora::Kax::InDialogClosedShapeProperties oldProperties,
    Velmora::Kax::InDialogClosedShapeProperties newProperties) {
  TypeControllerPushClosedShape<PolygonAnnotation>(this, item, oldProperties, newProperties);
}

void PolygonAnnotationController::ProcessPolygonPointsChangeRequest(
    Velmora::Kax::PolygonAnnotationViewItem* item, QRectF oldRect, QPolygonF oldPolygon, QRectF newRect,
    QPolygonF newPolygon) {
  auto* model = item ? qobject_cast<PolygonAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldPolygon == newPolygon)) return;
  TypeControllerPushGeometry(this, item, [model, newRect, newPolygon] {
    model->SetBoundingRect(newRect);
    model->SetPolygon(newPolygon);
  });
}

void PolyLineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::PolyLineAnnotationViewItem* item, Velmora::Kax::InDialogOpenShapeProperties oldProperties,
    QRectF oldRect, Velmora::Kax::InDialogOpenShapeProperties newProperties, QRectF newRect) {
  TypeControllerPushOpenShape<PolyLineAnnotation>(this, item, oldProperties, oldRect, newProperties, newRect);
}

void PolyLineAnnotationController::ProcessPolyLinePointsChangeRequest(
    Velmora::Kax::PolyLineAnnotationViewItem* item, QRectF oldRect, QVector<QPointF> oldPoints,
    QRectF newRect, QVector<QPointF> newPoints) {
  auto* model = item ? qobject_cast<PolyLineAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldPoints == newPoints)) return;
  TypeControllerPushGeometry(this, item, [model, newRect, newPoints] {
    model->SetBoundingRect(newRect);
    model->SetPolyLine(newPoints);
  });
}

void SquareAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SquareAnnotationViewItem* item, Velmora::Kax::InDialogClosedShapeProperties oldProperties,
    Velmora::Kax::InDialogClosedShapeProperties newProperties) {
  TypeControllerPushClosedShape<SquareAnnotation>(this, item, oldProperties, newProperties);
}

void HighlightAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::HighlightAnnotationViewItem* item,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties) {
  TypeControllerPushDialog<HighlightAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyNothing<HighlightAnnotation, InDialogTextMarkupAnnotationProperties>);
}

void StrikeOutAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::StrikeOutAnnotationViewItem* item,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties) {
  TypeControllerPushDialog<StrikeOutAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyNothing<StrikeOutAnnotation, InDialogTextMarkupAnnotationProperties>);
}

void UnderlineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::UnderlineAnnotationViewItem* item,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties) {
  TypeControllerPushDialog<UnderlineAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyNothing<UnderlineAnnotation, InDialogTextMarkupAnnotationProperties>);
}

void StickyNoteAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::StickyNoteAnnotationViewItem* item,
    Velmora::Kax::InDialogStickyNoteAnnotationProperties oldProperties,
    Velmora::Kax::InDialogStickyNoteAnnotationProperties newProperties) {
  TypeControllerPushDialog<StickyNoteAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyIcon<StickyNoteAnnotation, InDialogStickyNoteAnnotationProperties>);
}

void FileAttachmentAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::FileAttachmentAnnotationViewItem* item,
    Velmora::Kax::InDialogFileAttachAnnotationProperties oldProperties,
    Velmora::Kax::InDialogFileAttachAnnotationProperties newProperties) {
  TypeControllerPushDialog<FileAttachmentAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyIcon<FileAttachmentAnnotation, InDialogFileAttachAnnotationProperties>);
}

void SoundAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SoundAnnotationViewItem* item,
    Velmora::Kax::InDialogSoundAnnotationProperties oldProperties,
    Velmora::Kax::InDialogSoundAnnotationProperties newProperties) {
  TypeControllerPushDialog<SoundAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyIcon<SoundAnnotation, InDialogSoundAnnotationProperties>);
}

void FreeTextAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::FreeTextAnnotationViewItem* item,
    Velmora::Kax::InDialogFreeTextAnnotationProperties oldProperties, QRectF, QPainterPath,
    Velmora::Kax::InDialogFreeTextAnnotationProperties newProperties, QRectF, QPainterPath newEnding) {
  auto* model = item ? qobject_cast<FreeTextAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || oldProperties == newProperties) return;
  // The lines drawn again: those the appearance shows, read before the width or the dashes
  // remove it; when they cannot be read back (another program's appearance), the text laid out
  // as typing lays it out, so that the text is drawn again rather than lost.
  FreeTextLines lines = model->GetTextFromAppStream();
  if (lines.isEmpty()) {
    const QString text = model->GetAnnotationContent();
    if (!text.isEmpty()) lines = item->LayOutText(text);
  }
  // The size, colour and font the words are drawn with, read before the width or the dashes
  // remove the appearance.
  TypeControllerFreeTextColours file;
  model->ReadTextStyle(&file.look.fontSize, &file.text, &file.look.font);
  // The rectangle stays: the library keeps the box's insets (RD), so a rectangle grown for a
  // larger ending would resize the text box with it.
  TypeControllerPushProperties(
      this, item, [model, before = oldProperties, after = newProperties, newEnding, lines, file] {
        if (before.title != after.title) model->SetTitle(after.title);
        if (before.subject != after.subject) model->SetSubject(after.subject);
        InDialogFreeTextAnnotationProperties drawn = after;
        drawn.title = before.title;
        drawn.subject = before.subject;
        // Only the author or the subject changed: the appearance stays as it is.
        if (drawn == before) return;
        if (before.opacity != after.opacity) model->SetOpacity(after.opacity);
        if (before.lineWidth != after.lineWidth) model->SetLineWidth(after.lineWidth);
        if (before.dashPattern != after.dashPattern) model->SetDashPattern(after.dashPattern);
        // The new ending's shape is checked against the style, so the style goes first.
        if (before.endingStyle != after.endingStyle) model->SetCalloutEndingStyle(after.endingStyle);
        // The colour chosen for the text becomes the one the file gives typed text too, which
        // later drawings take.
        if (before.textColor != after.textColor) model->SetDefaultTextColor(after.textColor);
        TypeControllerFreeTextColours box{after.lineColor, after.fillColor, after.textColor, file.look};
        if (!box.text.isValid() || box.text.alpha() == 0) box.text = file.text;
        TypeControllerFreeTextBox(model, &box);
        model->SaveAppearanceStream(box.line, box.interior, box.text, newEnding, lines, box.look);
      });
}

void FreeTextAnnotationController::ProcessEditAreaRectChangeRequest(
    Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect, QRectF oldBox,
    QVector<QPointF> oldCallout, Velmora::Kax::FreeTextLines oldLines, QRectF newRect, QRectF newBox,
    QVector<QPointF> newCallout, Velmora::Kax::FreeTextLines newLines) {
  auto* model = item ? qobject_cast<FreeTextAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldBox == newBox && oldCallout == newCallout && oldLines == newLines))
    return;
  // The box moved with everything it draws (no callout, or one moved whole): a move, which
  // keeps the appearance as it is.
  const QPointF offset = newBox.topLeft() - oldBox.topLeft();
  const auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 1e-6; };
  bool whole = near(QPointF(oldBox.width(), oldBox.height()), QPointF(newBox.width(), newBox.height())) &&
               near(newRect.topLeft(), oldRect.topLeft() + offset) &&
               near(newRect.bottomRight(), oldRect.bottomRight() + offset) && oldCallout.size() == newCallout.size();
  for (qsizetype i = 0; whole && i < oldCallout.size(); ++i) whole = near(newCallout[i], oldCallout[i] + offset);
  if (whole) {
    TypeControllerPushGeometry(this, item, [model, offset] { model->MoveBy(offset); });
    return;
  }
  // Everything the new appearance is drawn from is read before anything changes: the new
  // rectangle drops the old appearance, which holds the ending and the lines. A box of a new
  // size has its text laid out anew; one only moved keeps its lines where they stand in it.
  const TypeControllerFreeTextColours colours = TypeControllerReadFreeTextColours(model);
  const TypeControllerFreeTextDrawing drawing =
      oldBox.size() == newBox.size()
          ? TypeControllerReadFreeTextDrawing(
                item, model, newLines,
                // a turned box's lines stand in its own frame, which moves with it
                model->GetRotation() == 0 ? newBox.topLeft() - oldBox.topLeft() : QPointF())
          : TypeControllerLayOutFreeText(item, model, newBox, newRect);
  // The box keeps its indents inside the rectangle: it follows the rectangle.
  TypeControllerPushGeometry(this, item, [model, newRect, oldCallout, newCallout, drawing, colours] {
    if (!drawing.complete) {
      // What could not be read back is not drawn anew: the file's appearance is kept and
      // scaled onto the new rectangle rather than replaced by one that shows less.
      model->SetBoundingRect(newRect, false, true);
      if (oldCallout != newCallout) model->SetCalloutCoordinates(newCallout);
      return;
    }
    model->SetBoundingRect(newRect);
    if (oldCallout != newCallout) model->SetCalloutCoordinates(newCallout);
    model->SaveAppearanceStream(colours.line, colours.interior, colours.text, drawing.ending, drawing.lines,
                                colours.look);
  });
}

void FreeTextAnnotationController::ProcessCalloutPositionsChangeRequest(
    Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect, QVector<QPointF> oldCallout,
    QPainterPath oldEnding, QRectF newRect, QVector<QPointF> newCallout, QPainterPath newEnding) {
  auto* model = item ? qobject_cast<FreeTextAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldRect == newRect && oldCallout == newCallout && oldEnding == newEnding)) return;
  const TypeControllerFreeTextColours colours = TypeControllerReadFreeTextColours(model);
  // The box does not move: its lines stay where they are.
  const TypeControllerFreeTextDrawing drawing =
      TypeControllerReadFreeTextDrawing(item, model, model->GetTextFromAppStream(), QPointF());
  TypeControllerPushGeometry(this, item, [model, newRect, newCallout, newEnding, colours, drawing] {
    if (!drawing.complete) {
      model->SetBoundingRect(newRect, false, true);
      model->SetCalloutCoordinates(newCallout);
      return;
    }
    model->SetBoundingRect(newRect);
    model->SetCalloutCoordinates(newCallout);
    model->SaveAppearanceStream(colours.line, colours.interior, colours.text, newEnding, drawing.lines,
                                colours.look);
  });
}

void FreeTextAnnotationController::ProcessContentTextChanged(Velmora::Kax::FreeTextAnnotationViewItem* item,
                                                             QString oldText,
                                                             Velmora::Kax::FreeTextLines oldLines,
                                                             QString newText,
                                                             Velmora::Kax::FreeTextLines newLines) {
  auto* model = item ? qobject_cast<FreeTextAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldText == newText && oldLines == newLines)) return;
  const TypeControllerFreeTextColours colours = TypeControllerReadFreeTextColours(model);
  TypeControllerPush(this, item, [model, newText, newLines, colours] {
    model->SetAnnotationContent(newText);
    // The appearance is drawn again with the model's colours and ending and the new lines.
    model->SaveAppearanceStream(colours.line, colours.interior, colours.text, model->GetCalloutEndingPath(),
                                newLines, colours.look);
  });
}

void LinkAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::LinkAnnotationViewItem* item, Velmora::Kax::InDialogLinkAnnotationProperties oldProperties,
    Velmora::Kax::InDialogLinkAnnotationProperties newProperties) {
  auto* model = item ? qobject_cast<LinkAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model) return;
  const InDialogLinkAnnotationProperties& before = oldProperties;
  const InDialogLinkAnnotationProperties& after = newProperties;
  // The records' actions belong to the item and go when it has sent them: only their targets
  // are kept.
  const LinkActionTarget oldTarget = LinkActionTarget::Of(before.action);
  const LinkActionTarget newTarget = LinkActionTarget::Of(after.action);
  const bool border = before.borderWidth != after.borderWidth || before.dashPattern != after.dashPattern ||
                      before.borderStyle != after.borderStyle;
  if (before.color == after.color && before.highlightMode == after.highlightMode && !border &&
      oldTarget == newTarget)
    return;
  TypeControllerPushProperties(this, item, [model, before, after, oldTarget, newTarget, border] {
    if (before.color != after.color) model->SetColor(after.color);
    if (before.highlightMode != after.highlightMode)
      model->SetHighlightMode(LINK_HIGHLIGHT_MODE(after.highlightMode));
    if (before.dashPattern != after.dashPattern) model->SetBorderDashPattern(after.dashPattern);
    if (before.borderStyle != after.borderStyle) model->SetBorderStyle(BORDER_LINE_STYLE(after.borderStyle));
    // A border style dictionary made for the style starts at width 1: the width is written
    // after it, and only where it then differs.
    if (border) model->SetBorderLineWidth(after.borderWidth);
    if (oldTarget != newTarget) model->SetAction(newTarget);
  });
}

void StampAnnotationController::ProcessStampItemRotateRequest(Velmora::Kax::StampAnnotationViewItem* item,
                                                              QTransform oldMatrix, QTransform newMatrix,
                                                              QRectF oldRect, QRectF newRect) {
  auto* model = item ? qobject_cast<StampAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || (oldMatrix == newMatrix && oldRect == newRect)) return;
  // The appearance turns inside the rectangle that holds it turned; both keep its content.
  TypeControllerPushGeometry(this, item, [model, oldMatrix, newMatrix, oldRect, newRect] {
    if (oldMatrix != newMatrix) model->SetTransformationMatrix(newMatrix);
    if (oldRect != newRect) model->SetBoundingRect(newRect, false, true);
  });
}

void StampAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::StampAnnotationViewItem* item,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties) {
  // A stamp has no colour of its own to choose.
  oldProperties.color = newProperties.color = QColor();
  TypeControllerPushDialog<StampAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyNothing<StampAnnotation, InDialogTextMarkupAnnotationProperties>);
}

void SquigglyAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SquigglyAnnotationViewItem* item,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties) {
  TypeControllerPushDialog<SquigglyAnnotation>(
      this, item, oldProperties, newProperties,
      TypeControllerApplyNothing<SquigglyAnnotation, InDialogTextMarkupAnnotationProperties>);
}

void ScreenAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::ScreenAnnotationViewItem* item,
    Velmora::Kax::InDialogScreenAnnotationProperties oldProperties,
    Velmora::Kax::InDialogScreenAnnotationProperties newProperties) {
  auto* model = item ? qobject_cast<ScreenAnnotation*>(item->GetAnnotation()) : nullptr;
  if (!model || oldProperties == newProperties) return;
  TypeControllerPushProperties(this, item, [model, before = oldProperties, after = newProperties] {
    if (before.color != after.color) model->SetColor(after.color);
    if (before.dashPattern != after.dashPattern) model->SetLineDashPattern(after.dashPattern);
    // Dashes written into a new border style dictionary start it at width 1: the width follows
    // them, written only where it then differs.
    if (before.borderWidth != after.borderWidth || before.dashPattern != after.dashPattern)
      model->SetBorderLineWidth(after.borderWidth);
  });
}

}  // namespace Velmora::Kax
