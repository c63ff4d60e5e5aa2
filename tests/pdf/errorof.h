#pragma once
// The error record a call throws, for the PDF library's tests.
#include <cstdint>

#include "pdf/error.h"

namespace QuarlinTest {

// The Velmora::Mosk::Error `f` throws; an empty record when it throws none.
template <class F>
Velmora::Mosk::Error ErrorOf(F&& f) {
  try {
    f();
  } catch (const Velmora::Mosk::Error& e) {
    return e;
  }
  return Velmora::Mosk::Error();
}

// The code of the error `f` throws; 0 when it throws none.
template <class F>
std::int32_t CodeOf(F&& f) {
  return ErrorOf(f).GetCode();
}

}  // namespace QuarlinTest
