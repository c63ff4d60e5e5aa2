#pragma once
// A PDF dictionary whose values are each of one of two typed kinds, in two maps: a value
// goes to the first map when T1 accepts it (references are read to decide), else to the
// second when T2 does, else it is dropped. Written back map by map, each in key order.
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"

namespace Velmora::Mosk::Sarn {

template <class T1, class T2>
class Dictionary2 : public DictionaryBase {
 public:
  Dictionary2() = default;
  Dictionary2(ObjectStore* document, const COS::ObjectPtr& value) : DictionaryBase(document, value) {
    Fill(document, true, value);
  }

  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
    COS::ObjectPtr dictionary =
        ResolveForFill(document, strict, value, COS::ObjectKind::Dictionary, &FillName);
    if (!dictionary) return false;
    for (const COS::Dictionary::Entry& entry : dictionary->GetDictionary()) {
      const Mosk::String& key = entry.GetKey();
      bool failed = false;
      if (T1 first = LoadElement<T1>(document, entry.GetValue(), true, failed); first.IsNotNull()) {
        Second.erase(key);
        First.insert_or_assign(key, std::move(first));
      } else if (T2 second = LoadElement<T2>(document, entry.GetValue(), false, failed);
                 second.IsNotNull()) {
        First.erase(key);
        Second.insert_or_assign(key, std::move(second));
      } else if (failed) {
        First.erase(key);
        Second.erase(key);
        carried_.Keep(key, entry.GetValue());
        continue;
      }
      if (First.count(key) != 0 || Second.count(key) != 0) carried_.Drop(key);
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    WriteMap<T1>(First, out->GetDictionary());
    WriteMap<T2>(Second, out->GetDictionary());
    carried_.AppendKeys(out->GetDictionary());
    return out;
  }

  bool IsEmpty() const noexcept { return First.empty() && Second.empty() && carried_.IsEmpty(); }
  // Entries whose value failed to build, written after the maps.
  const CarriedElements& GetCarried() const noexcept { return carried_; }
  CarriedElements& GetCarried() noexcept { return carried_; }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::Dictionary2", {ClassNameOf<T1>(), ClassNameOf<T2>()});
    return name;
  }

  NameMap<T1> First;
  NameMap<T2> Second;

 private:
  CarriedElements carried_;

  static const char* FillName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Fill");
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
