/*
 * Edits and copies the element list of an array while keeping out empty pointers and direct
 * streams. Each method that puts an element in runs the same check before it touches the list, so
 * a rejected element leaves the list as it was. Copying is deep and builds a separate list first,
 * which then replaces the old one.
 */
#include "pdf/cos/array.h"

#include "pdf/cos/object.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS {

namespace {
void CheckElement(const ObjectPtr& value, const char* function, int line) {
  if (!value) throw Error(ERR_WRONG_PARAM, function, line, 0, "empty element");
  if (value->IsStream()) throw Error(ERR_WRONG_PARAM, function, line, 0, "a stream must be indirect");
}
}  // namespace

Array::Array(const Array& other) { CopyFrom(other, 1); }

Array& Array::operator=(const Array& other) {
  if (this != &other) {
    // The copy is complete before the old elements are released, so a throw leaves this array
    // unchanged and `other` may even lie inside one of them.
    Array copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Array::CopyFrom(const Array& other, int level) {
  ObjectList copy;
  copy.reserve(other.elements_.size());
  for (const ObjectPtr& element : other.elements_) {
    if (!element)
      throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Array::Array", __LINE__, 0, "empty element");
    // The copy constructor starts at level 1, so the direct elements of a copied array are cloned
    // at level 2.
    copy.push_back(Object::CloneAt(*element, level + 1));
  }
  elements_ = std::move(copy);
}

void Array::PushBack(ObjectPtr value) {
  CheckElement(value, "Velmora::Mosk::COS::Array::PushBack", __LINE__);
  elements_.push_back(std::move(value));
}

void Array::Insert(ObjectPtr value) {
  CheckElement(value, "Velmora::Mosk::COS::Array::Insert", __LINE__);
  elements_.insert(elements_.begin(), std::move(value));
}

void Array::Set(std::uint32_t index, ObjectPtr value) {
  if (index >= elements_.size()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Array::Set", __LINE__, 0, "index past the end");
  }
  CheckElement(value, "Velmora::Mosk::COS::Array::Set", __LINE__);
  elements_[index] = std::move(value);
}

void Array::Erase(std::uint32_t index) {
  if (index >= elements_.size()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Array::Erase", __LINE__, 0, "index past the end");
  }
  // Held until the vector is consistent again: releasing it may release much more.
  ObjectPtr removed = std::move(elements_[index]);
  // The slot emptied above exists only until this call closes the gap.
  elements_.erase(elements_.begin() + index);
}

const ObjectPtr& Array::Get(std::uint32_t index) const {
  if (index >= elements_.size()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Array::Get", __LINE__, 0, "index past the end");
  }
  return elements_[index];
}

}  // namespace Velmora::Mosk::COS
