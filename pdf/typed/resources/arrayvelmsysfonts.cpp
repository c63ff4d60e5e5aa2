/*
 * Reads a list of font triples leniently and writes it back in the same shape. The constructor
 * drops an element that fails a check instead of refusing the whole list, so Entries may be
 * shorter than the source array. The survivors keep their order.
 */
#include "pdf/typed/resources/arrayvelmsysfonts.h"

#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Array_VelmSysFonts::Array_VelmSysFonts(ObjectStore* document, const COS::ObjectPtr& value)
    : ArrayBase(document, value) {
  for (const COS::ObjectPtr& element : value->GetArray()) {
    // The count is tested first so that the three Get calls below stay inside the array.
    if (!element->IsArray() || element->GetArray().GetCount() != 3) continue;
    const COS::Array& triple = element->GetArray();
    if (!triple.Get(0)->IsString() || !triple.Get(1)->IsBoolean() || !triple.Get(2)->IsReference()) continue;
    if (triple.Get(0)->GetString().empty()) continue;
    SwapablePtr<Dictionary_Font> font = GetSwapablePtr<Dictionary_Font>(document, triple.Get(2), true);
    if (font.IsNull()) continue;
    Entries.push_back(Entry{triple.Get(0)->GetString(), triple.Get(1)->ToBoolean(), std::move(font)});
  }
}

COS::ObjectPtr Array_VelmSysFonts::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  for (const Entry& entry : Entries) {
    // Entries is public, so a caller may have added an incomplete one; written out, it would not
    // be a triple the constructor takes.
    if (entry.FontName.empty() || entry.Font.IsNull()) continue;
    COS::ObjectPtr triple = COS::Object::NewArray();
    triple->GetArray().PushBack(MakeString(entry.FontName));
    triple->GetArray().PushBack(MakeBoolean(entry.Flag));
    triple->GetArray().PushBack(MakeObject(entry.Font));
    out->GetArray().PushBack(std::move(triple));
  }
  return out;
}

bool Array_VelmSysFonts::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return ArrayBase::Accepts(document, value);
}

}  // namespace Velmora::Mosk::Sarn
