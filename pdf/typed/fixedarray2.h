#pragma once
// A PDF array of consecutive element pairs (T1 value, T2 value), as in [ font size ... ].
// Only pairs whose both sides are accepted are kept; a trailing odd element is ignored. A
// pair with a direct side whose constructor failed stays as an empty pair whose two
// values are carried and written back in its place.
#include <utility>
#include <vector>

#include "pdf/memory.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

template <class T1, class T2>
class FixedArray2
    : public ArrayBase,
      public std::vector<std::pair<T1, T2>, ::Velmora::Mosk::Memory::Allocator<std::pair<T1, T2>>> {
 public:
  FixedArray2() = default;
  FixedArray2(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
    const COS::Array& elements = value->GetArray();
    const std::uint32_t count = elements.GetCount();
    this->reserve(count / 2);
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
      bool failed = false;
      T1 first = LoadElement<T1>(document, elements.Get(i), true, failed);
      T2 second = LoadElement<T2>(document, elements.Get(i + 1), true, failed);
      if (failed) {
        COS::ObjectPtr pair = COS::Object::NewArray();
        pair->GetArray().PushBack(elements.Get(i));
        pair->GetArray().PushBack(elements.Get(i + 1));
        carried_.Keep(this->size(), pair);
        this->emplace_back();
      } else if (first.IsNotNull() && second.IsNotNull()) {
        this->emplace_back(std::move(first), std::move(second));
      }
    }
  }

  // Two elements per pair whose sides are both set; other pairs are skipped.
  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewArray();
    out->GetArray().Reserve(static_cast<std::uint32_t>(2 * this->size()));
    for (std::size_t i = 0; i < this->size(); ++i) {
      const auto& [first, second] = (*this)[i];
      if (first.IsNull() || second.IsNull()) {
        // A carried pair is kept as a two-element array of the values as read.
        if (COS::ObjectPtr kept = first.IsNull() && second.IsNull() ? carried_.Get(i) : nullptr) {
          for (const COS::ObjectPtr& element : kept->GetArray()) out->GetArray().PushBack(element->Clone());
        }
        continue;
      }
      out->GetArray().PushBack(MakeObject(first));
      out->GetArray().PushBack(MakeObject(second));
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
        MakeTemplateName("Velmora::Mosk::Sarn::FixedArray2", {ClassNameOf<T1>(), ClassNameOf<T2>()});
    return name;
  }

 private:
  CarriedElements carried_;
};

}  // namespace Velmora::Mosk::Sarn
