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
      if (T1 first = LoadElement<T1>(document, entry.GetValue(), true, !strict); first.IsNotNull()) {
        Second.erase(key);
        First.insert_or_assign(key, std::move(first));
      } else if (T2 second = LoadElement<T2>(document, entry.GetValue(), false, !strict);
                 second.IsNotNull()) {
        First.erase(key);
        Second.insert_or_assign(key, std::move(second));
      }
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    WriteMap<T1>(First, out->GetDictionary());
    WriteMap<T2>(Second, out->GetDictionary());
    return out;
  }

  bool IsEmpty() const noexcept { return First.empty() && Second.empty(); }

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
  static const char* FillName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Fill");
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
