#pragma once
// One node of a number tree, over the type T of its values (a typed pointer). The tree is
// read and written back as it is; a child is bound lazily and never loaded here. Keys and
// limits read from a file are held as reals. A pair whose value T cannot type is kept as
// read and written back in its place, so the node (and whatever holds it) still saves.
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/error.h"
#include "pdf/memory.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/number.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

// The keys a number tree node models, for keeping the others.
const KeyTable& NumberTreeNodeKeys();

template <class T>
class Dictionary_NumberTreeNode : public DictionaryBase {
 public:
  using Node = Dictionary_NumberTreeNode<T>;
  template <class E>
  using Vector = std::vector<E, ::Velmora::Mosk::Memory::Allocator<E>>;

  Dictionary_NumberTreeNode() = default;
  Dictionary_NumberTreeNode(ObjectStore* document, const COS::ObjectPtr& value) {
    if (!value) throw Error(ERR_WRONG_PARAM, ConstructorName(), __LINE__);
    // A value of another kind is read through its entries: a stream's dictionary, else none.
    if (!value->IsDictionary() && !value->IsStream()) return;
    const COS::Dictionary& entries = value->GetDictionary();
    if (COS::ObjectPtr kids = ArrayEntry(document, entries, "Kids")) {
      const COS::Array& elements = kids->GetArray();
      Kids.reserve(elements.GetCount());
      for (const COS::ObjectPtr& element : elements)
        Kids.push_back(LoadOrCarry<SwapablePtr<Node>>(document, element, false, kidsCarried_, Kids.size()));
    }
    if (COS::ObjectPtr nums = ArrayEntry(document, entries, "Nums")) {
      const COS::Array& elements = nums->GetArray();
      const std::uint32_t count = elements.GetCount();
      Nums.reserve(count / 2);
      for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        Nums.emplace_back(Number(std::int64_t{0}), T());
        Nums.back().first = Number(ReadKey(document, elements.Get(i)));
        Nums.back().second = LoadOrCarry<T>(document, elements.Get(i + 1), false, numsCarried_, Nums.size() - 1);
      }
    }
    if (COS::ObjectPtr limits = entries.Get("Limits")) {
      List<double> numbers;
      GetArrayOfDoubleT1(document, numbers, true, limits);
      if (numbers.size() != 2) throw Error(ERR_PDF_SYNTAX, ConstructorName(), __LINE__);
      for (double n : numbers) Limits.emplace_back(n);
    }
    unmodelled_.Collect(entries, NumberTreeNodeKeys(), value->IsStream());
  }

  // Kids, Nums, Limits, then the keys the node does not model. An empty value in Nums with
  // nothing kept for it, or Limits holding other than 0 or 2 numbers: ERR_INCONSISTENCY.
  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    COS::Dictionary& entries = out->GetDictionary();
    if (!Kids.empty()) {
      COS::ObjectPtr array = COS::Object::NewArray();
      for (std::size_t i = 0; i < Kids.size(); ++i) array->GetArray().PushBack(kidsCarried_.WriteSlot(i, Kids[i]));
      entries.Set("Kids", std::move(array));
    }
    if (!Nums.empty()) {
      COS::ObjectPtr array = COS::Object::NewArray();
      for (std::size_t i = 0; i < Nums.size(); ++i) {
        const auto& [key, entry] = Nums[i];
        if (entry.IsNull() && !numsCarried_.Get(i)) throw Error(ERR_INCONSISTENCY, SaveName(), __LINE__);
        array->GetArray().PushBack(key.SaveSerialize());
        array->GetArray().PushBack(numsCarried_.WriteSlot(i, entry));
      }
      entries.Set("Nums", std::move(array));
    }
    if (Limits.size() == 2) {
      COS::ObjectPtr array = COS::Object::NewArray();
      for (const Number& n : Limits) array->GetArray().PushBack(n.SaveSerialize());
      entries.Set("Limits", std::move(array));
    } else if (!Limits.empty()) {
      throw Error(ERR_INCONSISTENCY, SaveName(), __LINE__);
    }
    unmodelled_.AppendTo(entries);
    return out;
  }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::Dictionary_NumberTreeNode", {ClassNameOf<T>()});
    return name;
  }

  // Kept values of Kids elements and Nums values that could not be typed, by position.
  const CarriedElements& GetCarriedKids() const noexcept { return kidsCarried_; }
  const CarriedElements& GetCarriedNums() const noexcept { return numsCarried_; }

  Vector<SwapablePtr<Node>> Kids;
  Vector<std::pair<Number, T>> Nums;
  Vector<Number> Limits;

 private:
  static const char* ConstructorName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Dictionary_NumberTreeNode");
    return name;
  }
  static const char* SaveName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::SaveSerialize");
    return name;
  }

  // The array under `key` (a reference resolved strictly); null when the key is absent.
  static COS::ObjectPtr ArrayEntry(ObjectStore* document, const COS::Dictionary& entries, const char* key) {
    COS::ObjectPtr value = entries.Get(key);
    if (!value) return nullptr;
    if (value->IsReference()) {
      value = ResolveReference(document, true, value);
      if (!value) throw Error(ERR_OBJECT_NOT_FOUND, ConstructorName(), __LINE__);
    }
    if (!value->IsArray()) throw Error(ERR_PDF_SYNTAX, ConstructorName(), __LINE__);
    return value;
  }

  static double ReadKey(ObjectStore* document, const COS::ObjectPtr& key) {
    if (key && key->IsReference()) {
      COS::ObjectPtr target = ResolveReference(document, true, key);
      if (!target) throw Error(ERR_OBJECT_NOT_FOUND, ConstructorName(), __LINE__);
      return target->ToDouble();
    }
    if (!key || !key->IsNumber()) throw Error(ERR_PDF_SYNTAX, ConstructorName(), __LINE__);
    return key->ToDouble();
  }

  CarriedElements kidsCarried_;
  CarriedElements numsCarried_;
};

}  // namespace Velmora::Mosk::Sarn
