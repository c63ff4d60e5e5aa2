/*
 * Runs a transform over the bytes of a string and puts the output in the string's place only after
 * the transform has returned, so an exception leaves the input as it was. The entry points differ
 * in where the output grows: in the decode buffer, in a string that doubles, or in a string
 * reserved up front. Each reads the output limit once at its start, so a change made during a run
 * affects only later runs.
 */
#include "pdf/cos/filters/filter.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "pdf/cos/decodebuffer.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS::Filter {

namespace {
std::atomic<std::uint64_t> testLimit{0};
}  // namespace

std::uint64_t MaxOutputSize() {
  const std::uint64_t lowered = testLimit.load(std::memory_order_relaxed);
  // The minimum lets a test value lower the limit but never raise it.
  return lowered != 0 ? std::min(lowered, Limits::kMaxDecodedStreamSize) : Limits::kMaxDecodedStreamSize;
}

void SetMaxOutputSizeForTesting(std::uint64_t limit) { testLimit.store(limit, std::memory_order_relaxed); }

void RunFilter(const char* function, String& data, std::uint64_t bufferSize, const Transform& transform) {
  const std::uint64_t limit = MaxOutputSize();
  DecodeBuffer buffer(std::min(bufferSize, limit));
  OutputBuffer out(
      function, reinterpret_cast<std::uint8_t*>(buffer.Data()), buffer.Size(),
      [&buffer](std::uint8_t*, std::uint64_t& capacity) {
        buffer.Extend();
        capacity = buffer.Size();
        return reinterpret_cast<std::uint8_t*>(buffer.Data());
      },
      limit);
  transform(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out);
  out.CopyTo(data);
}

void RunFilterExpecting(const char* function, String& data, std::uint64_t expected, std::uint64_t most,
                        const Transform& transform) {
  const std::uint64_t limit = MaxOutputSize();
  // With 1000 input bytes, FlateDecodeExpecting passes 1033024 as `most`, so an expected 5000000
  // starts at 1033024 unless the limit is lower.
  const std::uint64_t start = std::min({expected, most, limit});
  if (start == 0) {
    RunFilter(function, data, 0, transform);
    return;
  }
  String result(static_cast<std::size_t>(start), '\0');
  OutputBuffer out(
      function, reinterpret_cast<std::uint8_t*>(result.data()), result.size(),
      [&result, limit](std::uint8_t*, std::uint64_t& capacity) {
        // `start` is not 0 here, so doubling gains room until the limit cuts it: under a limit of
        // 10000, 6000 grows to 10000, not 12000. resize keeps the bytes already written but may
        // move them, hence the fresh pointer.
        const std::uint64_t grown = std::min<std::uint64_t>(std::uint64_t{result.size()} * 2, limit);
        result.resize(static_cast<std::size_t>(grown));
        capacity = result.size();
        return reinterpret_cast<std::uint8_t*>(result.data());
      },
      limit);
  transform(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out);
  // The string is as long as its room, so the unwritten tail must go before the swap.
  result.resize(static_cast<std::size_t>(out.Size()));
  // Far less than expected: the unused room goes back (a copy of the smaller output).
  if (result.size() < result.capacity() / 2) result.shrink_to_fit();
  data.swap(result);
}

void RunSizedFilter(const char* function, String& data, std::uint64_t size, const SizedTransform& transform) {
  const std::uint64_t limit = MaxOutputSize();
  if (size > limit) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, function, __LINE__, 0,
                "output exceeds Limits::kMaxDecodedStreamSize (" + std::to_string(limit) + " bytes)");
  }
  String result;
  result.reserve(static_cast<std::size_t>(size));
  transform(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), result);
  // reserve sets room, not a bound, so the length is checked afterwards; shorter output passes.
  if (result.size() > size)
    throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "output past its announced size");
  data.swap(result);
}

}  // namespace Velmora::Mosk::COS::Filter
