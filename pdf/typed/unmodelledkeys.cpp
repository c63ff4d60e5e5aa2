/*
 * Keeps two lists behind one pointer: entries the key table does not list, and values carried for
 * keys given to Carry. Make allocates both on the first write, while const readers get a shared
 * empty dictionary. Collect fills the first list and AppendTo merges it into the output; carried
 * values are handed out through GetCarried instead.
 */
#include "pdf/typed/unmodelledkeys.h"

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

struct UnmodelledKeys::Kept : Mosk::Memory::MemCountable {
  COS::Dictionary entries;
  COS::Dictionary carried;
};

namespace {

const COS::Dictionary& NoEntries() noexcept {
  static const COS::Dictionary none;
  return none;
}

}  // namespace

UnmodelledKeys::UnmodelledKeys(const UnmodelledKeys& other)
    : kept_(other.kept_ ? std::make_unique<Kept>(*other.kept_) : nullptr) {}

UnmodelledKeys& UnmodelledKeys::operator=(const UnmodelledKeys& other) {
  // The new lists are built before the old ones are released, so a failed allocation leaves this
  // object as it was.
  if (this != &other) kept_ = other.kept_ ? std::make_unique<Kept>(*other.kept_) : nullptr;
  return *this;
}

// These are defaulted here because unique_ptr needs the complete Kept to destroy it.
UnmodelledKeys::UnmodelledKeys() noexcept = default;
UnmodelledKeys::UnmodelledKeys(UnmodelledKeys&& other) noexcept = default;
UnmodelledKeys& UnmodelledKeys::operator=(UnmodelledKeys&& other) noexcept = default;
UnmodelledKeys::~UnmodelledKeys() = default;

UnmodelledKeys::Kept& UnmodelledKeys::Make() {
  if (!kept_) kept_ = std::make_unique<Kept>();
  return *kept_;
}

const COS::Dictionary& UnmodelledKeys::GetEntries() const noexcept { return kept_ ? kept_->entries : NoEntries(); }

// Allocates the lists even if the caller only reads; IsEmpty still gives true until an entry is
// added.
COS::Dictionary& UnmodelledKeys::GetEntries() { return Make().entries; }

bool UnmodelledKeys::IsEmpty() const noexcept { return !kept_ || kept_->entries.IsEmpty(); }

void UnmodelledKeys::DropCarried(std::string_view key) {
  if (kept_) kept_->carried.Remove(key);
}

const COS::Dictionary& UnmodelledKeys::GetCarried() const noexcept { return kept_ ? kept_->carried : NoEntries(); }

bool UnmodelledKeys::IsStreamEncodingKey(std::string_view key) {
  return key == "Length" || key == "Filter" || key == "DecodeParms" || key == "DL" || key == "F" ||
         key == "FFilter" || key == "FDecodeParms";
}

void UnmodelledKeys::Collect(const COS::Dictionary& from, const KeyTable& table, bool isStream) {
  for (const COS::Dictionary::Entry& entry : from) {
    const Mosk::String& key = entry.GetKey();
    if (table.Models(key)) continue;
    if (isStream && IsStreamEncodingKey(key)) continue;
    Make().entries.Set(key, entry.GetValue()->Clone());
  }
}

void UnmodelledKeys::Carry(std::string_view key, const COS::ObjectPtr& value) {
  Make().carried.Set(key, value->Clone());
}

void UnmodelledKeys::AppendTo(COS::Dictionary& to) const {
  if (!kept_) return;
  for (const COS::Dictionary::Entry& entry : kept_->entries) {
    // A key already in `to` wins, so a kept entry cannot overwrite what the class itself wrote.
    if (!to.Contains(entry.GetKey())) to.Set(entry.GetKey(), entry.GetValue()->Clone());
  }
}

}  // namespace Velmora::Mosk::Sarn
