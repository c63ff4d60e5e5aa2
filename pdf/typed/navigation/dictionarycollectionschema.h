#pragma once
// The schema of a collection: its fields by name. Fields are written in ascending byte
// order of their names whatever the order read; an entry that is not a field (a value of
// another kind, a reference to one) is kept as read and written back among them.
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionarycollectionfield.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CollectionSchema : public DictionaryBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Dictionary_CollectionSchema"; }

  Dictionary_CollectionSchema(ObjectStore* document, const COS::ObjectPtr& value);
  // Type, then the fields and the kept entries in ascending byte order of their keys.
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  SwapablePtr<Name> Type;
  NameMap<SwapablePtr<Dictionary_CollectionField>> Fields;

  const CarriedElements& GetCarried() const noexcept { return carried_; }

 private:
  CarriedElements carried_;
};

}  // namespace Velmora::Mosk::Sarn
