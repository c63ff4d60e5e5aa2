#include "pdf/typed/containersupport.h"

#include "pdf/error.h"
#include "pdf/typed/readers.h"

namespace Velmora::Mosk::Sarn {

COS::ObjectPtr ResolveForFill(ObjectStore* document, bool strict, const COS::ObjectPtr& value,
                              COS::ObjectKind kind, NameGetter fillName) {
  if (!value) return nullptr;
  COS::ObjectPtr resolved = ResolveReference(document, strict, value);
  if (!resolved) return nullptr;
  if (resolved->Is(kind)) return resolved;
  if (strict) throw Error(ERR_PDF_SYNTAX, fillName(), __LINE__);
  return nullptr;
}

void ThrowContainerError(std::int32_t code, NameGetter function, int line) {
  throw Error(code, function(), line);
}

}  // namespace Velmora::Mosk::Sarn
