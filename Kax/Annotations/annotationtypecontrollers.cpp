#include "Kax/Annotations/annotationtypecontrollers.h"

namespace Velmora::Kax {

void CaretAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::CaretAnnotationViewItem*, Velmora::Kax::InDialogCaretAnnotationProperties,
    Velmora::Kax::InDialogCaretAnnotationProperties) {}

void CircleAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::CircleAnnotationViewItem*, Velmora::Kax::InDialogClosedShapeProperties,
    Velmora::Kax::InDialogClosedShapeProperties) {}

void InkAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::InkAnnotationViewItem*, Velmora::Kax::InDialogInkAnnotationProperties,
    Velmora::Kax::InDialogInkAnnotationProperties) {}

void InkAnnotationController::ProcessBorderRectScaledRequest(Velmora::Kax::InkAnnotationViewItem*, QRectF,
                                                             QVector<Velmora::Kax::Line>, QRectF,
                                                             QVector<Velmora::Kax::Line>) {}

void LineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::LineAnnotationViewItem*, Velmora::Kax::InDialogOpenShapeProperties, QRectF,
    Velmora::Kax::InDialogOpenShapeProperties, QRectF) {}

void LineAnnotationController::ProcessLineCoordinatesChangeRequest(Velmora::Kax::LineAnnotationViewItem*,
                                                                   QRectF, QLineF, QRectF, QLineF) {}

void PolygonAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::PolygonAnnotationViewItem*, Velmora::Kax::InDialogClosedShapeProperties,
    Velmora::Kax::InDialogClosedShapeProperties) {}

void PolygonAnnotationController::ProcessPolygonPointsChangeRequest(Velmora::Kax::PolygonAnnotationViewItem*,
                                                                    QRectF, QPolygonF, QRectF, QPolygonF) {}

void PolyLineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::PolyLineAnnotationViewItem*, Velmora::Kax::InDialogOpenShapeProperties, QRectF,
    Velmora::Kax::InDialogOpenShapeProperties, QRectF) {}

void PolyLineAnnotationController::ProcessPolyLinePointsChangeRequest(
    Velmora::Kax::PolyLineAnnotationViewItem*, QRectF, QVector<QPointF>, QRectF, QVector<QPointF>) {}

void SquareAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SquareAnnotationViewItem*, Velmora::Kax::InDialogClosedShapeProperties,
    Velmora::Kax::InDialogClosedShapeProperties) {}

void HighlightAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::HighlightAnnotationViewItem*, Velmora::Kax::InDialogTextMarkupAnnotationProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties) {}

void StrikeOutAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::StrikeOutAnnotationViewItem*, Velmora::Kax::InDialogTextMarkupAnnotationProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties) {}

void UnderlineAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::UnderlineAnnotationViewItem*, Velmora::Kax::InDialogTextMarkupAnnotationProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties) {}

void StickyNoteAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::StickyNoteAnnotationViewItem*, Velmora::Kax::InDialogStickyNoteAnnotationProperties,
    Velmora::Kax::InDialogStickyNoteAnnotationProperties) {}

void FileAttachmentAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::FileAttachmentAnnotationViewItem*, Velmora::Kax::InDialogFileAttachAnnotationProperties,
    Velmora::Kax::InDialogFileAttachAnnotationProperties) {}

void SoundAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SoundAnnotationViewItem*, Velmora::Kax::InDialogSoundAnnotationProperties,
    Velmora::Kax::InDialogSoundAnnotationProperties) {}

void FreeTextAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::FreeTextAnnotationViewItem*, Velmora::Kax::InDialogFreeTextAnnotationProperties, QRectF,
    QPainterPath, Velmora::Kax::InDialogFreeTextAnnotationProperties, QRectF, QPainterPath) {}

void FreeTextAnnotationController::ProcessEditAreaRectChangeRequest(Velmora::Kax::FreeTextAnnotationViewItem*,
                                                                    QRectF, QRectF, QVector<QPointF>,
                                                                    Velmora::Kax::FreeTextLines, QRectF,
                                                                    QRectF, QVector<QPointF>,
                                                                    Velmora::Kax::FreeTextLines) {}

void FreeTextAnnotationController::ProcessCalloutPositionsChangeRequest(
    Velmora::Kax::FreeTextAnnotationViewItem*, QRectF, QVector<QPointF>, QPainterPath, QRectF,
    QVector<QPointF>, QPainterPath) {}

void FreeTextAnnotationController::ProcessContentTextChanged(Velmora::Kax::FreeTextAnnotationViewItem*,
                                                             QString, Velmora::Kax::FreeTextLines, QString,
                                                             Velmora::Kax::FreeTextLines) {}

void LinkAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::LinkAnnotationViewItem*, Velmora::Kax::InDialogLinkAnnotationProperties,
    Velmora::Kax::InDialogLinkAnnotationProperties) {}

void StampAnnotationController::ProcessStampItemRotateRequest(Velmora::Kax::StampAnnotationViewItem*,
                                                              QTransform, QTransform, QRectF, QRectF) {}

void SquigglyAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::SquigglyAnnotationViewItem*, Velmora::Kax::InDialogTextMarkupAnnotationProperties,
    Velmora::Kax::InDialogTextMarkupAnnotationProperties) {}

void ScreenAnnotationController::ProcessInDialogPropertiesChangeRequest(
    Velmora::Kax::ScreenAnnotationViewItem*, Velmora::Kax::InDialogScreenAnnotationProperties,
    Velmora::Kax::InDialogScreenAnnotationProperties) {}

}  // namespace Velmora::Kax
