#pragma once
// What the container templates share, kept out of the templates.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/loaders.h"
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

// The elements of a container that could not be typed, kept as read so that the
// container, and the object holding it, still reads and writes them back: a direct
// element whose own constructor failed (any container), and a tree pair whose value was
// refused (name and number tree nodes). The typed view shows an empty slot (arrays, tree
// pairs) or no entry (maps) in their place. Array slots are kept by position: a slot that
// is set again writes its typed value, and the kept value is dropped. Almost every
// container keeps nothing: the lists are made when the first value is kept.
class CarriedElements {
 public:
  CarriedElements() noexcept;
  // Copies hold lists of their own (the values shared, as the lists' copies share them).
  CarriedElements(const CarriedElements& other);
  CarriedElements& operator=(const CarriedElements& other);
  CarriedElements(CarriedElements&& other) noexcept;
  CarriedElements& operator=(CarriedElements&& other) noexcept;
  ~CarriedElements();

  void Keep(std::size_t slot, const COS::ObjectPtr& value);
  void Keep(const Mosk::String& key, const COS::ObjectPtr& value);
  // The value kept for `slot` or `key`; null when none.
  COS::ObjectPtr Get(std::size_t slot) const;
  COS::ObjectPtr Get(std::string_view key) const;
  void Drop(std::size_t slot);
  // For an array element erased at `slot`: drops its kept value and moves the kept values
  // of the slots after it one place down.
  void EraseSlot(std::size_t slot);
  void Drop(std::string_view key);
  void Clear() noexcept;
  bool IsEmpty() const noexcept;
  const COS::Dictionary& GetKeys() const noexcept;

  // The written form of a slot: the kept value when the slot is empty and one is kept,
  // else MakeObject of the slot.
  COS::ObjectPtr WriteSlot(std::size_t slot, const Memory::SwapablePtrBase& pointer) const;
  // Sets every kept key that `out` does not hold yet.
  void AppendKeys(COS::Dictionary& out) const;

 private:
  struct Kept;
  // The lists, made on first use.
  Kept& Make();

  std::unique_ptr<Kept> kept_;
};

// Loads the value of tree pair or array slot `slot` with P's loader; a value that is
// refused or fails to build is kept in `carried` (so that it is written back) and gives
// an empty pointer. Name and number tree nodes read their pair values with it and write
// them with carried.WriteSlot.
template <class P>
P LoadOrCarry(ObjectStore* document, const COS::ObjectPtr& value, bool check, CarriedElements& carried,
              std::size_t slot) {
  bool failed = false;
  P pointer = LoadElement<P>(document, value, check, failed);
  if (pointer.IsNull() && value) carried.Keep(slot, value);
  return pointer;
}

// Writes `map` with `carried`'s keys merged in, all in ascending key order; a key the map
// holds writes its typed value.
template <class T>
void WriteMapCarrying(const NameMap<T>& map, const CarriedElements& carried, COS::Dictionary& out);

}  // namespace Velmora::Mosk::Sarn

#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

template <class T>
void WriteMap(const NameMap<T>& map, COS::Dictionary& out) {
  for (const auto& [key, pointer] : map) SetEntry(pointer, key, out);
}

template <class T>
void WriteMapCarrying(const NameMap<T>& map, const CarriedElements& carried, COS::Dictionary& out) {
  if (carried.IsEmpty()) {
    WriteMap(map, out);
    return;
  }
  NameMap<const COS::ObjectPtr*> kept;
  for (const COS::Dictionary::Entry& entry : carried.GetKeys()) {
    if (map.find(entry.GetKey()) == map.end()) kept.emplace(entry.GetKey(), &entry.GetValue());
  }
  auto next = kept.begin();
  for (const auto& [key, pointer] : map) {
    for (; next != kept.end() && next->first < key; ++next) out.Set(next->first, (*next->second)->Clone());
    SetEntry(pointer, key, out);
  }
  for (; next != kept.end(); ++next) out.Set(next->first, (*next->second)->Clone());
}

}  // namespace Velmora::Mosk::Sarn
