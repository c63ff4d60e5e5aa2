/*
 * Holds a content stream operator's name and operands, which are deep-copied with the operator so
 * that two operators never share operand objects through copying.
 */
#include "pdf/cos/operator.h"

#include "pdf/error.h"

namespace Velmora::Mosk::COS::Content {

Operator::Operator(const Operator& other) : name_(other.name_) {
  operands_.reserve(other.operands_.size());
  for (const ObjectPtr& operand : other.operands_) {
    if (!operand) {
      throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Content::Operator::Operator", __LINE__, 0,
                  "empty operand");
    }
    operands_.push_back(operand->Clone());
  }
}

Operator& Operator::operator=(const Operator& other) {
  if (this != &other) {
    // Cloning into a local first leaves this operator unchanged if an operand fails to copy. The
    // next line depends on the class having a move assignment; otherwise it would call this same
    // operator without end.
    Operator copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Indexes start at 0. The returned reference points into the operand list, so a later AddOperand
// may invalidate it.
const ObjectPtr& Operator::GetOperand(std::uint32_t index) const {
  if (index >= operands_.size()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Content::Operator::GetOperand", __LINE__, 0,
                "index past the end");
  }
  return operands_[index];
}

// Refusing empty pointers here keeps the copy constructor from failing on them later.
void Operator::AddOperand(ObjectPtr operand) {
  if (!operand) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Content::Operator::AddOperand", __LINE__, 0,
                "empty operand");
  }
  operands_.push_back(std::move(operand));
}

}  // namespace Velmora::Mosk::COS::Content
