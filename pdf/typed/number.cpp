/*
 * Holds a number in one of two fields, chosen by RealFlag, and writes it back from that field.
 */
#include "pdf/typed/number.h"

#include "pdf/error.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

Number::Number(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsNumber()) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::Number::Number", __LINE__);
  // The text decides, not the value: "2.0" is held as a real, "2" as an integer.
  if (value->GetText().find('.') != Mosk::String::npos) {
    SetReal(value->ToDouble());
  } else {
    SetInteger(value->ToInt());
  }
}

COS::ObjectPtr Number::SaveSerialize() const {
  return IsReal() ? MakeDouble(RealValue) : MakeInteger(IntValue);
}

bool Number::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsNumber(); }

void Number::SetInteger(std::int64_t value) noexcept {
  // Both setters clear the field they leave unused, so no old value stays behind.
  RealFlag = 0;
  IntValue = value;
  RealValue = 0;
}

void Number::SetReal(double value) noexcept {
  RealFlag = 1;
  RealValue = value;
  IntValue = 0;
}

}  // namespace Velmora::Mosk::Sarn
