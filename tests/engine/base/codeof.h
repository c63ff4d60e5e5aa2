#pragma once
// The code of the error record a call throws, shared by the engine's tests.
#include <cstdint>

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

}  // namespace Velmora::Tolk::Testing
