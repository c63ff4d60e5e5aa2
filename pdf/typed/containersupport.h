#pragma once
// What the container templates share, kept out of the templates.
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

// The value a container's Fill reads: `value` itself, or its target when it is a
// reference. Null when Fill is to return false (no value, a reference that does not
// resolve leniently, or a value not of `kind` leniently); a value not of `kind` is
// ERR_PDF_SYNTAX naming `fillName()` when strict.
COS::ObjectPtr ResolveForFill(ObjectStore* document, bool strict, const COS::ObjectPtr& value,
                              COS::ObjectKind kind, NameGetter fillName);

// Throws `code` naming `function()`.
[[noreturn]] void ThrowContainerError(std::int32_t code, NameGetter function, int line);

// The maps of the dictionary containers: keys (name bytes) in ascending byte order.
template <class T>
using NameMap = std::map<Mosk::String, T, std::less<>,
                         ::Velmora::Mosk::Memory::Allocator<std::pair<const Mosk::String, T>>>;

// Writes every entry of `map` with SetEntry, in key order.
template <class T>
void WriteMap(const NameMap<T>& map, COS::Dictionary& out);

}  // namespace Velmora::Mosk::Sarn

#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

template <class T>
void WriteMap(const NameMap<T>& map, COS::Dictionary& out) {
  for (const auto& [key, pointer] : map) SetEntry(pointer, key, out);
}

}  // namespace Velmora::Mosk::Sarn
