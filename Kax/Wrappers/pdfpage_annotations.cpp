// The annotations of a PDF page as the application's annotation models.
#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/Movie/movieannotation.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/highlightannotation.h"
#include "Kax/Annotations/squigglyannotation.h"
#include "Kax/Annotations/strikeoutannotation.h"
#include "Kax/Annotations/underlineannotation.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/lockableguard.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/caret.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/highlight.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/link.h"
#include "pdf/dal/movie.h"
#include "pdf/dal/page.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/dal/screen.h"
#include "pdf/dal/sound.h"
#include "pdf/dal/square.h"
#include "pdf/dal/squiggly.h"
#include "pdf/dal/stamp.h"
#include "pdf/dal/stickynote.h"
#include "pdf/dal/strikeout.h"
#include "pdf/dal/underline.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

using PdfPageAnnotationHandle = std::shared_ptr<Mosk::DAL::Annotation>;

// A new model of class `Model` when the annotation is a `Library`, else null.
template <class Library, class Model>
Annotation* PdfPageAnnotationModel(const PdfPageAnnotationHandle& annotation, IPage* page) {
  auto typed = std::dynamic_pointer_cast<Library>(annotation);
  return typed ? new Model(std::move(typed), page) : nullptr;
}

using PdfPageAnnotationBuilder = Annotation* (*)(const PdfPageAnnotationHandle&, IPage*);

// The library classes that have a model. The classes are unrelated leaves, so at most one
// matches and the order decides nothing but the sequence of tests.
constexpr PdfPageAnnotationBuilder kPdfPageAnnotationBuilders[] = {
    PdfPageAnnotationModel<Mosk::DAL::Caret, CaretAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Circle, CircleAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::FileAttachment, FileAttachmentAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::FreeText, FreeTextAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Highlight, HighlightAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Ink, InkAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Line, LineAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Link, LinkAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Movie, MovieAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Polygon, PolygonAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::PolyLine, PolyLineAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Sound, SoundAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Square, SquareAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Squiggly, SquigglyAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Stamp, StampAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::StrikeOut, StrikeOutAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::StickyNote, StickyNoteAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Underline, UnderlineAnnotation>,
    PdfPageAnnotationModel<Mosk::DAL::Screen, ScreenAnnotation>,
};

}  // namespace

std::shared_ptr<QVector<Annotation*>> PdfPage::GetAnnotations(Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetAnnotations";
  auto result = std::make_shared<QVector<Annotation*>>();
  Mosk::DAL::Page::AnnotationHandles listed;
  try {
    LockableGuard guard(document_);
    listed = page_->EnumerateAnnotations();
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
    return result;
  }
  // The models are built outside the lock: each takes it for its own library calls.
  for (const PdfPageAnnotationHandle& annotation : listed) {
    for (const PdfPageAnnotationBuilder build : kPdfPageAnnotationBuilders) {
      Annotation* model = build(annotation, this);
      if (!model) continue;
      if (auto* freeText = qobject_cast<FreeTextAnnotation*>(model)) freeText->CacheTextEditRect();
      result->append(model);
      break;
    }
  }
  return result;
}

}  // namespace Velmora::Kax
