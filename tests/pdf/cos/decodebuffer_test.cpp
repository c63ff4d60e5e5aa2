/*
 * Checks the one decode buffer that the COS layer shares between threads, through the raw calls
 * GetBuffer, ExtendBuffer and ReleaseBuffer and through the guard DecodeBuffer. A borrower holds a
 * lock from getting the buffer until releasing it, and growing may move the block, which makes the
 * old pointer invalid. The tests follow sizes from the start-up size upwards, the refusals, and
 * the release of the lock after errors.
 */
#include "pdf/cos/decodebuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"

namespace cos_decodebuffer_test {
using namespace Velmora::Mosk;

namespace {

using QuarlinTest::ErrorOf;

// Starts the COS layer before each test and stops it afterwards. A buffer still borrowed at the
// end of a test would make the stop fail, so guards are local to the test bodies.
class SharedBuffer : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStartSize = 4096;
  void SetUp() override { ASSERT_TRUE(COS::Initialize(scratch_.Slash(), kStartSize).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(COS::UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder scratch_;
};

// Uses no fixture, so the layer is not started. The second attempt would report a busy buffer if
// the first had kept the lock.
TEST(SharedBufferBeforeStart, IsNotInitializedAndNotLeftLocked) {
  EXPECT_EQ(ErrorOf([] { COS::GetBuffer(); }).GetCode(), ERR_NOT_INITIALIZED);
  EXPECT_EQ(ErrorOf([] { COS::DecodeBuffer buffer; }).GetCode(), ERR_NOT_INITIALIZED);
}

TEST_F(SharedBuffer, RawProtocolGrowsKeepsContentsAndRefusesStalePointers) {
  // A request below the start-up size still gets the whole 4096 bytes.
  char* p = COS::GetBuffer(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(COS::GetBufferSize(p), kStartSize);
  std::memcpy(p, "decoded", 7);

  char* q = COS::ExtendBuffer(p);
  EXPECT_EQ(COS::GetBufferSize(q), 2 * kStartSize);
  EXPECT_EQ(std::string(q, 7), "decoded");
  // The block may have grown where it stood; p is then still the right pointer and there is
  // nothing stale to refuse.
  if (q != p) {
    for (auto call : std::initializer_list<std::function<void()>>{
             [&] { COS::GetBufferSize(p); }, [&] { COS::ExtendBuffer(p); }, [&] { COS::ReleaseBuffer(p); }}) {
      EXPECT_EQ(ErrorOf(call).GetCode(), ERR_WRONG_PARAM);
    }
  }
  EXPECT_EQ(ErrorOf([&] { COS::ReleaseBuffer(q + 1); }).GetCode(), ERR_WRONG_PARAM);  // lock stays taken

  q = COS::ExtendBuffer(q);
  EXPECT_EQ(COS::GetBufferSize(q), 4 * kStartSize);
  COS::ReleaseBuffer(q);
  EXPECT_EQ(ErrorOf([&] { COS::ReleaseBuffer(q); }).GetCode(), ERR_WRONG_PARAM);  // not borrowed any more

  // A request above the capacity reallocates to exactly that size; the grown block goes
  // back to the start-up size when it is released.
  char* r = COS::GetBuffer(3 * kStartSize + 1);
  EXPECT_EQ(COS::GetBufferSize(r), 3 * kStartSize + 1);
  COS::ReleaseBuffer(r);
  COS::DecodeBuffer after;
  EXPECT_EQ(after.Size(), kStartSize);
}

TEST_F(SharedBuffer, GuardGrowsAndAlwaysGivesTheBufferBack) {
  try {
    COS::DecodeBuffer buffer;
    buffer.EnsureCapacity(5 * kStartSize);
    // 5 * 4096 is 20480, and doubling goes 4096, 8192, 16384, 32768, the first size that is
    // enough.
    EXPECT_EQ(buffer.Size(), 8 * kStartSize);  // by doubling
    buffer.Data()[buffer.Size() - 1] = 'x';
    throw std::runtime_error("a filter fails");
  } catch (const std::runtime_error&) {
  }
  COS::DecodeBuffer again(10);  // the lock was released on the way out
  EXPECT_EQ(again.Size(), kStartSize);
  again.Release();
  EXPECT_EQ(again.Data(), nullptr);
  // Releasing twice must not throw.
  again.Release();
}

TEST_F(SharedBuffer, SizesAreCheckedIn64BitsAgainstTheDecodedSizeLimit) {
  // 2^32 + 16 must not wrap around to a 16-byte request.
  for (std::uint64_t size :
       {Limits::kMaxDecodedStreamSize + 1, (std::uint64_t{1} << 32) + 16, ~std::uint64_t{0}}) {
    Error e = ErrorOf([&] { COS::GetBuffer(size); });
    EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES) << size;
    EXPECT_NE(e.GetDescription().find("Limits::kMaxDecodedStreamSize"), std::string::npos);
  }
  COS::DecodeBuffer buffer;  // not left locked by the refusals
  // A refused growth must leave the borrowed buffer at its old size.
  Error e = ErrorOf([&] { buffer.EnsureCapacity((std::uint64_t{1} << 32) + 16); });
  EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_EQ(buffer.Size(), kStartSize);
}

TEST_F(SharedBuffer, BorrowingTwiceOnOneThreadIsAnErrorNotADeadlock) {
  COS::DecodeBuffer buffer;
  EXPECT_EQ(ErrorOf([] { COS::GetBuffer(); }).GetCode(), ERR_OBJECT_BUSY);
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_OBJECT_BUSY);  // would wait for itself; still started
}

TEST_F(SharedBuffer, OneBorrowerAtATime) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto work = [&](char mark) {
    for (int round = 0; round < 200; ++round) {
      COS::DecodeBuffer buffer(64);
      // fetch_add gives the count before the addition, so anything but zero means that another
      // thread is holding the buffer too.
      if (inside.fetch_add(1) != 0) overlap = true;
      std::memset(buffer.Data(), mark, 64);
      // Lets other threads run between writing and checking, which makes a missing lock likelier
      // to show.
      std::this_thread::yield();
      for (int i = 0; i < 64; ++i) {
        if (buffer.Data()[i] != mark) overlap = true;
      }
      // Counted down before the guard goes out of scope, so the next borrower finds zero.
      inside.fetch_sub(1);
    }
  };
  std::vector<std::thread> threads;
  for (char mark : {'a', 'b', 'c', 'd'}) threads.emplace_back(work, mark);
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(overlap);
}

}  // namespace
}  // namespace cos_decodebuffer_test
