#pragma once
// The entries of an untyped PDF dictionary (and of a stream's dictionary): keys in the
// order they were first set, which is the order in which they are written back, each key
// at most once. Small dictionaries are searched in place; larger ones keep a hash index
// from key to position so that look-ups stay cheap on dictionaries of many keys.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// One key (the name's bytes without "/") and its value. The key is fixed once the entry
// exists, so that the dictionary's index stays right; the value may be replaced.
class DictionaryEntry {
 public:
  const String& GetKey() const { return key_; }
  const ObjectPtr& GetValue() const { return value_; }
  // Replaces the value in place. A stream is ERR_WRONG_PARAM (streams are always
  // indirect); an empty pointer is stored as it is, and read back as ERR_INCONSISTENCY.
  void SetValue(ObjectPtr value);

 private:
  friend class Dictionary;
  friend class Object;
  DictionaryEntry(String key, ObjectPtr value) : key_(std::move(key)), value_(std::move(value)) {}

  String key_;
  ObjectPtr value_;
};

class Dictionary {
 public:
  using Entry = DictionaryEntry;
  using EntryList = std::vector<Entry, Memory::Allocator<Entry>>;
  using iterator = EntryList::iterator;
  using const_iterator = EntryList::const_iterator;

  Dictionary();
  // Deep copies: keys and order kept, every value copied into a new object. An entry
  // with an empty value in the source is ERR_INCONSISTENCY.
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  Dictionary(Dictionary&& other) noexcept;
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary();

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  // The value stored under `key` (exact byte comparison), or an empty pointer when the
  // key is absent. An entry holding an empty value is ERR_INCONSISTENCY.
  ObjectPtr Get(std::string_view key) const;
  // The value of the first entry, in dictionary order, whose key is `key1`, or `key2` or
  // `key3` when those are not empty; used with a full key and its abbreviation
  // ("Filter", "F"). An empty pointer when none is present.
  ObjectPtr GetAny(std::string_view key1, std::string_view key2 = {}, std::string_view key3 = {}) const;
  bool Contains(std::string_view key) const { return Find(key).has_value(); }
  // The position of `key` in dictionary order.
  std::optional<std::uint32_t> Find(std::string_view key) const;
  // True once the dictionary has grown large enough to keep its hash index.
  bool IsIndexed() const { return index_ != nullptr; }

  // Replaces the value of an existing key in place, or appends a new entry last. An empty
  // value removes the key. A key holding a NUL byte or a stream value is ERR_WRONG_PARAM.
  void Set(std::string_view key, ObjectPtr value);
  // Removes the key; later entries move up one place. Nothing happens when it is absent.
  void Remove(std::string_view key);
  void Clear() noexcept;

  // The entry at `index` in dictionary order; an index past the end is ERR_WRONG_PARAM.
  const Entry& operator[](std::uint32_t index) const;
  Entry& operator[](std::uint32_t index);

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  friend class Object;
  struct Index;

  // Deep copy of `other`'s entries, whose values sit at nesting level `level` + 1.
  void CopyFrom(const Dictionary& other, int level);
  void Append(String key, ObjectPtr value);
  void RebuildIndex();

  EntryList entries_;
  // Built once the dictionary grows past a few entries; maps each key to its position.
  std::unique_ptr<Index> index_;
};

}  // namespace Velmora::Mosk::COS
