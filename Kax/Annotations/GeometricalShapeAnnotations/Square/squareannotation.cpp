/*
 * Reads and writes the border width, dash pattern, interior colour and inner rectangle of a
 * rectangle annotation by giving the shared shape helpers a call wrapper and the library object.
 * Setters write first and emit only after the write succeeded, so a listener is not told of a
 * value that was not stored. The view item listens to these signals to follow the model.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/square.h"

namespace Velmora::Kax {

// The base is initialised before the member, so it receives the pointer before the move empties
// `annotation`. Both then share one library object.
SquareAnnotation::SquareAnnotation(std::shared_ptr<Mosk::DAL::Square> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), square_(std::move(annotation)) {}

SquareAnnotation::~SquareAnnotation() = default;

// The returned function captures `this` and must not outlive the annotation; the callers here use
// it only as a temporary argument. File and line are those of this lambda for each call, so the
// function name is what tells the callers apart.
std::function<bool(const char*, const std::function<void()>&)> SquareAnnotation::LibraryCall() {
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, call);
  };
}

qreal SquareAnnotation::GetLineWidth() {
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *square_,
                                          "Velmora::Kax::SquareAnnotation::GetLineWidth");
}

DashPattern SquareAnnotation::GetLineDashPattern() {
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *square_,
                                                "Velmora::Kax::SquareAnnotation::GetLineDashPattern");
}

QColor SquareAnnotation::GetInnerColor() {
  return ShapeAnnotationAccess::InnerColor(LibraryCall(), *square_,
                                           "Velmora::Kax::SquareAnnotation::GetInnerColor");
}

QRectF SquareAnnotation::GetInnerRect() {
  std::array<double, 4> indent{};
  if (!ShapeAnnotationAccess::InnerIndent(LibraryCall(), *square_,
                                          "Velmora::Kax::SquareAnnotation::GetInnerRect", &indent))
    return QRectF(0, 0, 0, 0);
  return ShapeAnnotationAccess::InsetRect(GetBoundingRect(), indent);
}

void SquareAnnotation::SetLineWidth(qreal width, bool force) {
  // With `force` an equal width is written again as well as announced.
  if (!force && GetLineWidth() == width) return;
  if (!ShapeAnnotationAccess::WriteLineWidth(LibraryCall(), *square_,
                                             "Velmora::Kax::SquareAnnotation::SetLineWidth", width))
    return;
  emit LineWidthChanged(width);
}

// Unlike the width and the colour, the pattern is not compared with the stored one: an equal
// pattern is written and announced too.
void SquareAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  if (ShapeAnnotationAccess::WriteLineDashPattern(
          LibraryCall(), *square_, "Velmora::Kax::SquareAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void SquareAnnotation::SetInnerColor(const QColor& color, bool force) {
  if (!force && GetInnerColor() == color) return;
  if (!ShapeAnnotationAccess::WriteInnerColor(LibraryCall(), *square_,
                                              "Velmora::Kax::SquareAnnotation::SetInnerColor", color))
    return;
  emit InnerColorChanged(color);
}

}  // namespace Velmora::Kax
