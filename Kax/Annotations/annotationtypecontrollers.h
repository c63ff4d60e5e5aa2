/*
 * Gives each kind of annotation item its own receiver for user edits. The classes share one form,
 * a QObject with an optional parent and public slots, and declare no fields, so a slot works from
 * its arguments and from what it reaches through its parent. Changed options come in through
 * ProcessInDialogPropertiesChangeRequest, whose property type differs by annotation. Where an edit
 * also changes the geometry, rectangles travel in the same call as the points, lines or matrix, so
 * one request describes the whole change.
 */
#pragma once
// The controllers of the single annotation types: each receives the requests that only its
// type's items send (the accepted options dialog, and the geometry a type edits in its own
// way), each with the old values followed by the new ones. A request that changes something
// becomes one command of the annotation controller that owns the type controller; the slots
// without a body yet take their requests and do nothing.
#include <QLineF>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <QVector>

// The item headers hold guarded pointers to these classes and hand them out as plain ones.
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
// clang-format off
#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotationviewitem.h"
#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotationviewitem.h"
#include "Kax/Annotations/Sound/soundannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotationviewitem.h"
#include "Kax/Annotations/highlightannotation.h"
#include "Kax/Annotations/squigglyannotation.h"
#include "Kax/Annotations/strikeoutannotation.h"
#include "Kax/Annotations/underlineannotation.h"
// clang-format on

namespace Velmora::Kax {

// No slot here carries a rectangle, so moving or resizing a caret does not come through this
// class.
class CaretAnnotationController : public QObject {
  Q_OBJECT

 public:
  // A parent deletes the controller with itself; with the null default the creator has to delete
  // it. No connection is made here, so the slots hear nothing until an item's signals are
  // connected to them.
  explicit CaretAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  // Both states come by value, so the slot keeps them even if the item or the model changes while
  // the request is handled. moc records the full type names as text, and a connection made with
  // SIGNAL and SLOT compares that text, so a name shortened on one side would not match.
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::CaretAnnotationViewItem* item,
                                              Velmora::Kax::InDialogCaretAnnotationProperties oldProperties,
                                              Velmora::Kax::InDialogCaretAnnotationProperties newProperties);
};

// Shares the closed-shape property type with the square and polygon controllers. A Q_OBJECT class
// cannot be a template, so each item type has its class written out, and a change to the common
// signature has to be made in each of them.
class CircleAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit CircleAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::CircleAnnotationViewItem* item,
                                              Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                              Velmora::Kax::InDialogClosedShapeProperties newProperties);
};

// Ink has a scaling request beside its options, because a new rectangle brings new lines with it.
class InkAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit InkAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::InkAnnotationViewItem* item,
                                              Velmora::Kax::InDialogInkAnnotationProperties oldProperties,
                                              Velmora::Kax::InDialogInkAnnotationProperties newProperties);
  // Both sets of lines are sent in full rather than as a scale factor, so returning to the old
  // ones needs no reverse scaling and picks up no rounding. The elements are of type
  // Velmora::Kax::Line, not the QLineF of the line controller.
  void ProcessBorderRectScaledRequest(Velmora::Kax::InkAnnotationViewItem* item, QRectF oldRect,
                                      QVector<Velmora::Kax::Line> oldLines, QRectF newRect,
                                      QVector<Velmora::Kax::Line> newLines);
};

// Both slots carry a rectangle for each state, so an accepted dialog can change the space the line
// takes just as moving its ends can.
class LineAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit LineAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  // The order is old options, old rectangle, new options, new rectangle. Exchanging the two
  // rectangles still compiles, but joins the old options to the new bounds.
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::LineAnnotationViewItem* item,
                                              Velmora::Kax::InDialogOpenShapeProperties oldProperties,
                                              QRectF oldRect,
                                              Velmora::Kax::InDialogOpenShapeProperties newProperties,
                                              QRectF newRect);
  void ProcessLineCoordinatesChangeRequest(Velmora::Kax::LineAnnotationViewItem* item, QRectF oldRect,
                                           QLineF oldLine, QRectF newRect, QLineF newLine);
};

class PolygonAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit PolygonAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::PolygonAnnotationViewItem* item,
                                              Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                              Velmora::Kax::InDialogClosedShapeProperties newProperties);
  // The full list of points is sent for each state, so one dragged corner and a moved outline
  // arrive in the same form. QPolygonF does not repeat its first point at the end by itself.
  void ProcessPolygonPointsChangeRequest(Velmora::Kax::PolygonAnnotationViewItem* item, QRectF oldRect,
                                         QPolygonF oldPolygon, QRectF newRect, QPolygonF newPolygon);
};

// The open counterpart of the polygon controller: it takes the options of a line, and its dialog
// request brings rectangles as the line's does.
class PolyLineAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit PolyLineAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::PolyLineAnnotationViewItem* item,
                                              Velmora::Kax::InDialogOpenShapeProperties oldProperties,
                                              QRectF oldRect,
                                              Velmora::Kax::InDialogOpenShapeProperties newProperties,
                                              QRectF newRect);
  // Takes a QVector of points where the polygon slot takes a QPolygonF. Nothing here ties the two
  // lists to the same length, so compare their sizes before comparing them point by point.
  void ProcessPolyLinePointsChangeRequest(Velmora::Kax::PolyLineAnnotationViewItem* item, QRectF oldRect,
                                          QVector<QPointF> oldPoints, QRectF newRect,
                                          QVector<QPointF> newPoints);
};

class SquareAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit SquareAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::SquareAnnotationViewItem* item,
                                              Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                              Velmora::Kax::InDialogClosedShapeProperties newProperties);
};

// One of four markup controllers, with strike-out, underline and squiggly, that share a property
// type and differ in the item type. None of them receives a rectangle or points.
class HighlightAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit HighlightAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::HighlightAnnotationViewItem* item,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
};

class StrikeOutAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit StrikeOutAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::StrikeOutAnnotationViewItem* item,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
};

class UnderlineAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit UnderlineAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::UnderlineAnnotationViewItem* item,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
};

class StickyNoteAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit StickyNoteAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::StickyNoteAnnotationViewItem* item,
      Velmora::Kax::InDialogStickyNoteAnnotationProperties oldProperties,
      Velmora::Kax::InDialogStickyNoteAnnotationProperties newProperties);
};

class FileAttachmentAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit FileAttachmentAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::FileAttachmentAnnotationViewItem* item,
      Velmora::Kax::InDialogFileAttachAnnotationProperties oldProperties,
      Velmora::Kax::InDialogFileAttachAnnotationProperties newProperties);
};

class SoundAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit SoundAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::SoundAnnotationViewItem* item,
                                              Velmora::Kax::InDialogSoundAnnotationProperties oldProperties,
                                              Velmora::Kax::InDialogSoundAnnotationProperties newProperties);
};

// Free text has several parts to keep in step: rectangle, box, callout points, ending and text
// lines. Each slot carries the parts its kind of edit can change, so a part missing from a slot
// has no new value in that request.
class FreeTextAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit FreeTextAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  // Options, rectangle and ending path for each state. The callout points and the text lines are
  // not sent.
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::FreeTextAnnotationViewItem* item,
      Velmora::Kax::InDialogFreeTextAnnotationProperties oldProperties, QRectF oldRect,
      QPainterPath oldEnding, Velmora::Kax::InDialogFreeTextAnnotationProperties newProperties,
      QRectF newRect, QPainterPath newEnding);
  // Four values for each state. The rectangle and the box are both QRectF, so exchanging them
  // compiles; their order has to match that of the signal.
  void ProcessEditAreaRectChangeRequest(Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect,
                                        QRectF oldBox, QVector<QPointF> oldCallout,
                                        Velmora::Kax::FreeTextLines oldLines, QRectF newRect, QRectF newBox,
                                        QVector<QPointF> newCallout, Velmora::Kax::FreeTextLines newLines);
  // The box and the text lines stay out of this request, unlike the one above. The ending is sent
  // as a finished path for each state, so it need not be built again from the callout points.
  void ProcessCalloutPositionsChangeRequest(Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect,
                                            QVector<QPointF> oldCallout, QPainterPath oldEnding,
                                            QRectF newRect, QVector<QPointF> newCallout,
                                            QPainterPath newEnding);
  // Text and lines arrive together, since lines belonging to one text would not agree with
  // another. No rectangle is sent, so this request does not resize the annotation.
  void ProcessContentTextChanged(Velmora::Kax::FreeTextAnnotationViewItem* item, QString oldText,
                                 Velmora::Kax::FreeTextLines oldLines, QString newText,
                                 Velmora::Kax::FreeTextLines newLines);
};

class LinkAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit LinkAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::LinkAnnotationViewItem* item,
                                              Velmora::Kax::InDialogLinkAnnotationProperties oldProperties,
                                              Velmora::Kax::InDialogLinkAnnotationProperties newProperties);
};

// The dialog request borrows the text markup property type, so a change to that type reaches
// stamps as well.
class StampAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit StampAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  // The order differs from the other slots: both matrices come first, then both rectangles. The
  // rectangle has to come along because a turn changes the upright bounds: a 40 by 20 stamp turned
  // by 90 degrees takes 20 by 40.
  void ProcessStampItemRotateRequest(Velmora::Kax::StampAnnotationViewItem* item, QTransform oldMatrix,
                                     QTransform newMatrix, QRectF oldRect, QRectF newRect);
  // The Properties dialog's opacity, author and subject, where they changed, in one command;
  // the appearance is kept.
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::StampAnnotationViewItem* item,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
};

// Has the same request as the highlight controller; a value added to the shared property type
// arrives here without a change to the signature.
class SquigglyAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit SquigglyAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(
      Velmora::Kax::SquigglyAnnotationViewItem* item,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
      Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
};

class ScreenAnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit ScreenAnnotationController(QObject* parent = nullptr) : QObject(parent) {}

 public slots:
  void ProcessInDialogPropertiesChangeRequest(Velmora::Kax::ScreenAnnotationViewItem* item,
                                              Velmora::Kax::InDialogScreenAnnotationProperties oldProperties,
                                              Velmora::Kax::InDialogScreenAnnotationProperties newProperties);
};

}  // namespace Velmora::Kax
