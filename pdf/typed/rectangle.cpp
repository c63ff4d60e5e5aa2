#include "pdf/typed/rectangle.h"

#include <utility>

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

Rectangle::Rectangle(double x1, double y1, double x2, double y2) noexcept
    : LLx(x1), LLy(y1), URx(x2), URy(y2) {}

Rectangle::Rectangle(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
  const COS::Array& elements = value->GetArray();
  if (elements.GetCount() != 4)
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Rectangle::Rectangle", __LINE__);
  LLx = Number(document, elements.Get(0));
  LLy = Number(document, elements.Get(1));
  URx = Number(document, elements.Get(2));
  URy = Number(document, elements.Get(3));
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

bool Rectangle::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && value->IsArray() && value->GetArray().GetCount() == 4;
}

}  // namespace Velmora::Mosk::Sarn
