#pragma once
// Helpers of the colour-space, function and profile tests: streams from a dictionary text
// and data, and one table row's outcome: the written text, or the error code and function.
#include <string>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn::Testing {

// A stream with the entries of `dictionary` (text for Parse) and `data`.
inline COS::ObjectPtr StreamOf(std::string_view dictionary, std::string_view data) {
  COS::ObjectPtr stream = COS::Object::NewStream(Mosk::String(data));
  const COS::ObjectPtr parsed = Parse(dictionary);
  for (const auto& entry : parsed->GetDictionary())
    stream->GetDictionary().Set(entry.GetKey(), entry.GetValue()->Clone());
  return stream;
}

// The description of a validator's reason ("" when there is none), for messages and for
// tests that look for a limit's name.
inline std::string Why(const Error& reason) { return reason.IsEmpty() ? "" : reason.ToString(); }

// "error <code> <function>" for a library error.
inline std::string Failure(const Error& e) {
  return "error " + std::to_string(e.GetCode()) + " " + e.GetFunction();
}

// What T built from `value` writes back; then T is rebuilt from that and must write the
// same again (else the outcome says so).
template <class T>
std::string Outcome(FakeStore& store, const COS::ObjectPtr& value) {
  try {
    const std::string first = Show(T(&store, value).SaveSerialize());
    COS::ObjectPtr written = T(&store, value).SaveSerialize();
    const std::string second = Show(T(&store, written).SaveSerialize());
    if (second != first) return "unstable: " + first + " then " + second;
    return first;
  } catch (const Error& e) {
    return Failure(e);
  }
}

}  // namespace Velmora::Mosk::Sarn::Testing
