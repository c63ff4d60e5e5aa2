/*
 * Converts between a four-element PDF array and four Number members. Reading resolves each element
 * and then orders the corners; saving writes the members in their current order without sorting
 * them again.
 */
#include "pdf/typed/rectangle.h"

#include <utility>

#include "pdf/error.h"
#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

Rectangle::Rectangle(double x1, double y1, double x2, double y2) noexcept
    : LLx(x1), LLy(y1), URx(x2), URy(y2) {}

Rectangle::Rectangle(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
  const COS::Array& elements = value->GetArray();
  if (elements.GetCount() != 4)
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Rectangle::Rectangle", __LINE__);
  // Some producers write each number as an object of its own: it is read through the reference.
  const auto element = [&](std::uint32_t i) {
    // The lenient resolve turns a failed fetch into an empty value, so it is reported as a syntax
    // error of the rectangle and not as the store's error.
    COS::ObjectPtr value = ResolveReference(document, false, elements.Get(i));
    if (!value) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Rectangle::Rectangle", __LINE__);
    return Number(document, value);
  };
  LLx = element(0);
  LLy = element(1);
  URx = element(2);
  URy = element(3);
  // Each axis is ordered on its own: [100 200 50 20] becomes 50, 20, 100, 200.
  if (LLx.ToDouble() > URx.ToDouble()) std::swap(LLx, URx);
  if (LLy.ToDouble() > URy.ToDouble()) std::swap(LLy, URy);
}

COS::ObjectPtr Rectangle::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& elements = out->GetArray();
  elements.Reserve(4);
  for (const Number* n : {&LLx, &LLy, &URx, &URy}) elements.PushBack(n->SaveSerialize());
  return out;
}

// Looks only at the container and its count, so an array of four names is accepted here although
// its elements have not been checked as numbers.
bool Rectangle::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && value->IsArray() && value->GetArray().GetCount() == 4;
}

}  // namespace Velmora::Mosk::Sarn
