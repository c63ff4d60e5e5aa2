/*
 * Reads and writes an ellipse's width, dash, inner colour and inner rectangle through
 * ShapeAnnotationAccess, which receives the library object and a callback that runs each library
 * call through CallLibrary. A setter emits its change signal only after the write has succeeded,
 * so listeners do not follow a failed one.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/circle.h"

namespace Velmora::Kax {

// The base is initialised before circle_, so the pointer is still set when it is passed on and is
// moved from only afterwards.
CircleAnnotation::CircleAnnotation(std::shared_ptr<Mosk::DAL::Circle> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), circle_(std::move(annotation)) {}

CircleAnnotation::~CircleAnnotation() = default;

std::function<bool(const char*, const std::function<void()>&)> CircleAnnotation::LibraryCall() {
  // The callback captures this and must not outlive the annotation.
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, call);
  };
}

qreal CircleAnnotation::GetLineWidth() {
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *circle_,
                                          "Velmora::Kax::CircleAnnotation::GetLineWidth");
}

DashPattern CircleAnnotation::GetLineDashPattern() {
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *circle_,
                                                "Velmora::Kax::CircleAnnotation::GetLineDashPattern");
}

QColor CircleAnnotation::GetInnerColor() {
  return ShapeAnnotationAccess::InnerColor(LibraryCall(), *circle_,
                                           "Velmora::Kax::CircleAnnotation::GetInnerColor");
}

QRectF CircleAnnotation::GetInnerRect() {
  std::array<double, 4> indent{};
  // Without an indent the result is an empty rectangle at the origin, not the bounding rectangle.
  if (!ShapeAnnotationAccess::InnerIndent(LibraryCall(), *circle_,
                                          "Velmora::Kax::CircleAnnotation::GetInnerRect", &indent))
    return QRectF(0, 0, 0, 0);
  return ShapeAnnotationAccess::InsetRect(GetBoundingRect(), indent);
}

void CircleAnnotation::SetLineWidth(qreal width, bool force) {
  // An equal width is neither written nor signalled unless force is set.
  if (!force && GetLineWidth() == width) return;
  if (!ShapeAnnotationAccess::WriteLineWidth(LibraryCall(), *circle_,
                                             "Velmora::Kax::CircleAnnotation::SetLineWidth", width))
    return;
  emit LineWidthChanged(width);
}

void CircleAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  // Has no equality test: setting the same pattern again writes and signals again.
  if (ShapeAnnotationAccess::WriteLineDashPattern(
          LibraryCall(), *circle_, "Velmora::Kax::CircleAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void CircleAnnotation::SetInnerColor(const QColor& color, bool force) {
  if (!force && GetInnerColor() == color) return;
  if (!ShapeAnnotationAccess::WriteInnerColor(LibraryCall(), *circle_,
                                              "Velmora::Kax::CircleAnnotation::SetInnerColor", color))
    return;
  emit InnerColorChanged(color);
}

}  // namespace Velmora::Kax
