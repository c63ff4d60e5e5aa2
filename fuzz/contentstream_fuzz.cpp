// The content-stream parser on arbitrary bytes: the operator list loaded, every inline image
// decoded through its filter chain, and the list written back, which must load again as the
// same operators.
#include <memory>

#include "fuzz/fuzzsupport.h"
#include "pdf/cos/operators.h"
#include "pdf/io/stringbuffer.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  auto bytes = std::make_shared<String>(reinterpret_cast<const char*>(data), size);
  COS::Content::Operators operators;
  // The result is ignored: after an error record, whatever operators the list holds still go
  // through the steps below.
  Fuzz::Tolerate([&] { operators.Load(std::make_shared<IO::ConstStringBuffer>(bytes.get())); });

  for (const COS::Content::Operator& op : operators.GetOperators()) {
    if (op.GetName() != COS::Content::Operators::kInlineImage) continue;
    COS::Content::Operator image = op;
    Fuzz::Tolerate([&] { operators.DecodeOperator(image); });
  }

  auto text = std::make_shared<String>();
  // A list that cannot be written leaves nothing to compare, so an error record here ends the
  // input without a failure.
  if (!Fuzz::Tolerate([&] { operators.Save(std::make_shared<IO::StringBuffer>(text.get())); })) return 0;
  COS::Content::Operators again;
  const bool loaded =
      Fuzz::Tolerate([&] { again.Load(std::make_shared<IO::ConstStringBuffer>(text.get())); });
  const auto& first = operators.GetOperators();
  const auto& second = again.GetOperators();
  // The sizes are compared first, so the loop can index both lists by the same i. Only names and
  // operand counts are checked; an operand whose value changed on the way would pass.
  bool same = loaded && first.size() == second.size();
  for (std::size_t i = 0; same && i < first.size(); ++i) {
    same = first[i].GetName() == second[i].GetName() &&
           first[i].GetOperandCount() == second[i].GetOperandCount();
  }
  if (!same) {
    // Printed before Require, which aborts. The precision bounds the output, though %s also stops
    // at the first zero byte.
    std::fprintf(stderr, "written back as: %.*s\n", static_cast<int>(text->size()), text->data());
    Fuzz::Require(loaded, "written operators load again");
    Fuzz::Require(false, "written operators load as the same operators");
  }
  return 0;
}
