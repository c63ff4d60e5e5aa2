#pragma once
// One content-stream operator with the operands that preceded it, in order. Inline images
// are one operator named "BI ID EI" whose operands are the image dictionary and the data.
#include <cstdint>

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Content {

class Operator : public Memory::MemCountable {
 public:
  Operator() = default;
  explicit Operator(String name) : name_(std::move(name)) {}
  // Deep copy: the name, and every operand copied into a new object.
  Operator(const Operator& other);
  Operator& operator=(const Operator& other);
  Operator(Operator&&) noexcept = default;
  Operator& operator=(Operator&&) noexcept = default;
  virtual ~Operator() = default;

  const String& GetName() const { return name_; }
  void SetName(String name) { name_ = std::move(name); }

  const ObjectList& GetOperands() const { return operands_; }
  std::uint32_t GetOperandCount() const { return static_cast<std::uint32_t>(operands_.size()); }
  // The operand at `index`; an index past the end is ERR_WRONG_PARAM.
  const ObjectPtr& GetOperand(std::uint32_t index) const;
  // Appends an operand; an empty pointer is ERR_WRONG_PARAM.
  void AddOperand(ObjectPtr operand);
  void ClearOperands() noexcept { operands_.clear(); }
  // Empties the name and the operands, for reuse while reading a content stream.
  void Clear() noexcept {
    name_.clear();
    operands_.clear();
  }

 private:
  String name_;
  ObjectList operands_;
};

}  // namespace Velmora::Mosk::COS::Content
