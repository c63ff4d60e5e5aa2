#pragma once
// Small helpers over typed-object handles that the document model's classes share.
#include <string_view>

#include "pdf/string.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::DAL {

// Whether two handles hold the same object; two empty handles are not the same object.
inline bool SameObject(const Sarn::Memory::SwapablePtrBase& a, const Sarn::Memory::SwapablePtrBase& b) {
  return a.GetRep() != nullptr && a.GetRep() == b.GetRep();
}

// A new text string object holding `text`.
inline Sarn::SwapablePtr<Sarn::TextString> NewTextString(const WString& text) {
  return Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(std::u16string_view(text.data(), text.size())));
}

}  // namespace Velmora::Mosk::DAL
