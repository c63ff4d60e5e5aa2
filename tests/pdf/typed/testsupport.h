#pragma once
// Helpers shared by the typed layer's tests: untyped values from a compact text, and the
// code of the error a call throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::Sarn::Testing {

// Parses a small subset of PDF syntax: integers, reals, /names, (strings) without escapes,
// <hex strings>, true, false, null, "n g R", [arrays] and <<dictionaries>>.
COS::ObjectPtr Parse(std::string_view text);

// The value written back as PDF-like text, for comparisons ("<< /A 1 /B [ 2 null ] >>").
std::string Show(const COS::ObjectPtr& value);

using QuarlinTest::CodeOf;

// Builds typed value C from `input` over `store` and returns what it writes back, or
// "error <code>" when building or writing throws.
template <class C, class Store>
std::string WrittenBack(Store& store, std::string_view input) {
  try {
    C value(&store, Parse(input));
    return Show(value.SaveSerialize());
  } catch (const Error& e) {
    return "error " + std::to_string(e.GetCode());
  }
}

template <class F>
std::string FunctionOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.GetFunction();
  }
  return "";
}

}  // namespace Velmora::Mosk::Sarn::Testing
