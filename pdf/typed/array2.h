#pragma once
// A PDF array whose elements are each of one of two typed kinds (T1 and T2 are typed
// pointers). Each element is offered to both loaders with the check flag set, so that a
// referenced object is read once to decide its kind.
#include <utility>
#include <vector>

#include "pdf/error.h"
#include "pdf/memory.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

template <class T1, class T2>
class Array2 : public ArrayBase,
               public std::vector<std::pair<T1, T2>, ::Velmora::Mosk::Memory::Allocator<std::pair<T1, T2>>> {
 public:
  Array2() = default;
  Array2(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
    Fill(document, true, value);
  }

  // Appends one pair per element: the side whose kind accepted it set, or neither. An
  // element both kinds accept is ERR_PDF_STRUCTURE when strict and an empty pair when not.
  // A direct element that a kind accepted but failed to build, and that the other kind
  // did not build, gives an empty pair with the element's value carried.
  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
    COS::ObjectPtr array = ResolveForFill(document, strict, value, COS::ObjectKind::Array, &FillName);
    if (!array) return false;
    const COS::Array& elements = array->GetArray();
    this->reserve(this->size() + elements.GetCount());
    for (const COS::ObjectPtr& element : elements) {
      bool failed = false;
      T1 first;
      T2 second;
      if (element && element->IsReference()) {
        // One fetch of the target's header decides both kinds; a failed fetch gives neither.
        if (const COS::ObjectPtr target = FetchCheckedTarget(document, element)) {
          first = T1(LoadCheckedReference(document, element, target, &T1::element_type::Accepts));
          second = T2(LoadCheckedReference(document, element, target, &T2::element_type::Accepts));
        }
      } else {
        first = LoadElement<T1>(document, element, true, failed);
        second = LoadElement<T2>(document, element, true, failed);
      }
      if (failed && first.IsNull() && second.IsNull()) carried_.Keep(this->size(), element);
      if (first.IsNotNull() && second.IsNotNull()) {
        if (strict) ThrowContainerError(ERR_PDF_STRUCTURE, &FillName, __LINE__);
        first = T1();
        second = T2();
      }
      this->emplace_back(std::move(first), std::move(second));
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewArray();
    out->GetArray().Reserve(static_cast<std::uint32_t>(this->size()));
    for (std::size_t i = 0; i < this->size(); ++i) {
      const auto& [first, second] = (*this)[i];
      out->GetArray().PushBack(first.IsNotNull() ? MakeObject(first) : carried_.WriteSlot(i, second));
    }
    return out;
  }

  const CarriedElements& GetCarried() const noexcept { return carried_; }
  CarriedElements& GetCarried() noexcept { return carried_; }

  bool IsEmpty() const noexcept { return this->empty(); }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return ArrayBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::Array2", {ClassNameOf<T1>(), ClassNameOf<T2>()});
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
