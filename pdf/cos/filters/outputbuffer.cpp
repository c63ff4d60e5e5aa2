/*
 * Slow path behind the buffer's inline writers. When a write needs more than the room left, Grow
 * checks the output limit, then has the lender's extend function enlarge the block until the bytes
 * fit.
 */
#include "pdf/cos/filters/outputbuffer.h"

#include <string>
#include <utility>

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS::Filter {

OutputBuffer::OutputBuffer(const char* function, std::uint8_t* block, std::uint64_t capacity, Extender extend,
                           std::uint64_t limit)
    : function_(function), block_(block), capacity_(capacity), extend_(std::move(extend)), limit_(limit) {}

void OutputBuffer::Grow(std::uint64_t more) {
  // Subtracting from the limit keeps the test from wrapping. With limit 100, size 90 and more 20,
  // 90 > 80 fails.
  if (more > limit_ || size_ > limit_ - more) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, function_, __LINE__, 0,
                "output exceeds Limits::kMaxDecodedStreamSize (" + std::to_string(limit_) + " bytes)");
  }
  const std::uint64_t needed = size_ + more;
  while (capacity_ < needed) {
    if (!extend_) throw Error(ERR_INCONSISTENCY, function_, __LINE__, 0, "output block cannot grow");
    const std::uint64_t before = capacity_;
    // The block may move, so pointers taken earlier from Data or Tail are stale after this.
    block_ = extend_(block_, capacity_);
    if (block_ == nullptr || capacity_ <= before) {
      throw Error(ERR_INCONSISTENCY, function_, __LINE__, 0, "output block did not grow");
    }
  }
}

void OutputBuffer::CopyTo(String& target) const {
  target.assign(reinterpret_cast<const char*>(block_), static_cast<std::size_t>(size_));
}

}  // namespace Velmora::Mosk::COS::Filter
