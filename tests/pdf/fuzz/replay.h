#pragma once
// Replays the inputs kept in tests/data/fuzz/<target>/ through a fuzz target's own entry point,
// compiled into the ordinary test build (g++, AddressSanitizer): a test file includes this
// header, then the target's source with LLVMFuzzerTestOneInput renamed. An input that brings
// back a fixed fault fails the test through the sanitizer or the target's own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The targets' own start-up stays out of the way: the fixture starts the file layer and
// stops it again, so that later tests in the same process see it as they expect.
#define QUARLIN_FUZZ_REPLAY 1
#include "fuzz/fuzzsupport.h"

namespace Velmora::Mosk::Fuzz::Testing {

using Entry = int (*)(const std::uint8_t*, std::size_t);

class FuzzReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error started = COS::Initialize({}, 4096);
    ASSERT_TRUE(started.IsEmpty()) << started.ToString();
    COS::Filter::SetMaxOutputSizeForTesting(kOutputLimit);
  }
  void TearDown() override {
    COS::Filter::SetMaxOutputSizeForTesting(0);
    COS::UnInitialize();
  }

  // Feeds every file of tests/data/fuzz/`target` to `entry`, in name order.
  static void ReplayAll(const char* target, Entry entry) {
    const std::filesystem::path folder = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "fuzz" / target;
    std::vector<std::filesystem::path> inputs;
    for (const auto& file : std::filesystem::directory_iterator(folder)) inputs.push_back(file.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << folder;
    for (const auto& path : inputs) {
      SCOPED_TRACE(path.filename().string());
      std::ifstream in(path, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
  }
};

}  // namespace Velmora::Mosk::Fuzz::Testing
