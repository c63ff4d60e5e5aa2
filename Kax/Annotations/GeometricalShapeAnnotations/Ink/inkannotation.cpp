/*
 * Holds the strokes of an ink annotation as lines of points and converts them to and from the
 * library's stroke lists. The y axis is negated in both directions, so the two conversions must
 * stay mirror images. Setters signal after a successful write; moving shifts the bounding
 * rectangle and the points together.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"

#include <cmath>

#include "Kax/Annotations/GeometricalShapeAnnotations/shapeannotationaccess.h"
#include "pdf/dal/ink.h"

namespace Velmora::Kax {

namespace {

constexpr double kInkSamePoint = 1e-12;

// Compares by position, so the same strokes in another order count as different. The size tests
// come first because the loops index both lists with one counter.
bool InkSameLines(const QVector<Line>& a, const QVector<Line>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (qsizetype j = 0; j < a[i].size(); ++j)
      if (std::abs(a[i][j].x() - b[i][j].x()) > kInkSamePoint ||
          std::abs(a[i][j].y() - b[i][j].y()) > kInkSamePoint)
        return false;
  }
  return true;
}

}  // namespace

InkAnnotation::InkAnnotation(std::shared_ptr<Mosk::DAL::Ink> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), ink_(std::move(annotation)) {
  // The static initialiser registers the type once per process, under both the short and the
  // qualified spelling, since Qt looks up types by name.
  static const bool registered = [] {
    qRegisterMetaType<QVector<Line>>("QVector<Line>");
    qRegisterMetaType<QVector<Line>>("QVector<Velmora::Kax::Line>");
    return true;
  }();
  (void)registered;
}

InkAnnotation::~InkAnnotation() = default;

std::function<bool(const char*, const std::function<void()>&)> InkAnnotation::LibraryCall() {
  return [this](const char* function, const std::function<void()>& call) {
    return CallLibrary(__FILE__, __LINE__, function, call);
  };
}

QVector<Line> InkAnnotation::GetLines() {
  Mosk::DAL::Ink::StrokeList strokes;
  // A failed read gives an empty list, just as an annotation without strokes does.
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::InkAnnotation::GetLines",
                   [&] { strokes = ink_->GetLines(); }))
    return {};
  QVector<Line> lines;
  lines.reserve(qsizetype(strokes.size()));
  for (const Mosk::DAL::Ink::Stroke& stroke : strokes) {
    Line line;
    line.reserve(qsizetype(stroke.size()));
    // A library point (10, 20) becomes (10, -20) here, and SetLines turns it back.
    for (const Mosk::DAL::ShapePoint& point : stroke) line.append(QPointF(point.x, -point.y));
    lines.append(line);
  }
  return lines;
}

qreal InkAnnotation::GetLineWidth() {
  return ShapeAnnotationAccess::LineWidth(LibraryCall(), *ink_, "Velmora::Kax::InkAnnotation::GetLineWidth");
}

DashPattern InkAnnotation::GetLineDashPattern() {
  return ShapeAnnotationAccess::LineDashPattern(LibraryCall(), *ink_,
                                                "Velmora::Kax::InkAnnotation::GetLineDashPattern");
}

void InkAnnotation::SetLines(const QVector<Line>& lines, bool notify, bool keepAppearance) {
  // Equal lines are not written; notify only decides whether listeners still hear of them. After a
  // real write the signal goes out whatever notify says.
  if (InkSameLines(lines, GetLines())) {
    if (notify) emit LinesPositionChanged(lines);
    return;
  }
  Mosk::DAL::Ink::StrokeList strokes;
  strokes.reserve(size_t(lines.size()));
  for (const Line& line : lines) {
    Mosk::DAL::Ink::Stroke stroke;
    stroke.reserve(size_t(line.size()));
    for (const QPointF& point : line) stroke.push_back({point.x(), -point.y()});
    strokes.push_back(std::move(stroke));
  }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::InkAnnotation::SetLines",
                  [&] { ink_->SetLines(std::move(strokes), keepAppearance); }))
    emit LinesPositionChanged(lines);
}

void InkAnnotation::MoveBy(const QPointF& offset) {
  // A move of practically nothing writes nothing but signals the current rectangle and lines, so
  // views that showed a drag can return to the model's state.
  if (std::abs(offset.x()) <= kInkSamePoint && std::abs(offset.y()) <= kInkSamePoint) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    emit LinesPositionChanged(GetLines());
    return;
  }
  // Both values are read before either is written, so the offset is applied once to the old state.
  const QRectF rect = GetBoundingRect();
  QVector<Line> lines = GetLines();
  for (Line& line : lines)
    for (QPointF& point : line) point += offset;
  SetBoundingRect(rect.translated(offset), false, true);
  // Passes keepAppearance as true, because a move changes the place of the strokes and not their
  // form.
  SetLines(lines, false, true);
}

void InkAnnotation::SetLineDashPattern(const DashPattern& pattern) {
  if (ShapeAnnotationAccess::WriteLineDashPattern(LibraryCall(), *ink_,
                                                  "Velmora::Kax::InkAnnotation::SetLineDashPattern", pattern))
    emit LineDashPatternChanged(pattern);
}

void InkAnnotation::SetLineWidth(qreal width) {
  // Writes without comparing with the current width, so an equal width is signalled too.
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::InkAnnotation::SetLineWidth",
                  [&] { ink_->SetLineWidth(width); }))
    emit LineWidthChanged(width);
}

}  // namespace Velmora::Kax
