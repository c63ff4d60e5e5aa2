#include "pdf/memory.h"
#include "pdf/fonts/fontcollector.h"
#include "pdf/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace pdf_memory_test {
using namespace Velmora::Mosk;

// The exhaustion test asks the heap for more than it has; under AddressSanitizer that
// must come back as a null block rather than end the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Every test program of the library ends with the counted total where it began: a block
// that leaks out of the counting allocator shows up here, not only under LeakSanitizer.
// The process's collection of installed fonts is made on the first use of a font cache and
// kept for the process's life; it is dropped first, so that any test run on its own
// balances.
class AllocatorBaseline : public ::testing::Environment {
 public:
  void SetUp() override { baseline_ = Memory::GetAllocatedSize(); }
  void TearDown() override {
    DAL::Helpers::Fonts::FontCollector::SetSystemFontsForTesting(nullptr);
    EXPECT_EQ(Memory::GetAllocatedSize(), baseline_) << "counted bytes leaked";
  }

 private:
  std::uint64_t baseline_ = 0;
};
const auto* const kBaseline = ::testing::AddGlobalTestEnvironment(new AllocatorBaseline);

}  // namespace

TEST(Memory, ZeroSizeAndNull) {
  const auto before = Memory::GetAllocatedSize();
  EXPECT_EQ(Memory::Allocate(0), nullptr);
  EXPECT_EQ(Memory::Allocate(0, false), nullptr);
  Memory::Free(nullptr);
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Memory, TotalReturnsExactly) {
  const auto before = Memory::GetAllocatedSize();
  void* a = Memory::Allocate(1);
  void* b = Memory::Allocate(100);
  void* c = Memory::Allocate(10000);
  EXPECT_GE(Memory::GetAllocatedSize(), before + 10101);
  Memory::Free(b);
  Memory::Free(a);
  Memory::Free(c);
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Memory, Reallocate) {
  const auto before = Memory::GetAllocatedSize();
  void* p = Memory::Reallocate(nullptr, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(Memory::GetAllocatedSize(), before + 64);
  p = Memory::Reallocate(p, 100000);
  EXPECT_GE(Memory::GetAllocatedSize(), before + 100000);
  p = Memory::Reallocate(p, 16);
  EXPECT_EQ(Memory::Reallocate(p, 0), nullptr);
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Memory, HeapExhaustion) {
  const auto before = Memory::GetAllocatedSize();
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
  EXPECT_THROW(Memory::Allocate(huge), std::bad_alloc);
  EXPECT_EQ(Memory::Allocate(huge, false), nullptr);
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Memory, TotalIsThreadSafeAndCountsStrings) {
  const auto before = Memory::GetAllocatedSize();
  auto work = [] {
    for (int i = 0; i < 20000; ++i) {
      String s(static_cast<std::size_t>(i % 300 + 20), 'x');
      std::vector<int, Memory::Allocator<int>> v(i % 50 + 1);
    }
  };
  std::thread t1(work), t2(work), t3(work);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
  String big(5000, 'y');
  EXPECT_GE(Memory::GetAllocatedSize(), before + 5000);
}

TEST(Memory, PeakIsTheHighWaterMarkSinceReset) {
  Memory::ResetPeakAllocatedSize();
  const auto before = Memory::GetAllocatedSize();
  EXPECT_GE(Memory::GetPeakAllocatedSize(), before);
  void* a = Memory::Allocate(100000);
  const auto high = Memory::GetAllocatedSize();
  Memory::Free(a);
  void* b = Memory::Reallocate(nullptr, 10);
  b = Memory::Reallocate(b, 300000);  // growing in place or by moving raises the mark too
  const auto higher = Memory::GetAllocatedSize();
  Memory::Free(b);
  EXPECT_GE(Memory::GetPeakAllocatedSize(), std::max(high, higher));
  EXPECT_GE(Memory::GetPeakAllocatedSize(), before + 300000);
  // A reset starts again from the present total; the freed blocks no longer count.
  Memory::ResetPeakAllocatedSize();
  EXPECT_LT(Memory::GetPeakAllocatedSize(), before + 100000);
}

TEST(Memory, PeakIsThreadSafe) {
  // Four threads each hold one block of 1 MB while the others allocate: the mark sees at
  // least the largest total any one moment had, and never less than one block above the
  // start however the threads interleave.
  Memory::ResetPeakAllocatedSize();
  const auto before = Memory::GetAllocatedSize();
  auto work = [] {
    for (int i = 0; i < 40; ++i) {
      void* p = Memory::Allocate(1 << 20);
      std::vector<int, Memory::Allocator<int>> v(i % 50 + 1);
      Memory::Free(p);
    }
  };
  std::thread t1(work), t2(work), t3(work), t4(work);
  t1.join();
  t2.join();
  t3.join();
  t4.join();
  EXPECT_GE(Memory::GetPeakAllocatedSize(), before + (1 << 20));
  EXPECT_LE(Memory::GetPeakAllocatedSize(), before + 4 * ((1 << 20) + 8192));
}
}  // namespace pdf_memory_test
