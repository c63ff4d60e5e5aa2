#pragma once
// Scalar typed values that can stand as members of their own (indirect, alternatives,
// container elements): an integer.
#include <cstdint>

#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Integer : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Integer"; }

  Integer() noexcept : CommonProperties(kSwapNormal) {}
  explicit Integer(std::int64_t value) noexcept : CommonProperties(kSwapNormal), Value(value) {}
  // A number, cut toward zero; another kind is ERR_PDF_SYNTAX.
  Integer(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  std::int64_t Value = 0;
};

}  // namespace Velmora::Mosk::Sarn
