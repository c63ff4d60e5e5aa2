#pragma once
// Helpers shared by the operator-list tests: streams over bytes they own, values parsed
// from text, and a compact text form of operator lists for comparisons.
#include <memory>
#include <string>
#include <string_view>

#include "pdf/cos/operators.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace Velmora::Mosk::COS::Testing {

struct OwnedBytes {
  String bytes;
};

// A writable string stream over its own copy of `bytes`.
class OwnedStringBuffer : private OwnedBytes, public IO::StringBuffer {
 public:
  explicit OwnedStringBuffer(std::string_view text)
      : OwnedBytes{String(text.data(), text.size())}, StringBuffer(&bytes) {}
};

inline IO::InputStreamPtr Stream(std::string_view bytes) {
  return std::make_shared<OwnedStringBuffer>(bytes);
}

// One value parsed from PDF text.
inline ObjectPtr Parse(std::string_view text) {
  Reader reader(text);
  return reader.rw.ReadObject(false, false);
}

// "operand operand name", operands as Describe shows them.
inline std::string DescribeOperator(const Content::Operator& op) {
  std::string out;
  for (const ObjectPtr& operand : op.GetOperands()) out += (operand ? Describe(*operand) : "<empty>") + " ";
  return out + std::string(op.GetName().data(), op.GetName().size());
}

// The operators joined by " | ".
inline std::string DescribeList(const Content::Operators& list) {
  std::string out;
  for (const Content::Operator& op : list.GetOperators()) {
    if (!out.empty()) out += " | ";
    out += DescribeOperator(op);
  }
  return out;
}

}  // namespace Velmora::Mosk::COS::Testing
