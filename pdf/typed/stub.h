#pragma once
// A value the typed layer carries without modelling it (property lists, a blend mode
// given as an array ...): a private deep copy of the whole untyped value, of any kind.
#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Stub : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Stub"; }

  Stub() noexcept : CommonProperties(kSwapEarly) {}
  Stub(ObjectStore* document, const COS::ObjectPtr& value);

  // A new deep copy of the kept value; a default-built Stub keeps nothing, which is
  // ERR_INCONSISTENCY.
  COS::ObjectPtr SaveSerialize() const override;
  // Any direct value.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  COS::ObjectPtr Value;
};

}  // namespace Velmora::Mosk::Sarn
