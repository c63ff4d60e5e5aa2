#pragma once
// Shared set-up of the filter tests: the file layer started with a deliberately small decode
// buffer, so that ordinary inputs already cross its capacity and exercise growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter::Testing {

inline constexpr std::uint32_t kSmallBufferSize = 64;

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error started = Initialize({}, kSmallBufferSize);
    ASSERT_EQ(started.GetCode(0), 0) << started.ToString();
  }
  void TearDown() override { UnInitialize(); }
};

inline String Bytes(std::string_view text) { return String(text.data(), text.size()); }
inline std::string Std(const String& s) { return std::string(s.data(), s.size()); }

// Runs `filter` on `input` expecting an error record with `code` from `function`; the data
// must come back unchanged.
inline void ExpectFilterError(const std::function<void(String&)>& filter, std::string_view input,
                              std::int32_t code, std::string_view function) {
  String data = Bytes(input);
  try {
    filter(data);
    ADD_FAILURE() << "no error for input of " << input.size() << " bytes";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), code) << e.ToString();
    EXPECT_EQ(std::string_view(e.GetFunction(0)), function);
  }
  EXPECT_EQ(Std(data), std::string(input));
}

// Deterministic pseudo-random bytes.
inline std::string NoiseBytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

}  // namespace Velmora::Mosk::COS::Filter::Testing
