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

void RunSizedFilter(const char* function, String& data, std::uint64_t size, const Transform& transform) {
  const std::uint64_t limit = MaxOutputSize();
  if (size > limit) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, function, __LINE__, 0,
                "output exceeds Limits::kMaxDecodedStreamSize (" + std::to_string(limit) + " bytes)");
  }
  String result;
  result.resize(static_cast<std::size_t>(size));
  OutputBuffer out(function, reinterpret_cast<std::uint8_t*>(result.data()), size, nullptr, limit);
  transform(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out);
  result.resize(static_cast<std::size_t>(out.Size()));
  data.swap(result);
}

}  // namespace Velmora::Mosk::COS::Filter
