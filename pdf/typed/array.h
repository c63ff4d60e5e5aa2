#pragma once
// The typed form of a PDF array whose elements are all typed pointers of one kind
// (T is a SwapablePtr<X>). Elements keep the order of the untyped array; an element X
// does not accept stays as an empty pointer in its place, and is written back as null. A
// direct element whose constructor fails also leaves an empty pointer, but its untyped
// value is carried and written back in its place (GetCarried).
#include <vector>

#include "pdf/memory.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

template <class T>
class Array : public ArrayBase, public std::vector<T, ::Velmora::Mosk::Memory::Allocator<T>> {
 public:
  using List = std::vector<T, ::Velmora::Mosk::Memory::Allocator<T>>;

  Array() = default;
  // An untyped array (otherwise ERR_WRONG_PARAM), filled strictly.
  Array(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
    Fill(document, true, value);
  }

  // Appends the elements of `value` (an array, or a reference to one), each read by its
  // loader without the check flag: references bind lazily and are never read here. Not
  // an array: false, or ERR_PDF_SYNTAX when strict. A direct element whose class fails to
  // build becomes an empty pointer with its value carried, strict or not.
  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
    COS::ObjectPtr array = ResolveForFill(document, strict, value, COS::ObjectKind::Array, &FillName);
    if (!array) return false;
    const COS::Array& elements = array->GetArray();
    this->reserve(this->size() + elements.GetCount());
    for (const COS::ObjectPtr& element : elements) {
      bool failed = false;
      this->push_back(LoadElement<T>(document, element, false, failed));
      if (failed) carried_.Keep(this->size() - 1, element);
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewArray();
    out->GetArray().Reserve(static_cast<std::uint32_t>(this->size()));
    for (std::size_t i = 0; i < this->size(); ++i) out->GetArray().PushBack(carried_.WriteSlot(i, (*this)[i]));
    return out;
  }

  const CarriedElements& GetCarried() const noexcept { return carried_; }
  CarriedElements& GetCarried() noexcept { return carried_; }

  bool IsEmpty() const noexcept { return this->empty(); }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return ArrayBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name = MakeTemplateName("Velmora::Mosk::Sarn::Array", {ClassNameOf<T>()});
    return name;
  }

 private:
  CarriedElements carried_;

  static const char* FillName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Fill");
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
