/*
 * Translates a polygon annotation between the library's point list and the scene's vertex list.
 * The library form is written closed, with the first point repeated at the end and y upwards; the
 * scene form is open, with y downwards, and GetPolygon and SetPolygon convert between them. The
 * setters emit their signal after the library call has succeeded, and MoveBy shifts the rectangle
 * first and then the vertices.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"

#include <cmath>

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/polygon.h"

namespace Velmora::Kax {

namespace {

// Largest gap per axis at which two vertices count as the same; MoveBy also uses it to tell a zero
// offset.
constexpr double kPolygonSameVertex = 1e-12;

bool PolygonNearlyEqual(const QPointF& a, const QPointF& b) {
  return std::abs(a.x() - b.x()) <= kPolygonSameVertex && std::abs(a.y() - b.y()) <= kPolygonSameVertex;
}

}  // namespace

// The base class is built first and gets its own copy of the pointer, so the later move into
// polygon_ does not empty it. The annotation must not be null, since the methods dereference
// polygon_ without a test.
PolygonAnnotation::PolygonAnnotation(std::shared_ptr<Mosk::DAL::Polygon> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), polygon_(std::move(annotation)) {}

PolygonAnnotation::~PolygonAnnotation() = default;

std::function<bool(const char*, const std::function<void()>&)> PolygonAnnotation::LibraryCall() {
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, call);
  };
}

qreal PolygonAnnotation::GetLineWidth() {
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *polygon_,
                                          "Velmora::Kax::PolygonAnnotation::GetLineWidth");
}

DashPattern PolygonAnnotation::GetLineDashPattern() {
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *polygon_,
                                                "Velmora::Kax::PolygonAnnotation::GetLineDashPattern");
}

QColor PolygonAnnotation::GetInnerColor() {
  return ShapeAnnotationAccess::InnerColor(LibraryCall(), *polygon_,
                                           "Velmora::Kax::PolygonAnnotation::GetInnerColor");
}

int PolygonAnnotation::GetIntention() {
  std::int32_t intent = IntentionNone;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::PolygonAnnotation::GetIntention",
                   [&] { intent = polygon_->GetIntent(); }))
    return IntentionNone;
  return intent;
}

QPolygonF PolygonAnnotation::GetPolygon() {
  Mosk::DAL::ShapePointList points;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::PolygonAnnotation::GetPolygon",
                   [&] { points = polygon_->GetPoints(); }))
    return QPolygonF();
  QPolygonF vertices;
  vertices.reserve(qsizetype(points.size()));
  for (const Mosk::DAL::ShapePoint& point : points) vertices.append(QPointF(point.x, -point.y));
  // Drops the closing point: stored (0, 0), (10, 0), (0, 10), (0, 0) gives three vertices. The
  // size test keeps a single point from being taken for its own duplicate.
  if (vertices.size() > 1 && PolygonNearlyEqual(vertices.first(), vertices.last())) vertices.removeLast();
  return vertices;
}

void PolygonAnnotation::SetPolygon(const QPolygonF& vertices, bool force) {
  if (vertices == GetPolygon()) {
    if (force) emit PolygonPositionChanged(vertices);
    return;
  }
  Mosk::DAL::ShapePointList points;
  points.reserve(size_t(vertices.size()) + 1);
  for (const QPointF& vertex : vertices) points.push_back({vertex.x(), -vertex.y()});
  // Closes the outline again, so three vertices are stored as four points; a list that is already
  // closed gets no second closing point.
  if (points.size() > 1 && !(points.back() == points.front())) points.push_back(points.front());
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::PolygonAnnotation::SetPolygon",
                  [&] { polygon_->SetPoints(points); }))
    emit PolygonPositionChanged(vertices);
}

void PolygonAnnotation::MoveBy(const QPointF& offset) {
  // A move of nothing writes nothing but still announces the position, so listeners can go back to
  // the model's state.
  if (std::abs(offset.x()) <= kPolygonSameVertex && std::abs(offset.y()) <= kPolygonSameVertex) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    emit PolygonPositionChanged(GetPolygon());
    return;
  }
  // Both are read before the first write, so the offset applies to the old geometry; SetPolygon
  // then compares with the library again before writing.
  const QRectF rect = GetBoundingRect();
  QPolygonF vertices = GetPolygon();
  SetBoundingRect(rect.translated(offset), false);
  vertices.translate(offset);
  SetPolygon(vertices, false);
}

void PolygonAnnotation::SetLineWidth(qreal width, bool force) {
  // Without force, an equal width is neither written nor announced; SetInnerColor follows the same
  // rule.
  if (!force && GetLineWidth() == width) return;
  if (!ShapeAnnotationAccess::WriteLineWidth(LibraryCall(), *polygon_,
                                             "Velmora::Kax::PolygonAnnotation::SetLineWidth", width))
    return;
  emit LineWidthChanged(width);
}

void PolygonAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  if (ShapeAnnotationAccess::WriteLineDashPattern(
          LibraryCall(), *polygon_, "Velmora::Kax::PolygonAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void PolygonAnnotation::SetInnerColor(const QColor& color, bool force) {
  if (!force && GetInnerColor() == color) return;
  if (!ShapeAnnotationAccess::WriteInnerColor(LibraryCall(), *polygon_,
                                              "Velmora::Kax::PolygonAnnotation::SetInnerColor", color))
    return;
  emit InnerColorChanged(color);
}

}  // namespace Velmora::Kax
