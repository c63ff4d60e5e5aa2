#pragma once
// A name as a typed value of its own.
#include <string_view>

#include "pdf/string.h"
#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Name : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Name"; }

  Name() noexcept : CommonProperties(kSwapNormal) {}
  explicit Name(std::string_view value) : CommonProperties(kSwapNormal), Value(value) {}
  // Another kind than a name is ERR_PDF_SYNTAX.
  Name(ObjectStore* document, const COS::ObjectPtr& value);
  // A NUL byte in Value is ERR_WRONG_PARAM.
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  Mosk::String Value;
};

}  // namespace Velmora::Mosk::Sarn
