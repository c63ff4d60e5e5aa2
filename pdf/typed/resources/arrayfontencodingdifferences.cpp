/*
 * Converts a font's Differences array to a map and back. The constructor makes one pass with a
 * running code that survives from element to element, while SaveSerialize walks the sorted map and
 * emits a number just where a run begins. The element order and redundant numbers of the source
 * are therefore not kept.
 */
#include "pdf/typed/resources/arrayfontencodingdifferences.h"

#include "pdf/error.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Array_Font_Encoding_Differences::Array_Font_Encoding_Differences(ObjectStore* document,
                                                                 const COS::ObjectPtr& value)
    : ArrayBase(document, value) {
  std::uint8_t code = 0;
  for (const COS::ObjectPtr& element : value->GetArray()) {
    const COS::ObjectPtr item = element->IsReference() ? ResolveReference(document, true, element) : element;
    if (item && item->IsNumber()) {
      // The cast keeps the low eight bits, so 321 is taken as 65.
      code = static_cast<std::uint8_t>(item->ToInt());
    } else if (item && item->IsName()) {
      // A later name for the same code replaces the earlier one.
      Differences.insert_or_assign(code, item->GetName());
      ++code;
    } else {
      throw Error(ERR_PDF_SYNTAX,
                  "Velmora::Mosk::Sarn::Array_Font_Encoding_Differences::Array_Font_Encoding_Differences",
                  __LINE__);
    }
  }
}

COS::ObjectPtr Array_Font_Encoding_Differences::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& array = out->GetArray();
  // Starting at -2 makes code 0 open a run; with -1 its number would be left out.
  int previous = -2;
  for (const auto& [code, name] : Differences) {
    if (code != previous + 1) array.PushBack(MakeInteger(code));
    array.PushBack(MakeName(name));
    previous = code;
  }
  return out;
}

bool Array_Font_Encoding_Differences::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return ArrayBase::Accepts(document, value);
}

}  // namespace Velmora::Mosk::Sarn
