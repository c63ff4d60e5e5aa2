#pragma once
// The base of every typed dictionary. It keeps the entries its class does not model and
// writes them back after the class's own keys.
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/unmodelledkeys.h"

namespace Velmora::Mosk::Sarn {

struct KeyTable;

class DictionaryBase : public CommonProperties {
 public:
  DictionaryBase() noexcept : CommonProperties(kSwapNormal) {}
  // A value that is not a dictionary is ERR_PDF_SYNTAX.
  DictionaryBase(ObjectStore* document, const COS::ObjectPtr& value);

  // The dictionary kind alone.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
  // A dictionary whose fixed entries of `table` pass (see AcceptsKeyTable).
  static bool AcceptsTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table);

  const UnmodelledKeys& GetUnmodelledKeys() const noexcept { return unmodelled_; }
  UnmodelledKeys& GetUnmodelledKeys() noexcept { return unmodelled_; }

 protected:
  // Reads `table` from `value` into this object and keeps the keys it does not model.
  void ReadTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table);
  // A new dictionary: the entries of `table`, then the unmodelled keys.
  COS::ObjectPtr WriteTable(const KeyTable& table) const;

  UnmodelledKeys unmodelled_;
};

}  // namespace Velmora::Mosk::Sarn
