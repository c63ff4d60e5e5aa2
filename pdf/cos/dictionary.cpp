/*
 * Keeps entries in a vector, which fixes their order, and adds a hash index from key to position
 * once there are more than 16 of them. Every look-up by key goes through Find, which uses the
 * index if there is one and otherwise walks the vector. Methods that add, remove or copy entries
 * must therefore keep vector and index in step, also when an allocation throws. Removing entries
 * one by one never drops the index; Clear does.
 */
#include "pdf/cos/dictionary.h"

#include <functional>
#include <unordered_map>
#include <utility>

#include "pdf/cos/object.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS {

namespace {
// Up to this many entries a look-up walks the entries, which is as fast as hashing for
// the short dictionaries that make up most of a file; beyond it the index is kept.
constexpr std::size_t kIndexThreshold = 16;
}  // namespace

// Holds its own copies of the keys, so entries may move in the vector without upsetting it. The
// transparent hash and equality let Find search with a string_view without building a String
// first.
struct Dictionary::Index : Memory::MemCountable {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  std::unordered_map<String, std::uint32_t, Hash, Equal,
                     Memory::Allocator<std::pair<const String, std::uint32_t>>>
      positions;
};

void DictionaryEntry::SetValue(ObjectPtr value) {
  if (value && value->IsStream()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::DictionaryEntry::SetValue", __LINE__, 0,
                "a stream must be indirect");
  }
  value_ = std::move(value);
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete Index
// type.
Dictionary::Dictionary() = default;
Dictionary::Dictionary(Dictionary&& other) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;
Dictionary::~Dictionary() = default;

Dictionary::Dictionary(const Dictionary& other) { CopyFrom(other, 1); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    // A failed copy throws before this dictionary is touched.
    Dictionary copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Dictionary::CopyFrom(const Dictionary& other, int level) {
  EntryList copy;
  copy.reserve(other.entries_.size());
  for (const Entry& entry : other.entries_) {
    if (!entry.value_) {
      throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Dictionary::Dictionary", __LINE__, 0,
                  "empty value under key \"" + std::string(entry.key_.data(), entry.key_.size()) + "\"");
    }
    // Keys go in without a search for duplicates, since the source already holds each key once.
    // Values of a plain copy are cloned at level 2.
    copy.push_back(Entry(entry.key_, Object::CloneAt(*entry.value_, level + 1)));
  }
  entries_ = std::move(copy);
  // The old index describes the replaced entries. Dropping it before the rebuild means that, if
  // the rebuild throws, look-ups still work by walking the entries.
  index_.reset();
  if (entries_.size() > kIndexThreshold) RebuildIndex();
}

void Dictionary::RebuildIndex() {
  auto index = std::make_unique<Index>();
  index->positions.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    index->positions.emplace(entries_[i].key_, static_cast<std::uint32_t>(i));
  }
  // Stored last, so a throw while filling the new index leaves `index_` as it was.
  index_ = std::move(index);
}

std::optional<std::uint32_t> Dictionary::Find(std::string_view key) const {
  if (index_) {
    const auto found = index_->positions.find(key);
    if (found == index_->positions.end()) return std::nullopt;
    return found->second;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (std::string_view(entries_[i].key_) == key) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

ObjectPtr Dictionary::Get(std::string_view key) const {
  const auto position = Find(key);
  if (!position) return nullptr;
  // An absent key has already returned an empty pointer, so an empty value must be an error here
  // or callers could not tell the two apart.
  const ObjectPtr& value = entries_[*position].value_;
  if (!value) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Dictionary::Get", __LINE__, 0,
                "empty value under key \"" + std::string(key) + "\"");
  }
  return value;
}

ObjectPtr Dictionary::GetAny(std::string_view key1, std::string_view key2, std::string_view key3) const {
  // Keys are unique, so the earliest position among the keys present is the first
  // matching entry in dictionary order.
  std::optional<std::uint32_t> first = Find(key1);
  // With "F" at position 0 and "Filter" at 3, asking for "Filter" then "F" yields the value of
  // "F": position decides, not argument order.
  for (std::string_view key : {key2, key3}) {
    if (key.empty()) continue;
    const auto position = Find(key);
    if (position && (!first || *position < *first)) first = position;
  }
  if (!first) return nullptr;
  const Entry& entry = entries_[*first];
  if (!entry.value_) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Dictionary::GetAny", __LINE__, 0,
                "empty value under key \"" + std::string(entry.key_.data(), entry.key_.size()) + "\"");
  }
  return entry.value_;
}

void Dictionary::Set(std::string_view key, ObjectPtr value) {
  // Comes before the checks on key and value, which matter only for something about to be stored.
  if (!value) {
    Remove(key);
    return;
  }
  if (!Object::IsValidName(key)) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Dictionary::Set", __LINE__, 0,
                "a key cannot hold a NUL byte");
  }
  if (value->IsStream()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Dictionary::Set", __LINE__, 0,
                "a stream must be indirect");
  }
  if (const auto position = Find(key)) {
    // The entry stays where it is, so the index needs no update.
    entries_[*position].value_.swap(value);  // the old value is released on return
    return;
  }
  Append(String(key.data(), key.size()), std::move(value));
}

// The caller must know that the key is absent, as nothing here looks for it. The 17th entry is the
// first to trigger RebuildIndex.
void Dictionary::Append(String key, ObjectPtr value) {
  entries_.push_back(Entry(std::move(key), std::move(value)));
  if (index_) {
    try {
      index_->positions.emplace(entries_.back().key_, static_cast<std::uint32_t>(entries_.size() - 1));
    } catch (...) {
      // Taking the new entry off again keeps every entry reachable through the index, and the
      // failed call leaves the dictionary as before.
      entries_.pop_back();
      throw;
    }
  } else if (entries_.size() > kIndexThreshold) {
    try {
      RebuildIndex();
    } catch (...) {
      entries_.pop_back();
      throw;
    }
  }
}

void Dictionary::Remove(std::string_view key) {
  const auto position = Find(key);
  if (!position) return;
  // Held until the entries are consistent again: releasing it may release much more.
  ObjectPtr removed = std::move(entries_[*position].value_);
  // Done before the entry is erased, because `key` may be a view of that entry's own key.
  if (index_) index_->positions.erase(index_->positions.find(key));
  entries_.erase(entries_.begin() + *position);
  if (index_) {
    // Entries behind the gap have moved down one place. Removing position 3 of 20 brings old 4 to
    // 19 down to 3 to 18, and each gets its new position here; earlier ones are unaffected.
    for (std::size_t i = *position; i < entries_.size(); ++i) {
      index_->positions.find(entries_[i].key_)->second = static_cast<std::uint32_t>(i);
    }
  }
}

void Dictionary::Clear() noexcept {
  entries_.clear();
  index_.reset();
}

const Dictionary::Entry& Dictionary::operator[](std::uint32_t index) const {
  if (index >= entries_.size()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Dictionary::operator []", __LINE__, 0,
                "index past the end");
  }
  return entries_[index];
}

Dictionary::Entry& Dictionary::operator[](std::uint32_t index) {
  // Borrows the range check of the const version; casting const away is valid because this object
  // is not const.
  return const_cast<Entry&>(std::as_const(*this)[index]);
}

}  // namespace Velmora::Mosk::COS
