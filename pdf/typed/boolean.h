#pragma once
// A boolean as a typed value of its own.
#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Boolean : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Boolean"; }

  Boolean() noexcept : CommonProperties(kSwapNormal) {}
  explicit Boolean(bool value) noexcept : CommonProperties(kSwapNormal), Value(value) {}
  // Another kind than a boolean is ERR_PDF_SYNTAX.
  Boolean(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  bool Value = false;
};

}  // namespace Velmora::Mosk::Sarn
