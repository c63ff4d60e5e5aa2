/*
 * Builds the four insets from an array and writes them back in the same order, which both loops
 * must keep.
 */
#include "pdf/typed/navigation/rectanglediff.h"

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

RectangleDiff::RectangleDiff(const COS::ObjectPtr& value) : RectangleDiff(nullptr, value) {}

RectangleDiff::RectangleDiff(ObjectStore*, const COS::ObjectPtr& value) : ArrayBase(nullptr, value) {
  const COS::Array& elements = value->GetArray();
  // Tested before the loop, which then asks for elements 0 to 3 only.
  if (elements.GetCount() != 4)
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::RectangleDiff::RectangleDiff", __LINE__);
  Number* const insets[] = {&Left, &Top, &Right, &Bottom};
  for (std::uint32_t i = 0; i < 4; ++i) {
    // A reference is not followed: the Number constructor refuses it.
    *insets[i] = Number(nullptr, elements.Get(i));
    // This changes the form as well as the value: -0.5 becomes the integer 0, while 0.0 stays a
    // real.
    if (insets[i]->ToDouble() < 0) insets[i]->SetInteger(0);
  }
}

COS::ObjectPtr RectangleDiff::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& elements = out->GetArray();
  elements.Reserve(4);
  for (const Number* n : {&Left, &Top, &Right, &Bottom}) elements.PushBack(n->SaveSerialize());
  return out;
}

bool RectangleDiff::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  // The elements are not looked at: an array of four names passes here, but the constructor throws
  // on its first element.
  return value && value->IsArray() && value->GetArray().GetCount() == 4;
}

}  // namespace Velmora::Mosk::Sarn
