/*
 * Gives line, polygon and polyline annotations access to their geometry, pen, interior colour and
 * line endings, with each kind reading its own part of the annotation dictionary. Getters validate
 * the handle first, then read the field or pass it to a ShapeAccess helper common to the three
 * kinds, together with the method's name for errors. Geometry setters validate, remove the
 * appearance, begin the change and only then store. The other setters just forward to shared Store
 * functions.
 */
#include "pdf/dal/line.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

// ---- line ----

Line::Coordinates Line::GetLineCoordinates() {
  Validate("Velmora::Mosk::DAL::Line::GetLineCoordinates");
  // L is returned by value, so editing the result changes nothing until it is passed to
  // SetLineCoordinates.
  return annotation_->LinePart().L;
}

void Line::SetLineCoordinates(const Coordinates& coordinates) {
  Validate("Velmora::Mosk::DAL::Line::SetLineCoordinates");
  // The old appearance shows the old end points, so it must go when L is replaced. The coordinates
  // are stored as passed: nothing here compares them with the old ones or adjusts Rect to them.
  RemoveAppearance();
  BeginChange();
  annotation_->LinePart().L = coordinates;
}

double Line::GetLeaderLineLength() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetLeaderLineLength";
  Validate(kFunction);
  const auto& ll = annotation_->LinePart().LL;
  // An absent LL is an error, not a length of 0. A stored 0 is returned as 0, so a caller can tell
  // the two cases apart.
  if (ll.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no LL");
  return ll->ToDouble();
}

double Line::GetLeaderLineExtensionLength() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetLeaderLineExtensionLength";
  Validate(kFunction);
  const auto& lle = annotation_->LinePart().LLE;
  // LLE is looked at on its own: it is returned even when LL is absent, and its own absence
  // throws.
  if (lle.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no LLE");
  return lle->ToDouble();
}

// Both codes come back through the references. When validation throws, neither has been written
// and the caller's values stand.
void Line::GetLineEnding(std::int32_t& start, std::int32_t& end) {
  Validate("Velmora::Mosk::DAL::Line::GetLineEnding");
  start = static_cast<std::int32_t>(annotation_->LinePart().LE[0]);
  end = static_cast<std::int32_t>(annotation_->LinePart().LE[1]);
}

double Line::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Without BS the width of Border counts, so a Border.Width of 2 gives 2. The pin stays in scope
  // until the helper has returned, as both arguments come out of the annotation.
  return ShapeAccess::LineWidth(annotation_->LinePart().BS, annotation_->Border.Width, kFunction);
}

DashPattern Line::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Only BS is passed, not Border: without BS this throws ERR_OBJECT_NOT_FOUND, although
  // GetLineWidth still gives a width for the same line.
  return ShapeAccess::LineDashPattern(annotation_->LinePart().BS, kFunction);
}

std::int32_t Line::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Without BS the helper throws ERR_NOT_INITIALIZED rather than reporting a solid style.
  return ShapeAccess::BorderStyle(annotation_->LinePart().BS, kFunction);
}

std::vector<double> Line::GetInteriorColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Line::GetInteriorColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // The format and profile are handed on unchecked, with the core beside them. Passing kFunction
  // makes an error name this method and not the helper.
  return ShapeAccess::InteriorColor(*core_, annotation_->LinePart().IC, format, profile, kFunction);
}

// ---- polygon ----

ShapePointList Polygon::GetPoints() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetPoints";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::PointsOf(annotation_->PolygonPart().Vertices, kFunction);
}

void Polygon::SetPoints(const ShapePointList& points) {
  Validate("Velmora::Mosk::DAL::Polygon::SetPoints");
  // Validation comes before this, so a handle that fails it loses neither its appearance nor its
  // vertices.
  RemoveAppearance();
  BeginChange();
  // The points are stored as one flat run of numbers, as for an ink stroke: (1, 2) and (3, 4)
  // become 1 2 3 4.
  ShapeAccess::StorePoints(annotation_->PolygonPart().Vertices, points);
}

std::int32_t Polygon::GetIntent() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetIntent";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& it = annotation_->PolygonPart().IT;
  // IT is optional, so its absence is a normal answer and not an error, unlike a missing LL of a
  // line.
  if (it.IsNull()) return kIntentNone;
  if (it->Value == "PolygonCloud") return kIntentCloud;
  if (it->Value == "PolygonDimension") return kIntentDimension;
  // Any other name throws instead of counting as no intent. PolyLineDimension, which belongs to
  // polylines, ends here when found on a polygon.
  throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, 0, "IT is no polygon intent");
}

double Polygon::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // BS belongs to the polygon part, while Border is common to the annotation kinds here, so the
  // fallback works as it does for a line.
  return ShapeAccess::LineWidth(annotation_->PolygonPart().BS, annotation_->Border.Width, kFunction);
}

DashPattern Polygon::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::LineDashPattern(annotation_->PolygonPart().BS, kFunction);
}

std::int32_t Polygon::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::BorderStyle(annotation_->PolygonPart().BS, kFunction);
}

std::vector<double> Polygon::GetInteriorColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Polygon::GetInteriorColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::InteriorColor(*core_, annotation_->PolygonPart().IC, format, profile, kFunction);
}

// ---- polyline ----

ShapePointList PolyLine::GetPoints() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PolyLine::GetPoints";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::PointsOf(annotation_->PolyLinePart().Vertices, kFunction);
}

// The list is the method's own copy and is only read, so the caller's points stay as they were. An
// empty list is not refused here.
void PolyLine::SetPoints(ShapePointList points) {
  Validate("Velmora::Mosk::DAL::PolyLine::SetPoints");
  RemoveAppearance();
  BeginChange();
  ShapeAccess::StorePoints(annotation_->PolyLinePart().Vertices, points);
}

void PolyLine::GetLineEnding(std::int32_t& start, std::int32_t& end) {
  Validate("Velmora::Mosk::DAL::PolyLine::GetLineEnding");
  // Entry 0 belongs to the first vertex and entry 1 to the last; swapping them would turn an arrow
  // round.
  start = static_cast<std::int32_t>(annotation_->PolyLinePart().LE[0]);
  end = static_cast<std::int32_t>(annotation_->PolyLinePart().LE[1]);
}

double PolyLine::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PolyLine::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::LineWidth(annotation_->PolyLinePart().BS, annotation_->Border.Width, kFunction);
}

DashPattern PolyLine::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PolyLine::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // As with a line, a polyline without BS has a width but no dash pattern, so a caller that wants
  // both must be ready for the throw.
  return ShapeAccess::LineDashPattern(annotation_->PolyLinePart().BS, kFunction);
}

std::int32_t PolyLine::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PolyLine::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::BorderStyle(annotation_->PolyLinePart().BS, kFunction);
}

std::vector<double> PolyLine::GetInteriorColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PolyLine::GetInteriorColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::InteriorColor(*core_, annotation_->PolyLinePart().IC, format, profile, kFunction);
}

// ---- writers ----

void Line::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::Line::SetLineWidth"); }

// The phase is accepted but dropped: dashes 3 1 with phase 2 store the same as with phase 0, and
// reading the pattern back gives phase 0.
void Line::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Line::SetLineDashPattern");
}

// The number of components is not compared with the format here; all three arguments go on as
// given.
void Line::SetInteriorColor(std::int32_t format, std::int32_t profile,
                            const std::vector<double>& components) {
  StoreInteriorColor(format, profile, components, "Velmora::Mosk::DAL::Line::SetInteriorColor");
}

// The order start, end matches entries 0 and 1 that GetLineEnding reads, so the codes of a getter
// call can be passed straight back.
void Line::SetLineEnding(std::int32_t start, std::int32_t end) {
  StoreLineEndings(start, end, "Velmora::Mosk::DAL::Line::SetLineEnding");
}

void Polygon::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::Polygon::SetLineWidth"); }

void Polygon::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Polygon::SetLineDashPattern");
}

void Polygon::SetInteriorColor(std::int32_t format, std::int32_t profile,
                               const std::vector<double>& components) {
  StoreInteriorColor(format, profile, components, "Velmora::Mosk::DAL::Polygon::SetInteriorColor");
}

void PolyLine::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::PolyLine::SetLineWidth"); }

void PolyLine::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::PolyLine::SetLineDashPattern");
}

void PolyLine::SetInteriorColor(std::int32_t format, std::int32_t profile,
                                const std::vector<double>& components) {
  StoreInteriorColor(format, profile, components, "Velmora::Mosk::DAL::PolyLine::SetInteriorColor");
}

// Only the two outer ends of a polyline carry an ending, so one pair is enough however many
// vertices there are.
void PolyLine::SetLineEnding(std::int32_t start, std::int32_t end) {
  StoreLineEndings(start, end, "Velmora::Mosk::DAL::PolyLine::SetLineEnding");
}

}  // namespace Velmora::Mosk::DAL
