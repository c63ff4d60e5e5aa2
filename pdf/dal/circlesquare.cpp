/*
 * Gives circle and square annotations the same set of readers and writers, one working on
 * CirclePart and the other on SquarePart. Each getter validates the handle, pins annotation_ and
 * hands the entry to a shared helper, InnerIndentOf for RD and ShapeAccess for the pen and the
 * interior colour. The setters do no checks of their own and pass their values to the inherited
 * Store methods. The two classes mirror each other, so a change to one method usually belongs in
 * its twin as well.
 */
#include "pdf/dal/circle.h"
#include "pdf/dal/square.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

namespace {

// RD read as left, bottom, right, top (the typed insets keep the file's array order under
// the names of ISO 32000's reading), returned as top, bottom, left, right.
std::array<double, 4> InnerIndentOf(const Sarn::SwapablePtr<Sarn::RectangleDiff>& rd,
                                    const std::array<double, 4>& rect, const char* function) {
  // Four times -1 tells a missing RD from an RD of four zeros, which gives four zeros.
  if (rd.IsNull()) return {-1, -1, -1, -1};
  const double left = rd->Left.ToDouble();
  const double bottom = rd->Top.ToDouble();
  const double right = rd->Right.ToDouble();
  const double top = rd->Bottom.ToDouble();
  // Rect is taken as x1, y1, x2, y2 in rising order; a reversed one has a negative width and
  // throws even with zero insets. With Rect 10 10 110 60 and RD 5 2 5 8, the sums 10 and 10 fit
  // into 100 and 50, and the result is {8, 2, 5, 5}.
  if (rect[2] - rect[0] < left + right)
    throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "insets wider than Rect");
  if (rect[3] - rect[1] < bottom + top)
    throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "insets higher than Rect");
  return {top, bottom, left, right};
}

}  // namespace

std::array<double, 4> Circle::GetInnerIndent() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Circle::GetInnerIndent";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // The function name goes along so that an error raised in the shared helper names the method
  // that was called.
  return InnerIndentOf(annotation_->CirclePart().RD, annotation_->Rect, kFunction);
}

double Circle::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Circle::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::LineWidth(annotation_->CirclePart().BS, annotation_->Border.Width, kFunction);
}

DashPattern Circle::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Circle::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Only BS is passed, with nothing from Border to fall back on, so a missing BS is an error here
  // although GetLineWidth copes with it.
  return ShapeAccess::LineDashPattern(annotation_->CirclePart().BS, kFunction);
}

std::int32_t Circle::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Circle::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::BorderStyle(annotation_->CirclePart().BS, kFunction);
}

std::vector<double> Circle::GetInteriorColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Circle::GetInteriorColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::InteriorColor(*core_, annotation_->CirclePart().IC, format, profile, kFunction);
}

std::array<double, 4> Square::GetInnerIndent() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Square::GetInnerIndent";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return InnerIndentOf(annotation_->SquarePart().RD, annotation_->Rect, kFunction);
}

double Square::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Square::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Border.Width goes along for a square that has no BS, as in the circle's reader.
  return ShapeAccess::LineWidth(annotation_->SquarePart().BS, annotation_->Border.Width, kFunction);
}

DashPattern Square::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Square::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::LineDashPattern(annotation_->SquarePart().BS, kFunction);
}

std::int32_t Square::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Square::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::BorderStyle(annotation_->SquarePart().BS, kFunction);
}

std::vector<double> Square::GetInteriorColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Square::GetInteriorColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // This is the circle's helper too, so a square without IC gives an empty vector; test for that
  // before reading components.
  return ShapeAccess::InteriorColor(*core_, annotation_->SquarePart().IC, format, profile, kFunction);
}

// ---- writers ----

void Circle::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::Circle::SetLineWidth"); }

// The phase is dropped, so a pattern set with phase 3 reads back with phase 0.
void Circle::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Circle::SetLineDashPattern");
}

void Circle::SetInteriorColor(std::int32_t format, std::int32_t profile,
                              const std::vector<double>& components) {
  StoreInteriorColor(format, profile, components, "Velmora::Mosk::DAL::Circle::SetInteriorColor");
}

void Square::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::Square::SetLineWidth"); }

void Square::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Square::SetLineDashPattern");
}

void Square::SetInteriorColor(std::int32_t format, std::int32_t profile,
                              const std::vector<double>& components) {
  // The number of components is not checked here; StoreInteriorColor receives them just as they
  // were passed.
  StoreInteriorColor(format, profile, components, "Velmora::Mosk::DAL::Square::SetInteriorColor");
}

}  // namespace Velmora::Mosk::DAL
