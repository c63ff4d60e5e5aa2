#pragma once
// A general PDF string: its bytes, kept as they are.
#include <string_view>

#include "pdf/string.h"
#include "pdf/typed/stringbase.h"

namespace Velmora::Mosk::Sarn {

class String : public StringBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::String"; }

  String() noexcept = default;
  explicit String(std::string_view value) : Value(value) {}
  String(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;

  Mosk::String Value;
};

}  // namespace Velmora::Mosk::Sarn
