/*
 * Finds the model class for a library annotation by trying a table of small builder functions, one
 * per subtype, until one succeeds. Each builder is an instance of one template that pairs a
 * library class with a model class and answers null when the annotation's dynamic type does not
 * match. The caller's choice of kinds is applied before the table is tried, so the builders know
 * nothing of it. Supporting another subtype takes its includes and one more row.
 */
#include "Kax/Annotations/annotationfactory.h"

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
#include "pdf/dal/caret.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/highlight.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/link.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/movie.h"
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

namespace Velmora::Kax {

namespace {

using FactoryAnnotationHandle = std::shared_ptr<Mosk::DAL::Annotation>;

// A new model of class `Model` when the annotation is a `Library`, else null.
template <class Library, class Model>
Annotation* FactoryAnnotationModel(const FactoryAnnotationHandle& annotation, IPage* page) {
  // A failed cast leaves `typed` empty rather than throwing, which is how a row says that it does
  // not match.
  auto typed = std::dynamic_pointer_cast<Library>(annotation);
  // The model is allocated only after a match, so a row that fails leaves nothing to free.
  return typed ? new Model(std::move(typed), page) : nullptr;
}

using FactoryAnnotationBuilder = Annotation* (*)(const FactoryAnnotationHandle&, IPage*);

// The library classes that have a model. The classes are unrelated leaves, so at most one
// matches and the order decides nothing but the sequence of tests.
constexpr FactoryAnnotationBuilder kFactoryAnnotationBuilders[] = {
    FactoryAnnotationModel<Mosk::DAL::Caret, CaretAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Circle, CircleAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::FileAttachment, FileAttachmentAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::FreeText, FreeTextAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Highlight, HighlightAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Ink, InkAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Line, LineAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Link, LinkAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Movie, MovieAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Polygon, PolygonAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::PolyLine, PolyLineAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Sound, SoundAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Square, SquareAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Squiggly, SquigglyAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Stamp, StampAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::StrikeOut, StrikeOutAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::StickyNote, StickyNoteAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Underline, UnderlineAnnotation>,
    FactoryAnnotationModel<Mosk::DAL::Screen, ScreenAnnotation>,
};

}  // namespace

// Works as two filters followed by the table search. A Screen annotation, for example, passes both
// filters under All and is built by the last row, while under PopUpOwner the second filter stops
// it. Nothing is cached: two calls with the same annotation give two separate models, so a caller
// that needs a single one must keep it.
Annotation* CreateAnnotationModel(const std::shared_ptr<Mosk::DAL::Annotation>& annotation, IPage* page,
                                  AnnotationModelKinds kinds) {
  // An empty handle would fail every cast below anyway; returning here spares the search.
  if (!annotation) return nullptr;
  // Tests the library's common base class instead of listing subtypes, so the table needs no
  // markup flag per row.
  if (kinds == AnnotationModelKinds::Markup &&
      !std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(annotation))
    return nullptr;
  // Needed because the table has a row for Screen, which would otherwise match.
  if (kinds == AnnotationModelKinds::PopUpOwner && std::dynamic_pointer_cast<Mosk::DAL::Screen>(annotation))
    return nullptr;
  for (const FactoryAnnotationBuilder build : kFactoryAnnotationBuilders)
    if (Annotation* model = build(annotation, page)) return model;
  // An ordinary outcome for a subtype without a row, so callers have to expect null here.
  return nullptr;
}

}  // namespace Velmora::Kax
