#pragma once
// A byte string (a file identifier, a destination name): its bytes, kept as they are.
#include <string_view>

#include "pdf/string.h"
#include "pdf/typed/stringbase.h"

namespace Velmora::Mosk::Sarn {

class ByteString : public StringBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::ByteString"; }

  ByteString() noexcept = default;
  explicit ByteString(std::string_view value) : Value(value) {}
  ByteString(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;

  Mosk::String Value;
};

}  // namespace Velmora::Mosk::Sarn
