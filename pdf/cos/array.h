#pragma once
// The ordered element list of an untyped PDF array.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::COS {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
using ObjectList = std::vector<ObjectPtr, Memory::Allocator<ObjectPtr>>;

class Array {
 public:
  using const_iterator = ObjectList::const_iterator;

  Array() = default;
  // Deep copies: every element is copied into a new object, in order. An empty element
  // in the source is ERR_INCONSISTENCY.
  Array(const Array& other);
  Array& operator=(const Array& other);
  Array(Array&&) noexcept = default;
  Array& operator=(Array&&) noexcept = default;
  ~Array() = default;

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(elements_.size()); }
  bool IsEmpty() const { return elements_.empty(); }

  // Appends; an empty pointer or a stream (streams are always indirect) is ERR_WRONG_PARAM.
  void PushBack(ObjectPtr value);
  // Inserts at the front, with the same checks (a filter prepended to a filter chain).
  void Insert(ObjectPtr value);
  // Replaces the element at `index`, with the same checks; an index past the end is
  // ERR_WRONG_PARAM.
  void Set(std::uint32_t index, ObjectPtr value);
  // Removes the element at `index`; later elements move forward. An index past the end is
  // ERR_WRONG_PARAM.
  void Erase(std::uint32_t index);
  void Clear() noexcept { elements_.clear(); }
  void Reserve(std::uint32_t count) { elements_.reserve(count); }

  // The element at `index`; an index past the end is ERR_WRONG_PARAM.
  const ObjectPtr& Get(std::uint32_t index) const;

  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  friend class Object;
  // Deep copy of `other`'s elements, which sit at nesting level `level` + 1.
  void CopyFrom(const Array& other, int level);

  ObjectList elements_;
};

}  // namespace Velmora::Mosk::COS
