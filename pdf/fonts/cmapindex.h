#pragma once
// Indexes over a CMap's entry vectors. The vectors keep their definition order and every
// lookup still answers with the first entry in that order that matches, but finds it
// without scanning every entry: characters by code length and code, ranges by code length
// and low code (with the largest high code so far, so that a search stops as soon as no
// earlier range can reach the code). Codes longer than 8 bytes, rare in practice, are
// scanned in order.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::DAL::Helpers {

inline constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();

template <class T>
using CMapVector = std::vector<T, Memory::Allocator<T>>;

// The first `n` (<= 8) bytes of `code` as a big-endian number.
inline std::uint64_t CodeKey(std::string_view code, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(code[i]);
  return v;
}

// Intervals [low, high] of 64-bit keys with their definition positions: the first position
// whose interval holds a key and that a caller's test accepts.
class IntervalIndex {
 public:
  void Clear() {
    items_.clear();
    maxHigh_.clear();
  }
  void Add(std::uint64_t low, std::uint64_t high, std::uint32_t position) { items_.push_back({low, high, position}); }
  void Build() {
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.low < b.low; });
    maxHigh_.resize(items_.size());
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) maxHigh_[i] = m = std::max(m, items_[i].high);
  }
  bool Empty() const { return items_.empty(); }

  // The smallest accepted position whose interval holds `key`, or kNoEntry; `below` bounds
  // the positions of interest (a better answer is already known).
  template <class Accept>
  std::uint32_t Find(std::uint64_t key, std::uint32_t below, Accept&& accept) const {
    auto end = std::upper_bound(items_.begin(), items_.end(), key,
                                [](std::uint64_t k, const Item& it) { return k < it.low; });
    std::uint32_t best = below;
    for (std::size_t i = static_cast<std::size_t>(end - items_.begin()); i-- > 0;) {
      if (maxHigh_[i] < key) break;
      const Item& it = items_[i];
      if (it.high >= key && it.position < best && accept(it.position)) best = it.position;
    }
    return best == below ? kNoEntry : best;
  }

 private:
  struct Item {
    std::uint64_t low;
    std::uint64_t high;
    std::uint32_t position;
  };
  CMapVector<Item> items_;
  CMapVector<std::uint64_t> maxHigh_;
};

// Character entries (anything with GetCode()) by code length and code.
template <class Entry>
class CharIndex {
 public:
  void Build(const CMapVector<Entry>& entries) {
    for (auto& l : byLength_) l.clear();
    longer_.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const String& code = entries[i].GetCode();
      if (code.size() <= 8) {
        byLength_[code.size()].push_back({CodeKey(code, code.size()), i});
      } else {
        longer_.push_back(i);
      }
    }
    for (auto& l : byLength_) {
      std::stable_sort(l.begin(), l.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
      // Only the first definition of a code can ever be found.
      l.erase(std::unique(l.begin(), l.end(), [](const Item& a, const Item& b) { return a.key == b.key; }), l.end());
    }
  }

  // The first entry whose code begins `bytes` (and, with `length` not 0, has that length).
  std::uint32_t FindPrefix(const CMapVector<Entry>& entries, std::string_view bytes, std::size_t length) const {
    std::uint32_t best = kNoEntry;
    for (std::size_t n = 1; n <= 8 && n <= bytes.size(); ++n) {
      if (length != 0 && n != length) continue;
      const auto& l = byLength_[n];
      if (l.empty()) continue;
      const std::uint64_t key = CodeKey(bytes, n);
      auto it = std::lower_bound(l.begin(), l.end(), key, [](const Item& a, std::uint64_t k) { return a.key < k; });
      if (it != l.end() && it->key == key) best = std::min(best, it->position);
    }
    for (std::uint32_t i : longer_) {
      if (i >= best) break;
      const String& code = entries[i].GetCode();
      if ((length == 0 || code.size() == length) && bytes.size() >= code.size() &&
          bytes.substr(0, code.size()) == std::string_view(code.data(), code.size())) {
        best = i;
        break;
      }
    }
    return best;
  }

 private:
  struct Item {
    std::uint64_t key;
    std::uint32_t position;
  };
  CMapVector<Item> byLength_[9];
  CMapVector<std::uint32_t> longer_;
};

// Range entries (anything with GetLow(), GetHigh(), Contains()) by code length and codes.
template <class Entry>
class RangeIndex {
 public:
  void Build(const CMapVector<Entry>& entries) {
    for (auto& l : byLength_) l.Clear();
    longer_.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const std::size_t n = entries[i].GetCodeLength();
      if (n <= 8) {
        byLength_[n].Add(CodeKey(entries[i].GetLow(), n), CodeKey(entries[i].GetHigh(), n), i);
      } else {
        longer_.push_back(i);
      }
    }
    for (auto& l : byLength_) l.Build();
  }

  // The first range that contains `bytes` (CSRange::Contains).
  std::uint32_t Find(const CMapVector<Entry>& entries, std::string_view bytes) const {
    std::uint32_t best = kNoEntry;
    for (std::size_t n = 1; n <= 8 && n <= bytes.size(); ++n) {
      const IntervalIndex& l = byLength_[n];
      if (l.Empty()) continue;
      const std::uint32_t found =
          l.Find(CodeKey(bytes, n), best, [&](std::uint32_t i) { return entries[i].Contains(bytes); });
      if (found != kNoEntry) best = found;
    }
    for (std::uint32_t i : longer_) {
      if (i >= best) break;
      if (entries[i].Contains(bytes)) {
        best = i;
        break;
      }
    }
    return best;
  }

 private:
  IntervalIndex byLength_[9];
  CMapVector<std::uint32_t> longer_;
};

// Entries by their whole Unicode destination (the first definition of each).
class UnicodeIndex {
 public:
  void Clear() { map_.clear(); }
  void Add(const WString& text, std::uint32_t position) {
    map_.emplace(std::u16string(text.data(), text.size()), position);
  }
  std::uint32_t Find(std::u16string_view text) const {
    auto it = map_.find(std::u16string(text));
    return it == map_.end() ? kNoEntry : it->second;
  }

 private:
  std::unordered_map<std::u16string, std::uint32_t> map_;
};

// Unicode ranges by the units a text must share with their destination: all but the last,
// and the high byte of the last.
template <class Entry>
class UnicodeRangeIndex {
 public:
  void Build(const CMapVector<Entry>& entries) {
    map_.clear();
    lengths_.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      std::u16string key = Key(entries[i].GetUnicode(), entries[i].GetUnicode().size());
      map_[key].push_back(i);
      if (std::find(lengths_.begin(), lengths_.end(), key.size()) == lengths_.end()) lengths_.push_back(key.size());
    }
  }
  std::uint32_t Find(const CMapVector<Entry>& entries, std::u16string_view text) const {
    std::uint32_t best = kNoEntry;
    for (std::size_t m : lengths_) {
      if (text.size() < m) continue;
      auto it = map_.find(Key(text, m));
      if (it == map_.end()) continue;
      for (std::uint32_t i : it->second) {
        if (i >= best) break;
        if (entries[i].ContainsUnicode(text)) {
          best = i;
          break;
        }
      }
    }
    return best;
  }

 private:
  template <class Text>
  static std::u16string Key(const Text& text, std::size_t m) {
    std::u16string key(text.data(), m);
    key.back() = static_cast<char16_t>(key.back() & 0xFF00);
    return key;
  }
  std::unordered_map<std::u16string, std::vector<std::uint32_t>> map_;
  std::vector<std::size_t> lengths_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
