/*
 * Keeps a line annotation's geometry and look in step between the PDF library and the scene. Reads
 * pass through the wrapper made by LibraryCall, and a failed one gives a fallback value. Writes
 * use the same wrapper and emit their change signal after the library call has succeeded, so a
 * slot that reads the model again finds the new value. The library's points have y upwards and
 * scene points y downwards, so the end points change the sign of y on the way in and out; width,
 * dash pattern, endings and fill go through ShapeAnnotationAccess.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/line.h"
#include "pdf/error.h"

namespace Velmora::Kax {

// Both casts look at the same annotation. When it is not a line, line_ stays null and the object
// still exists, so the methods below have to cope with a null line_.
LineAnnotation::LineAnnotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page)
    : MarkupAnnotation(std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(annotation), page),
      line_(std::dynamic_pointer_cast<Mosk::DAL::Line>(annotation)) {}

LineAnnotation::~LineAnnotation() = default;

// The returned function captures this and must not outlive the object. The null test throws inside
// the CallLibrary callback, so a missing line takes the same failure path as an error from the
// library, and the code in call may dereference line_ without a test.
std::function<bool(const char*, const std::function<void()>&)> LineAnnotation::LibraryCall() {
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, [&] {
      if (!line_) throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, function, __LINE__);
      call();
    });
  };
}

QVector<QPointF> LineAnnotation::GetLineCoordinates() {
  constexpr const char* kName = "Velmora::Kax::LineAnnotation::GetLineCoordinates";
  Mosk::DAL::Line::Coordinates l{};
  if (!LibraryCall()(kName, [&] { l = line_->GetLineCoordinates(); })) return {};
  // A stored line from (10, 700) to (60, 650) comes back as (10, -700) and (60, -650).
  return {QPointF(l[0], -l[1]), QPointF(l[2], -l[3])};
}

namespace {

// LL and LLE are optional and 0 when absent: the library's "not found" for an annotation it
// still holds is that 0, not a failure.
double LineAnnotationOptionalLength(Mosk::DAL::Line& line, double (Mosk::DAL::Line::*read)()) {
  (void)line.GetLineCoordinates();  // a detached handle still fails
  try {
    return (line.*read)();
  } catch (const Mosk::Error& error) {
    // The coordinates were read just before, so this code is taken to mean a missing entry; other
    // errors go on to the wrapper in LibraryCall.
    if (error.GetCode() == Mosk::ERR_OBJECT_NOT_FOUND) return 0;
    throw;
  }
}

}  // namespace

qreal LineAnnotation::GetLeaderLineLength() {
  constexpr const char* kName = "Velmora::Kax::LineAnnotation::GetLeaderLineLength";
  double length = 0;
  if (!LibraryCall()(kName, [&] {
        length = LineAnnotationOptionalLength(*line_, &Mosk::DAL::Line::GetLeaderLineLength);
      }))
    return 0;
  return length;
}

qreal LineAnnotation::GetLeaderLineExtensionLength() {
  constexpr const char* kName = "Velmora::Kax::LineAnnotation::GetLeaderLineExtensionLength";
  double length = 0;
  if (!LibraryCall()(kName, [&] {
        length = LineAnnotationOptionalLength(*line_, &Mosk::DAL::Line::GetLeaderLineExtensionLength);
      }))
    return 0;
  return length;
}

qreal LineAnnotation::GetLineWidth() {
  // The reference *line_ is formed before the wrapper could test the pointer, so a missing line is
  // caught here; the other calls into ShapeAnnotationAccess are guarded the same way.
  if (!line_) return 1.0;
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *line_,
                                          "Velmora::Kax::LineAnnotation::GetLineWidth");
}

DashPattern LineAnnotation::GetLineDashPattern() {
  if (!line_) return {};
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *line_,
                                                "Velmora::Kax::LineAnnotation::GetLineDashPattern");
}

void LineAnnotation::GetLineEnding(Annotations::LINE_ENDING_STYLE& start,
                                   Annotations::LINE_ENDING_STYLE& end) {
  // Set first, so that the caller has defined values on the early return too.
  start = end = Annotations::LineEndingNone;
  if (!line_) return;
  ShapeAnnotationAccess::LineEnding(LibraryCall(), *line_, "Velmora::Kax::LineAnnotation::GetLineEnding",
                                    &start, &end);
}

QColor LineAnnotation::GetEndingFillColor() {
  if (!line_) return QColor(Qt::transparent);
  return ShapeAnnotationAccess::InnerColor(LibraryCall(), *line_,
                                           "Velmora::Kax::LineAnnotation::GetEndingFillColor");
}

void LineAnnotation::SetLineCoordinates(const QPointF& start, const QPointF& end, bool force) {
  constexpr const char* kName = "Velmora::Kax::LineAnnotation::SetLineCoordinates";
  const QVector<QPointF> current = GetLineCoordinates();
  // A failed read gives an empty vector, which counts as changed, so the write is still tried.
  if (current.size() == 2 && ShapeAnnotationAccess::SamePoint(start, current[0]) &&
      ShapeAnnotationAccess::SamePoint(end, current[1])) {
    if (force) emit LineCoordinatesChanged(start, end);
    return;
  }
  const Mosk::DAL::Line::Coordinates l{start.x(), -start.y(), end.x(), -end.y()};
  if (LibraryCall()(kName, [&] { line_->SetLineCoordinates(l); })) emit LineCoordinatesChanged(start, end);
}

void LineAnnotation::SetLineWidth(qreal width) {
  if (!line_) return;
  if (ShapeAnnotationAccess::WriteLineWidth(LibraryCall(), *line_,
                                            "Velmora::Kax::LineAnnotation::SetLineWidth", width))
    emit LineWidthChanged(width);
}

void LineAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  if (!line_) return;
  if (ShapeAnnotationAccess::WriteLineDashPattern(
          LibraryCall(), *line_, "Velmora::Kax::LineAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void LineAnnotation::SetLineEnding(Annotations::LINE_ENDING_STYLE start, Annotations::LINE_ENDING_STYLE end) {
  if (!line_) return;
  if (ShapeAnnotationAccess::WriteLineEnding(LibraryCall(), *line_,
                                             "Velmora::Kax::LineAnnotation::SetLineEnding", start, end))
    emit EndingStyleChanged(start, end);
}

void LineAnnotation::SetEndingFillColor(const QColor& color) {
  if (!line_) return;
  if (ShapeAnnotationAccess::WriteInnerColor(LibraryCall(), *line_,
                                             "Velmora::Kax::LineAnnotation::SetEndingFillColor", color))
    emit EndingFillColorChanged(color);
}

void LineAnnotation::MoveBy(const QPointF& offset) {
  if (ShapeAnnotationAccess::SamePoint(offset, QPointF(0, 0))) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    const QVector<QPointF> points = GetLineCoordinates();
    if (points.size() == 2) emit LineCoordinatesChanged(points[0], points[1]);
    return;
  }
  // Rectangle and points are both read before the first write, so the offset is added to the old
  // position of each. Moving (10, -700) by (5, 20) gives (15, -680), which SetLineCoordinates
  // stores as (15, 680).
  const QRectF rect = GetBoundingRect();
  const QVector<QPointF> points = GetLineCoordinates();
  SetBoundingRect(rect.translated(offset), false);
  if (points.size() == 2) SetLineCoordinates(points[0] + offset, points[1] + offset, false);
}

}  // namespace Velmora::Kax
