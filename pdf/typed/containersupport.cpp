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

void CarriedElements::Keep(std::size_t slot, const COS::ObjectPtr& value) { slots_[slot] = value->Clone(); }

void CarriedElements::Keep(const Mosk::String& key, const COS::ObjectPtr& value) {
  keys_.Set(key, value->Clone());
}

COS::ObjectPtr CarriedElements::Get(std::size_t slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : it->second;
}

COS::ObjectPtr CarriedElements::Get(std::string_view key) const { return keys_.Get(key); }

void CarriedElements::Drop(std::string_view key) { keys_.Remove(key); }

void CarriedElements::EraseSlot(std::size_t slot) {
  slots_.erase(slot);
  std::map<std::size_t, COS::ObjectPtr> moved;
  for (auto& [at, value] : slots_) moved.emplace(at > slot ? at - 1 : at, std::move(value));
  slots_ = std::move(moved);
}

void CarriedElements::Clear() noexcept {
  slots_.clear();
  keys_.Clear();
}

COS::ObjectPtr CarriedElements::WriteSlot(std::size_t slot, const Memory::SwapablePtrBase& pointer) const {
  if (pointer.IsNull()) {
    if (COS::ObjectPtr kept = Get(slot)) return kept->Clone();
  }
  return MakeObject(pointer);
}

void CarriedElements::AppendKeys(COS::Dictionary& out) const {
  for (const COS::Dictionary::Entry& entry : keys_) {
    if (!out.Contains(entry.GetKey())) out.Set(entry.GetKey(), entry.GetValue()->Clone());
  }
}

void ThrowContainerError(std::int32_t code, NameGetter function, int line) {
  throw Error(code, function(), line);
}

}  // namespace Velmora::Mosk::Sarn
