#pragma once
// A PDF dictionary whose values are each of one of three typed kinds, in three maps; a
// value goes to the map of the first kind that accepts it (T1 with references read to
// decide, then T2 by its own loader form, then T3), else it is dropped.
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"

namespace Velmora::Mosk::Sarn {

template <class T1, class T2, class T3>
class Dictionary3 : public DictionaryBase {
 public:
  Dictionary3() = default;
  Dictionary3(ObjectStore* document, const COS::ObjectPtr& value) : DictionaryBase(document, value) {
    Fill(document, true, value);
  }

  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
    COS::ObjectPtr dictionary =
        ResolveForFill(document, strict, value, COS::ObjectKind::Dictionary, &FillName);
    if (!dictionary) return false;
    for (const COS::Dictionary::Entry& entry : dictionary->GetDictionary()) {
      const Mosk::String& key = entry.GetKey();
      bool failed = false;
      const COS::ObjectPtr& v = entry.GetValue();
      if (T1 first = LoadElement<T1>(document, v, true, failed); first.IsNotNull()) {
        Store(key, First, std::move(first));
      } else if (T2 second = LoadElement<T2>(document, v, false, failed); second.IsNotNull()) {
        Store(key, Second, std::move(second));
      } else if (T3 third = LoadElement<T3>(document, v, false, failed); third.IsNotNull()) {
        Store(key, Third, std::move(third));
      } else if (failed) {
        First.erase(key);
        Second.erase(key);
        Third.erase(key);
        carried_.Keep(key, v);
      }
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    WriteMap<T1>(First, out->GetDictionary());
    WriteMap<T2>(Second, out->GetDictionary());
    WriteMap<T3>(Third, out->GetDictionary());
    carried_.AppendKeys(out->GetDictionary());
    return out;
  }

  bool IsEmpty() const noexcept { return First.empty() && Second.empty() && Third.empty() && carried_.IsEmpty(); }
  // Entries whose value failed to build, written after the maps.
  const CarriedElements& GetCarried() const noexcept { return carried_; }
  CarriedElements& GetCarried() noexcept { return carried_; }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name = MakeTemplateName(
        "Velmora::Mosk::Sarn::Dictionary3", {ClassNameOf<T1>(), ClassNameOf<T2>(), ClassNameOf<T3>()});
    return name;
  }

  NameMap<T1> First;
  NameMap<T2> Second;
  NameMap<T3> Third;

 private:
  CarriedElements carried_;

  // A key stands in one map only: a later entry of the same key replaces the earlier.
  template <class T>
  void Store(const Mosk::String& key, NameMap<T>& map, T pointer) {
    First.erase(key);
    Second.erase(key);
    Third.erase(key);
    carried_.Drop(key);
    map.insert_or_assign(key, std::move(pointer));
  }

  static const char* FillName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Fill");
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
