/*
 * Reads and writes the points and the look of a polyline through the PDF library and announces
 * successful writes by signals. The library calls made here run through the function LibraryCall
 * returns, which turns a missing polyline into an error before the call is tried. Points change
 * the sign of y on the way in and out, so callers see y growing downwards while the stored values
 * grow upwards.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/polyline.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// Sizes are compared first because the loop indexes both lists by the length of the first. Order
// counts: the same points listed backwards are different.
bool PolyLineSamePoints(const QVector<QPointF>& a, const QVector<QPointF>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!ShapeAnnotationAccess::SamePoint(a[i], b[i])) return false;
  return true;
}

}  // namespace

// Both casts give null, not an exception, for an annotation of another kind. Otherwise both
// pointers share ownership of the one library object.
PolyLineAnnotation::PolyLineAnnotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page)
    : MarkupAnnotation(std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(annotation), page),
      polyline_(std::dynamic_pointer_cast<Mosk::DAL::PolyLine>(annotation)) {}

PolyLineAnnotation::~PolyLineAnnotation() = default;

// The returned function captures this object and must not outlive it. Callers here invoke it at
// once or pass it straight to a shared helper.
std::function<bool(const char*, const std::function<void()>&)> PolyLineAnnotation::LibraryCall() {
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, [&] {
      // Thrown inside the wrapped call, so that a missing polyline ends in the same way as a
      // failing library call.
      if (!polyline_) throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, function, __LINE__);
      call();
    });
  };
}

// Needs no null test of its own, because the wrapped call makes it. A stored point (10, 700) comes
// out as (10, -700).
QVector<QPointF> PolyLineAnnotation::GetPolyLine() {
  Mosk::DAL::ShapePointList points;
  if (!LibraryCall()("Velmora::Kax::PolyLineAnnotation::GetPolyLine",
                     [&] { points = polyline_->GetPoints(); }))
    return {};
  QVector<QPointF> result;
  result.reserve(qsizetype(points.size()));
  for (const Mosk::DAL::ShapePoint& point : points) result.append(QPointF(point.x, -point.y));
  return result;
}

qreal PolyLineAnnotation::GetLineWidth() {
  // The test in LibraryCall would come too late here: *polyline_ is dereferenced while the
  // arguments are formed, before the wrapped call runs. The other methods that pass *polyline_
  // need the same early return.
  if (!polyline_) return 1.0;
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *polyline_,
                                          "Velmora::Kax::PolyLineAnnotation::GetLineWidth");
}

DashPattern PolyLineAnnotation::GetLineDashPattern() {
  if (!polyline_) return {};
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *polyline_,
                                                "Velmora::Kax::PolyLineAnnotation::GetLineDashPattern");
}

void PolyLineAnnotation::GetLineEnding(Annotations::LINE_ENDING_STYLE& start,
                                       Annotations::LINE_ENDING_STYLE& end) {
  // Set before the null test, so that the caller's variables hold a valid style on the early
  // return too.
  start = end = Annotations::LineEndingNone;
  if (!polyline_) return;
  ShapeAnnotationAccess::LineEnding(LibraryCall(), *polyline_,
                                    "Velmora::Kax::PolyLineAnnotation::GetLineEnding", &start, &end);
}

QColor PolyLineAnnotation::GetEndingFillColor() {
  if (!polyline_) return QColor(Qt::transparent);
  return ShapeAnnotationAccess::InnerColor(LibraryCall(), *polyline_,
                                           "Velmora::Kax::PolyLineAnnotation::GetEndingFillColor");
}

// Compares with what the library holds now. A failed read counts as an empty list, so non-empty
// points are then still tried as a write. The signal carries the caller's points, not a fresh
// read.
void PolyLineAnnotation::SetPolyLine(const QVector<QPointF>& points, bool force) {
  if (PolyLineSamePoints(points, GetPolyLine())) {
    if (force) emit PolyLinePositionChanged(points);
    return;
  }
  Mosk::DAL::ShapePointList stored;
  stored.reserve(size_t(points.size()));
  // The reverse of the sign change in GetPolyLine: (10, 20) is stored as (10, -20).
  for (const QPointF& point : points) stored.push_back({point.x(), -point.y()});
  if (LibraryCall()("Velmora::Kax::PolyLineAnnotation::SetPolyLine", [&] { polyline_->SetPoints(stored); }))
    emit PolyLinePositionChanged(points);
}

void PolyLineAnnotation::SetLineWidth(qreal width) {
  if (!polyline_) return;
  if (ShapeAnnotationAccess::WriteLineWidth(LibraryCall(), *polyline_,
                                            "Velmora::Kax::PolyLineAnnotation::SetLineWidth", width))
    emit LineWidthChanged(width);
}

void PolyLineAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  if (!polyline_) return;
  if (ShapeAnnotationAccess::WriteLineDashPattern(
          LibraryCall(), *polyline_, "Velmora::Kax::PolyLineAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void PolyLineAnnotation::SetLineEnding(Annotations::LINE_ENDING_STYLE start,
                                       Annotations::LINE_ENDING_STYLE end) {
  if (!polyline_) return;
  if (ShapeAnnotationAccess::WriteLineEnding(LibraryCall(), *polyline_,
                                             "Velmora::Kax::PolyLineAnnotation::SetLineEnding", start, end))
    emit LineEndingStyleChanged(start, end);
}

void PolyLineAnnotation::SetEndingFillColor(const QColor& color) {
  if (!polyline_) return;
  if (ShapeAnnotationAccess::WriteInnerColor(LibraryCall(), *polyline_,
                                             "Velmora::Kax::PolyLineAnnotation::SetEndingFillColor", color))
    emit EndingFillColorChanged(color);
}

void PolyLineAnnotation::MoveBy(const QPointF& offset) {
  // Nothing is written for a zero offset, but both signals still go out, so that listeners can
  // return to the stored geometry.
  if (ShapeAnnotationAccess::SamePoint(offset, QPointF(0, 0))) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    emit PolyLinePositionChanged(GetPolyLine());
    return;
  }
  // Rectangle and points are both read before the first write, so the offset is applied to the
  // points as they were before the rectangle changed.
  const QRectF rect = GetBoundingRect();
  QVector<QPointF> points = GetPolyLine();
  SetBoundingRect(rect.translated(offset), false);
  // With an offset of (5, -3) the point (10, 20) becomes (15, 17), which SetPolyLine stores as
  // (15, -17).
  for (QPointF& point : points) point += offset;
  SetPolyLine(points, false);
}

}  // namespace Velmora::Kax
