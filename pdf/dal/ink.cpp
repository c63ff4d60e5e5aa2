/*
 * Reads and replaces the strokes of an ink annotation, converting between the flat number lists of
 * InkList and lists of points, and reads or stores the pen they are drawn with. Replacing the
 * strokes discards the drawn appearance, unless told to keep it, and begins the change before the
 * list is touched. The pen goes through helpers shared with other shapes, so only the strokes are
 * handled here.
 */
#include "pdf/dal/ink.h"

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

Ink::StrokeList Ink::GetLines() {
  Validate("Velmora::Mosk::DAL::Ink::GetLines");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& inkList = annotation_->InkPart().InkList;
  StrokeList strokes;
  strokes.reserve(inkList.size());
  for (const auto& numbers : inkList) {
    Stroke stroke;
    // Rounding up counts an unpaired last number as well: 4 numbers reserve 2 points, 5 reserve 3.
    stroke.reserve((numbers.size() + 1) / 2);
    // at() reports the unpaired last number of an odd stroke as std::out_of_range.
    for (std::size_t j = 0; j < numbers.size(); j += 2) stroke.push_back({numbers.at(j), numbers.at(j + 1)});
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

void Ink::SetLines(StrokeList strokes) { SetLines(std::move(strokes), false); }

void Ink::SetLines(StrokeList strokes, bool keepAppearance) {
  Validate("Velmora::Mosk::DAL::Ink::SetLines");
  if (!keepAppearance) RemoveAppearance();
  BeginChange();
  auto& inkList = annotation_->InkPart().InkList;
  inkList.clear();
  inkList.reserve(strokes.size());
  for (const Stroke& stroke : strokes) {
    // The array is added before its points, so an empty stroke still takes its place and later
    // strokes keep their index.
    inkList.emplace_back();
    ShapeAccess::StorePoints(inkList.back(), stroke);
  }
}

double Ink::GetLineWidth() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Ink::GetLineWidth";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Border.Width goes along as the fallback for a missing BS; the dash and style getters below
  // have no fallback and throw instead.
  return ShapeAccess::LineWidth(annotation_->InkPart().BS, annotation_->Border.Width, kFunction);
}

DashPattern Ink::GetLineDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Ink::GetLineDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::LineDashPattern(annotation_->InkPart().BS, kFunction);
}

std::int32_t Ink::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Ink::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ShapeAccess::BorderStyle(annotation_->InkPart().BS, kFunction);
}

// ---- writers ----

void Ink::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::Ink::SetLineWidth"); }

void Ink::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Ink::SetLineDashPattern");
}

}  // namespace Velmora::Mosk::DAL
