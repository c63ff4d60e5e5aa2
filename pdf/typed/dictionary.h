#pragma once
// A PDF dictionary mapping names to typed pointers of one kind (T is a SwapablePtr<X>).
// Keys are kept and written in ascending byte order, whatever the order in the file. A
// direct entry whose constructor fails is not in the map; its value is carried and
// written back under its key (GetCarried). A map made with keepUntyped carries every entry
// it cannot type.
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"

namespace Velmora::Mosk::Sarn {

template <class T>
class Dictionary : public DictionaryBase, public NameMap<T> {
 public:
  Dictionary() = default;
  // An untyped dictionary (otherwise ERR_PDF_SYNTAX), filled strictly.
  Dictionary(ObjectStore* document, const COS::ObjectPtr& value) : DictionaryBase(document, value) {
    Fill(document, true, value);
  }

  // Adds every entry X accepts (references bind unread), replacing an entry already held
  // under the key; other entries are dropped. Not a dictionary: false, or ERR_PDF_SYNTAX
  // when strict.
  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
    COS::ObjectPtr dictionary =
        ResolveForFill(document, strict, value, COS::ObjectKind::Dictionary, &FillName);
    if (!dictionary) return false;
    for (const COS::Dictionary::Entry& entry : dictionary->GetDictionary()) {
      bool failed = false;
      T pointer = LoadElement<T>(document, entry.GetValue(), false, failed);
      if (pointer.IsNotNull()) {
        carried_.Drop(entry.GetKey());
        this->insert_or_assign(entry.GetKey(), std::move(pointer));
      } else if (failed || (keepUntyped_ && entry.GetValue() && !entry.GetValue()->IsNull())) {
        this->erase(entry.GetKey());
        carried_.Keep(entry.GetKey(), entry.GetValue());
      }
    }
    return true;
  }

  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    WriteMapCarrying<T>(*this, carried_, out->GetDictionary());
    return out;
  }

  bool IsEmpty() const noexcept { return this->empty() && carried_.IsEmpty(); }
  const CarriedElements& GetCarried() const noexcept { return carried_; }
  CarriedElements& GetCarried() noexcept { return carried_; }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name = MakeTemplateName("Velmora::Mosk::Sarn::Dictionary", {ClassNameOf<T>()});
    return name;
  }

 protected:
  // For maps that must lose no entry: with `keepUntyped`, an entry X does not accept is
  // carried as read too, instead of being dropped.
  Dictionary(ObjectStore* document, const COS::ObjectPtr& value, bool keepUntyped)
      : DictionaryBase(document, value), keepUntyped_(keepUntyped) {
    Fill(document, true, value);
  }

 private:
  CarriedElements carried_;
  bool keepUntyped_ = false;

  static const char* FillName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Fill");
    return name;
  }
};

}  // namespace Velmora::Mosk::Sarn
