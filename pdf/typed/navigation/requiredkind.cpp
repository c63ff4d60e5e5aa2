/*
 * Checks entries that a dictionary must have, throwing an error that carries the calling
 * constructor's name when one is absent or names no listed kind.
 */
#include "pdf/typed/navigation/requiredkind.h"

#include <string_view>

#include "pdf/error.h"
#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

std::int32_t ReadRequiredKind(ObjectStore* document, const COS::ObjectPtr& value, const char* key,
                              std::span<const char* const> names, const char* constructor) {
  const COS::ObjectPtr entry = value->GetDictionary().Get(key);
  if (!entry) throw Error(ERR_PDF_SYNTAX, constructor, __LINE__);
  Mosk::String name;
  GetName(document, name, true, entry);
  const std::string_view text(name.data(), name.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The null test comes first because a string view cannot be compared with a null pointer. With
    // the names "MR" and "SR", the text "SR" gives 1.
    if (names[k] != nullptr && text == names[k]) return static_cast<std::int32_t>(k);
  }
  throw Error(ERR_PDF_SYNTAX, constructor, __LINE__);
}

void RequireKey(const COS::ObjectPtr& value, const char* key, const char* constructor) {
  if (!value->GetDictionary().Contains(key)) throw Error(ERR_PDF_SYNTAX, constructor, __LINE__);
}

}  // namespace Velmora::Mosk::Sarn
