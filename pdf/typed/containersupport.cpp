/*
 * Resolves the value a container is filled from, and holds elements that could not be typed until
 * they are written back. Kept values sit in one block made on first use, by slot number or by key,
 * and WriteSlot and AppendKeys emit clones of them. Whoever erases an array element must also call
 * EraseSlot, or later kept values keep outdated positions.
 */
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
  // Here strict mode affects only a wrong kind; a null result from ResolveReference gives null in
  // both modes.
  if (strict) throw Error(ERR_PDF_SYNTAX, fillName(), __LINE__);
  return nullptr;
}

struct CarriedElements::Kept : Mosk::Memory::MemCountable {
  std::map<std::size_t, COS::ObjectPtr> slots;
  COS::Dictionary keys;
};

CarriedElements::CarriedElements(const CarriedElements& other)
    : kept_(other.kept_ ? std::make_unique<Kept>(*other.kept_) : nullptr) {}

CarriedElements& CarriedElements::operator=(const CarriedElements& other) {
  if (this != &other) kept_ = other.kept_ ? std::make_unique<Kept>(*other.kept_) : nullptr;
  return *this;
}

CarriedElements::CarriedElements() noexcept = default;
CarriedElements::CarriedElements(CarriedElements&& other) noexcept = default;
CarriedElements& CarriedElements::operator=(CarriedElements&& other) noexcept = default;
CarriedElements::~CarriedElements() = default;

CarriedElements::Kept& CarriedElements::Make() {
  if (!kept_) kept_ = std::make_unique<Kept>();
  return *kept_;
}

// The value must not be null, and a second Keep on a slot replaces the first.
void CarriedElements::Keep(std::size_t slot, const COS::ObjectPtr& value) { Make().slots[slot] = value->Clone(); }

void CarriedElements::Keep(const Mosk::String& key, const COS::ObjectPtr& value) {
  Make().keys.Set(key, value->Clone());
}

COS::ObjectPtr CarriedElements::Get(std::size_t slot) const {
  if (!kept_) return nullptr;
  auto it = kept_->slots.find(slot);
  return it == kept_->slots.end() ? nullptr : it->second;
}

COS::ObjectPtr CarriedElements::Get(std::string_view key) const { return kept_ ? kept_->keys.Get(key) : nullptr; }

void CarriedElements::Drop(std::size_t slot) {
  if (kept_) kept_->slots.erase(slot);
}

void CarriedElements::Drop(std::string_view key) {
  if (kept_) kept_->keys.Remove(key);
}

void CarriedElements::EraseSlot(std::size_t slot) {
  if (!kept_) return;
  std::map<std::size_t, COS::ObjectPtr>& slots = kept_->slots;
  slots.erase(slot);
  // Map keys cannot change in place, so the map is rebuilt: erasing slot 2 from kept slots 1, 2
  // and 5 leaves 1 and 4. The erase comes first because a value moving from 3 to 2 would otherwise
  // find 2 taken, and emplace would drop it.
  std::map<std::size_t, COS::ObjectPtr> moved;
  for (auto& [at, value] : slots) moved.emplace(at > slot ? at - 1 : at, std::move(value));
  slots = std::move(moved);
}

void CarriedElements::Clear() noexcept {
  if (!kept_) return;
  kept_->slots.clear();
  kept_->keys.Clear();
}

// Clear empties the lists but leaves the block allocated, so the contents are tested as well as
// the pointer.
bool CarriedElements::IsEmpty() const noexcept { return !kept_ || (kept_->slots.empty() && kept_->keys.IsEmpty()); }

const COS::Dictionary& CarriedElements::GetKeys() const noexcept {
  static const COS::Dictionary none;
  return kept_ ? kept_->keys : none;
}

COS::ObjectPtr CarriedElements::WriteSlot(std::size_t slot, const Memory::SwapablePtrBase& pointer) const {
  if (pointer.IsNull()) {
    if (COS::ObjectPtr kept = Get(slot)) return kept->Clone();
  }
  return MakeObject(pointer);
}

void CarriedElements::AppendKeys(COS::Dictionary& out) const {
  if (!kept_) return;
  for (const COS::Dictionary::Entry& entry : kept_->keys) {
    // Keys already in the output win, so typed entries must be set before this runs.
    if (!out.Contains(entry.GetKey())) out.Set(entry.GetKey(), entry.GetValue()->Clone());
  }
}

void ThrowContainerError(std::int32_t code, NameGetter function, int line) {
  throw Error(code, function(), line);
}

}  // namespace Velmora::Mosk::Sarn
