/*
 * Turns C++ values and typed handles into new untyped objects for saving. The scalar makers wrap
 * the object factories, and the array makers run them once per element. MakeObject chooses between
 * null, a reference and the object's contents, and SetEntry stores that result under a key.
 */
#include "pdf/typed/writers.h"

#include <charconv>
#include <cmath>

#include "pdf/error.h"
#include "pdf/util.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

using COS::Object;
using COS::ObjectPtr;

Mosk::String FormatReal(double value) { return Util::FormatReal(value); }

ObjectPtr MakeBoolean(bool value) { return Object::NewBoolean(value); }
ObjectPtr MakeInteger(std::int32_t value) { return Object::NewInteger(value); }
ObjectPtr MakeInteger(std::int64_t value) { return Object::NewInteger(value); }
ObjectPtr MakeInteger(std::uint8_t value) { return Object::NewInteger(value); }
ObjectPtr MakeInteger(std::uint32_t value) { return Object::NewInteger(value); }
// The number is handed over as text, so FormatReal decides its digits here.
ObjectPtr MakeDouble(double value) { return Object::NewNumber(FormatReal(value)); }
ObjectPtr MakeString(std::string_view bytes) { return Object::NewString(bytes); }
ObjectPtr MakeName(std::string_view name) { return Object::NewName(name); }
ObjectPtr MakeNull() { return Object::NewNull(); }

namespace {

template <class List, class MakeOne>
ObjectPtr MakeList(const List& values, MakeOne makeOne) {
  // An empty list gives a null pointer, not an empty array, so callers must test the result before
  // using it.
  if (values.empty()) return nullptr;
  ObjectPtr array = Object::NewArray();
  COS::Array& elements = array->GetArray();
  elements.Reserve(static_cast<std::uint32_t>(values.size()));
  for (const auto& value : values) elements.PushBack(makeOne(value));
  return array;
}

}  // namespace

ObjectPtr MakeArrayOfString(const List<Mosk::String>& values) {
  return MakeList(values, [](const Mosk::String& s) { return MakeString(s); });
}
ObjectPtr MakeArrayOfName(const List<Mosk::String>& values) {
  return MakeList(values, [](const Mosk::String& s) { return MakeName(s); });
}
ObjectPtr MakeArrayOfInteger(const List<std::uint32_t>& values) {
  return MakeList(values, [](std::uint32_t v) { return MakeInteger(v); });
}
ObjectPtr MakeArrayOfInteger(const List<std::int32_t>& values) {
  return MakeList(values, [](std::int32_t v) { return MakeInteger(v); });
}
ObjectPtr MakeArrayOfInteger(const List<std::int64_t>& values) {
  return MakeList(values, [](std::int64_t v) { return MakeInteger(v); });
}
ObjectPtr MakeArrayOfDouble(const List<double>& values) {
  return MakeList(values, [](double v) { return MakeDouble(v); });
}

// Unlike the list form, a count of 0 gives an empty array, not a null pointer.
ObjectPtr MakeArrayOfDouble(std::uint32_t count, const double* values) {
  ObjectPtr array = Object::NewArray();
  array->GetArray().Reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) array->GetArray().PushBack(MakeDouble(values[i]));
  return array;
}

ObjectPtr MakeArrayOfBoolean(const bool (&values)[2]) {
  ObjectPtr array = Object::NewArray();
  array->GetArray().PushBack(MakeBoolean(values[0]));
  array->GetArray().PushBack(MakeBoolean(values[1]));
  return array;
}

ObjectPtr MakeObject(const Memory::SwapablePtrBase& pointer) {
  const Memory::ObjRep* rep = pointer.GetRep();
  // An empty handle gives a PDF null object, not a null pointer, so the result can be stored
  // directly.
  if (rep == nullptr) return MakeNull();
  // Object number 0 marks a direct object. A handle to object 12, generation 0, becomes the
  // reference 12 0 R whether or not the object is loaded.
  if (rep->objNum != 0) return Object::NewReference(rep->objNum, rep->genNum);
  // Direct objects have no store to be swapped to, so they are always in memory.
  if (rep->object == nullptr) throw Error(ERR_MM_INCONSISTENCY, "Velmora::Mosk::Sarn::MakeObject", __LINE__);
  return rep->object->SaveSerialize();
}

void SetEntry(const Memory::SwapablePtrBase& pointer, std::string_view key, COS::Dictionary& dictionary) {
  // An empty handle leaves the dictionary alone: no null is written, and an entry already under
  // the key stays.
  if (pointer.IsNull()) return;
  dictionary.Set(key, MakeObject(pointer));
}

}  // namespace Velmora::Mosk::Sarn
