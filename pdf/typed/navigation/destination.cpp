/*
 * Parses an explicit destination array into a page, a fit type and operands, and builds the array
 * again from those members. The fit name decides how many operands are allowed and which member
 * each one fills, so the switch in the constructor and the one in SaveSerialize must keep the same
 * operand order. Operands left out keep their defaults and are written as null: [page /XYZ] comes
 * back as [page /XYZ null null null].
 */
#include "pdf/typed/navigation/destination.h"

#include <bit>
#include <string_view>

#include "pdf/error.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

// The positions must match FitType, since the index found here is stored as Fit: "FitR" is entry 4
// and kFitR is 4.
constexpr const char* kFitNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
constexpr const char* kDestinationConstructor = "Velmora::Mosk::Sarn::Destination::Destination";

[[noreturn]] void Malformed(int line) { throw Error(ERR_PDF_SYNTAX, kDestinationConstructor, line); }

// A NaN by its bits: every exponent bit set and a non-zero fraction.
bool IsNaN(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return (bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL && (bits & 0x000FFFFFFFFFFFFFULL) != 0;
}

// One operand as it stands (a reference is not followed): a number, or null giving `ifNull`.
double Operand(const COS::ObjectPtr& element, double ifNull) {
  if (element->IsNull()) return ifNull;
  if (!element->IsNumber()) Malformed(__LINE__);
  return element->ToDouble();
}

COS::ObjectPtr NullOr(double value, bool isNull) { return isNull ? MakeNull() : MakeDouble(value); }

}  // namespace

Destination::Destination(ObjectStore* document, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsArray()) Malformed(__LINE__);
  const COS::Array& elements = value->GetArray();
  const std::uint32_t count = elements.GetCount();
  if (count < 2) Malformed(__LINE__);

  const COS::ObjectPtr& first = elements.Get(0);
  Page = GetSwapablePtr<Dictionary_Page>(document, first, false);
  // The element is examined as null or an integer only when the loader could not make a page of
  // it.
  if (Page.IsNull()) {
    if (first->IsNull()) {
      PageIsNull = true;
    } else {
      GetInteger(document, PageNumber, true, first);
    }
  }

  const COS::ObjectPtr& name = elements.Get(1);
  if (!name->IsName()) Malformed(__LINE__);
  const std::string_view text(name->GetText().data(), name->GetText().size());
  // Fit starts as kXYZ, so without this marker an unknown name would pass for XYZ.
  Fit = -1;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kFitNames)); ++i) {
    if (text == kFitNames[i]) {
      Fit = i;
      break;
    }
  }
  if (Fit < 0) Malformed(__LINE__);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (Fit) {
    case kXYZ:
      // The count includes the page and the name, so 5 means three operands. [page /XYZ 0 792] has
      // a count of 4: Left becomes 0, Top 792, and Zoom keeps 0.
      if (count > 5) Malformed(__LINE__);
      if (count > 2) Left = Operand(elements.Get(2), nan);
      if (count > 3) Top = Operand(elements.Get(3), nan);
      if (count > 4) Zoom = Operand(elements.Get(4), 0);
      break;
    case kFit:
    case kFitB:
      if (count != 2) Malformed(__LINE__);
      break;
    case kFitH:
    case kFitBH:
      if (count > 3) Malformed(__LINE__);
      if (count > 2) Top = Operand(elements.Get(2), nan);
      break;
    case kFitV:
    case kFitBV:
      if (count > 3) Malformed(__LINE__);
      if (count > 2) Left = Operand(elements.Get(2), nan);
      break;
    case kFitR:
      // FitR is the one rectangle form and needs all four operands, in the order left, bottom,
      // right, top.
      if (count != 6) Malformed(__LINE__);
      Left = Operand(elements.Get(2), 0);
      Bottom = Operand(elements.Get(3), 0);
      Right = Operand(elements.Get(4), 0);
      Top = Operand(elements.Get(5), 0);
      break;
  }
}

const char* Destination::FitName(std::int32_t fit) noexcept {
  // Fit is a public member that can hold any number, so SaveSerialize relies on this range test
  // before the table is used.
  if (fit < 0 || fit >= static_cast<std::int32_t>(std::size(kFitNames))) return nullptr;
  return kFitNames[fit];
}

COS::ObjectPtr Destination::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& array = out->GetArray();
  // A bound Page wins over PageIsNull, and PageNumber is used only when neither applies.
  if (Page.IsNotNull()) {
    array.PushBack(MakeObject(Page));
  } else if (PageIsNull) {
    array.PushBack(MakeNull());
  } else {
    array.PushBack(MakeInteger(PageNumber));
  }
  const char* name = FitName(Fit);
  if (name == nullptr) return out;
  array.PushBack(MakeName(name));
  switch (Fit) {
    case kXYZ:
      array.PushBack(NullOr(Left, IsNaN(Left)));
      array.PushBack(NullOr(Top, IsNaN(Top)));
      // Zoom has no NaN form: 0 means the same as null in a destination, so a 0 that was read is
      // written as null.
      array.PushBack(NullOr(Zoom, Zoom == 0));
      break;
    case kFitH:
    case kFitBH:
      array.PushBack(NullOr(Top, IsNaN(Top)));
      break;
    case kFitV:
    case kFitBV:
      array.PushBack(NullOr(Left, IsNaN(Left)));
      break;
    case kFitR:
      for (double v : {Left, Bottom, Right, Top}) array.PushBack(MakeDouble(v));
      break;
    // kFit and kFitB have no operands; a value outside the table has already returned above.
    default:
      break;
  }
  return out;
}

bool Destination::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsArray(); }

}  // namespace Velmora::Mosk::Sarn
