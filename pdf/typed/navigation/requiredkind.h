#pragma once
// Helpers of the media dictionaries whose S entry selects one of a few kinds, each kind
// with keys of its own (a rendition, a media clip, a media offset, a duration). Such a
// class keeps one key table per kind, in the order it writes its keys; the keys of the
// other kinds are then not modelled for that object and are carried as read.
//
//   SARN_KIND_TABLE(Dictionary_Example, DataTable,
//                   Fixed("Type", "Example"), Fixed("S", "D"), Key<&Self::D>("D"))
#include <cstdint>
#include <span>

#include "pdf/cos/object.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

// The kind that the name under `key` selects: names[k] is kind k (a null entry names
// nothing). An absent key or a name not listed is ERR_PDF_SYNTAX naming `constructor`
// (compared exactly, case included); a value that is not a name is the name reader's error.
std::int32_t ReadRequiredKind(ObjectStore* document, const COS::ObjectPtr& value, const char* key,
                              std::span<const char* const> names, const char* constructor);

// ERR_PDF_SYNTAX naming `constructor` when `value` has no entry `key`.
void RequireKey(const COS::ObjectPtr& value, const char* key, const char* constructor);

}  // namespace Velmora::Mosk::Sarn

// In a source file: a function `Function` returning a key table of `Class` made of the
// entries given (entries use `Self` for the class).
#define SARN_KIND_TABLE(Class, Function, ...)                                       \
  const ::Velmora::Mosk::Sarn::KeyTable& Function() {                               \
    using Self [[maybe_unused]] = Class;                                            \
    using namespace ::Velmora::Mosk::Sarn;                                          \
    static const MemberInfo members[] = {__VA_ARGS__};                              \
    static const KeyTable table(Class::GetTypeName(), members, std::size(members)); \
    return table;                                                                   \
  }
