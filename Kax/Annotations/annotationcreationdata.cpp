/*
 * Turns the choice of a drawing tool into a finished annotation in two steps. First a set of
 * defaults fixes the type and look for the tool; then, once a gesture has filled in the geometry,
 * the writer copies everything into a new model's library object. Geometry stays in page
 * coordinates with y growing downwards until it is written, when small helpers convert it to PDF
 * order and direction. The library calls run under the document's lock, which is released before
 * the text box's appearance is saved.
 */
#include "Kax/Annotations/annotationcreationdata.h"

#include <QPainterPath>
#include <QPolygonF>
#include <memory>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "Kax/geometry.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/popup.h"
#include "pdf/dal/square.h"
#include "pdf/dal/stickynote.h"

namespace Velmora::Kax {

namespace {

// The library's colour space and profile codes of DeviceRGB.
constexpr std::int32_t kCreationColorRgb = 30;
constexpr std::int32_t kCreationColorProfile = 3;
// What typed text in a new text box looks like: black 12 point Helvetica.
constexpr const char* kTextBoxAppearance = "0 g /Helv 12 Tf";
// Where the first line of a new text box starts: its left inset and its baseline below the top.
constexpr double kTextBoxInset = 2;
constexpr double kTextBoxBaseline = 14;

// Components are fractions from 0 to 1, so opaque yellow gives {1, 1, 0}.
Mosk::DAL::Annotation::RealList CreationRgb(const QColor& color) {
  return {color.redF(), color.greenF(), color.blueF()};
}

// The list is in the PDF order left, bottom, right, top, not Qt's left, top, width, height.
Mosk::DAL::Annotation::Rectangle CreationPdfRect(const QRectF& rect) {
  const PdfRect pdf = SceneRectToPdfRect(rect);
  return {pdf.left, pdf.bottom, pdf.right, pdf.top};
}

// Only y changes sign: the page point (10, 20) is written as (10, -20).
Mosk::DAL::ShapePointList CreationPdfPoints(const QVector<QPointF>& points) {
  Mosk::DAL::ShapePointList out;
  out.reserve(std::size_t(points.size()));
  for (const QPointF& point : points) out.push_back({point.x(), -point.y()});
  return out;
}

}  // namespace

AnnotationCreationData AnnotationCreationDefaults(ANNOTATION_TOOL tool) {
  AnnotationCreationData data;
  data.tool = tool;
  // Without a USER variable the title is empty.
  data.title = qEnvironmentVariable("USER");
  data.color = QColor::fromRgbF(1, 0, 0);
  data.lineWidth = 1;
  switch (tool) {
    case AnnotationToolNote:
      data.type = AnnotationStickyNote;
      data.color = QColor::fromRgbF(1, 1, 0);
      data.iconName = QStringLiteral("Comment");
      break;
    case AnnotationToolTextBox:
      data.type = AnnotationFreeText;
      data.color = QColor::fromRgbF(0, 0, 0);
      data.fillColor = QColor::fromRgbF(1, 1, 1);
      data.textColor = QColor::fromRgbF(0, 0, 0);
      break;
    case AnnotationToolLine:
      data.type = AnnotationLine;
      break;
    case AnnotationToolRectangle:
      data.type = AnnotationSquare;
      break;
    case AnnotationToolEllipse:
      data.type = AnnotationCircle;
      break;
    case AnnotationToolPencil:
      data.type = AnnotationInk;
      // This width serves twice: as the stroke's line width and as the margin of its rectangle.
      data.lineWidth = 2;
      break;
    // These are the same tools for which AnnotationCreationTool::Make gives no tool.
    default:
      data.type = AnnotationBase;
      break;
  }
  return data;
}

// The margin keeps half the pen's width inside and gives a flat line some height: (10, 20) to (50,
// 20) with width 1 spans 9 to 51 across and 19 to 21 down.
QRectF AnnotationCreationPointsRect(const QVector<QPointF>& points, qreal width) {
  return QPolygonF(points).boundingRect().adjusted(-width, -width, width, width);
}

// The static casts below trust data.type, so `model` must wrap a library annotation of that very
// type. An error thrown midway leaves the entries already written; undoing them is up to the
// caller.
void WriteAnnotationCreation(const AnnotationCreationData& data, Annotation* model) {
  const std::shared_ptr<Mosk::DAL::Annotation>& annotation = model->GetLibraryAnnotation();
  IPage* page = model->GetPage();
  {
    // A model without a page gives the guard a null document. The inner block ends the guard's
    // life before SaveAppearanceStream, which locks for itself.
    LockableGuard guard(page ? page->GetDocument() : nullptr);
    annotation->SetCoordinates(CreationPdfRect(data.rect));
    annotation->SetColor(kCreationColorRgb, kCreationColorProfile, CreationRgb(data.color));
    switch (data.type) {
      case AnnotationLine:
        std::static_pointer_cast<Mosk::DAL::Line>(annotation)->SetLineWidth(data.lineWidth);
        break;
      case AnnotationSquare:
        std::static_pointer_cast<Mosk::DAL::Square>(annotation)->SetLineWidth(data.lineWidth);
        break;
      case AnnotationCircle:
        std::static_pointer_cast<Mosk::DAL::Circle>(annotation)->SetLineWidth(data.lineWidth);
        break;
      case AnnotationInk:
        std::static_pointer_cast<Mosk::DAL::Ink>(annotation)->SetLineWidth(data.lineWidth);
        break;
      case AnnotationFreeText:
        std::static_pointer_cast<Mosk::DAL::FreeText>(annotation)->SetLineWidth(data.lineWidth);
        break;
      default:
        break;
    }
    // Title, opacity and pop-up note exist only on markup annotations; for others the cast gives
    // null and they are skipped.
    auto markup = std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(annotation);
    if (markup) markup->SetTitle(QStringToWString(data.title));
    annotation->SetFlag(AnnotationFlagPrint, true);
    if (markup) markup->SetOpacity(data.opacity);
    switch (data.type) {
      case AnnotationLine:
        // With any other number of points L is not written, as points[1] may not exist.
        if (data.points.size() == 2)
          std::static_pointer_cast<Mosk::DAL::Line>(annotation)
              ->SetLineCoordinates({data.points[0].x(), -data.points[0].y(), data.points[1].x(),
                                    -data.points[1].y()});
        break;
      case AnnotationInk:
        // InkList holds a list of strokes; one gesture makes exactly one.
        std::static_pointer_cast<Mosk::DAL::Ink>(annotation)->SetLines({CreationPdfPoints(data.points)});
        break;
      case AnnotationStickyNote: {
        std::static_pointer_cast<Mosk::DAL::StickyNote>(annotation)->SetIconName(QStringToUtf8(data.iconName));
        // A default QRectF is invalid, so a note whose data names no pop-up rectangle gets no
        // pop-up note.
        if (markup && data.popUpRect.isValid())
          markup->CreatePopup()->SetCoordinates(CreationPdfRect(data.popUpRect));
        break;
      }
      case AnnotationFreeText:
        std::static_pointer_cast<Mosk::DAL::FreeText>(annotation)->SetDefaultAppearance(kTextBoxAppearance);
        break;
      default:
        break;
    }
  }
  // The box is drawn with one empty line, which records the text's colour in the appearance,
  // where typing into the box reads it back; the model takes the document lock itself.
  if (auto* freeText = qobject_cast<FreeTextAnnotation*>(model))
    freeText->SaveAppearanceStream(data.color, data.fillColor, data.textColor, QPainterPath(),
                                   {{QString(), data.rect.topLeft() + QPointF(kTextBoxInset, kTextBoxBaseline)}});
}

}  // namespace Velmora::Kax
