#pragma once
// A PDF number that remembers whether it was written as an integer or a real, so that it
// is written back in the same form.
#include <cstdint>

#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Number : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Number"; }

  Number() noexcept : CommonProperties(kSwapNormal) {}
  explicit Number(std::int64_t value) noexcept : CommonProperties(kSwapNormal), IntValue(value) {}
  explicit Number(double value) noexcept : CommonProperties(kSwapNormal), RealFlag(1), RealValue(value) {}
  // A number: a text holding "." is a real, any other an integer. Another kind is
  // ERR_PDF_SYNTAX.
  Number(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  bool IsReal() const noexcept { return RealFlag != 0; }
  // The value as a double (an integer converted exactly where it can be).
  double ToDouble() const noexcept { return IsReal() ? RealValue : static_cast<double>(IntValue); }
  void SetInteger(std::int64_t value) noexcept;
  void SetReal(double value) noexcept;

  std::uint8_t RealFlag = 0;
  std::int64_t IntValue = 0;  // when RealFlag is 0
  double RealValue = 0;       // when RealFlag is 1
};

}  // namespace Velmora::Mosk::Sarn
