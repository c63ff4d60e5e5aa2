#pragma once
// The code of the error record a call throws, shared by the engine's tests.
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/base/error.h"

namespace Velmora::Tolk::Testing {

// The code of the Velmora::Tolk::Error `f` throws; 0 when it throws none.
template <class F>
std::int32_t CodeOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

// Expects `f` to throw an error with `code`; `what` names the case in the failure.
template <class F>
void ExpectCode(F&& f, std::int32_t code, const char* what) {
  SCOPED_TRACE(what);
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), code) << e.ToString();
  }
}

}  // namespace Velmora::Tolk::Testing
