#pragma once
// A PDF array of consecutive element pairs (T1 value, T2 value), as in [ font size ... ].
// Only pairs whose both sides are accepted are kept; a trailing odd element is ignored.
#include <utility>
#include <vector>

#include "pdf/memory.h"
#include "pdf/typed/arraybase.h"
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
      T1 first = LoadElement<T1>(document, elements.Get(i), true, false);
      T2 second = LoadElement<T2>(document, elements.Get(i + 1), true, false);
      if (first.IsNotNull() && second.IsNotNull()) this->emplace_back(std::move(first), std::move(second));
    }
  }

  // Two elements per pair whose sides are both set; other pairs are skipped.
  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewArray();
    out->GetArray().Reserve(static_cast<std::uint32_t>(2 * this->size()));
    for (const auto& [first, second] : *this) {
      if (first.IsNull() || second.IsNull()) continue;
      out->GetArray().PushBack(MakeObject(first));
      out->GetArray().PushBack(MakeObject(second));
    }
    return out;
  }

  bool IsEmpty() const noexcept { return this->empty(); }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return ArrayBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::FixedArray2", {ClassNameOf<T1>(), ClassNameOf<T2>()});
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
