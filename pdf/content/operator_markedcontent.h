#pragma once
// Typed marked-content operators and the compatibility-section operators (ids 160 to 171).
#include <cstdint>
#include <functional>
#include <map>

#include "pdf/content/operator.h"

namespace Velmora::Mosk::Sarn::Content {

// Inline marked-content properties: deep copies of the values, ordered by key bytes.
using PropertyMap =
    std::map<Mosk::String, COS::ObjectPtr, std::less<>, Mosk::Memory::Allocator<std::pair<const Mosk::String, COS::ObjectPtr>>>;

class Operator_MP final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_MP;
  explicit Operator_MP(const UntypedOperator& op);
  Operator_MP(const Operator_MP&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String tag;
};

class Operator_BMC final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_BMC;
  explicit Operator_BMC(const UntypedOperator& op);
  Operator_BMC(const Operator_BMC&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String tag;
};

// A tag with properties, given inline as a dictionary or by name in the resources.
// Strict mode refuses PDF versions below 1.2.
class Operator_DP final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_DP;
  Operator_DP(const UntypedOperator& op, std::int32_t version, bool strict);
  Operator_DP(const Operator_DP& other);
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String tag;
  PropertyMap properties;
  // Empty when the properties are inline.
  Mosk::String propertiesName;
};

class Operator_BDC final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_BDC;
  Operator_BDC(const UntypedOperator& op, std::int32_t version, bool strict);
  Operator_BDC(const Operator_BDC& other);
  void SaveSerialize(UntypedOperator& out) const override;

  Mosk::String tag;
  PropertyMap properties;
  Mosk::String propertiesName;
};

class Operator_EMC final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_EMC;
  explicit Operator_EMC(const UntypedOperator& op);
  Operator_EMC(const Operator_EMC&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_BX final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_BX;
  explicit Operator_BX(const UntypedOperator& op);
  Operator_BX(const Operator_BX&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

class Operator_EX final : public Operator {
 public:
  static constexpr std::int32_t kId = kOperator_EX;
  explicit Operator_EX(const UntypedOperator& op);
  Operator_EX(const Operator_EX&) = default;
  void SaveSerialize(UntypedOperator& out) const override;
};

}  // namespace Velmora::Mosk::Sarn::Content
