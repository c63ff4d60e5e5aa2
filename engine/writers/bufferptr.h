#pragma once
// A block of bytes shared by every copy of it: encoded pictures (JPEG data above all) travel
// in it from the page input to the writers that embed them.
#include <cstdint>
#include <memory>

namespace Velmora::Tolk {

struct BufferPtr {
  // Shared by the copies; released with array delete when the last copy lets go.
  std::shared_ptr<std::uint8_t[]> bytes;
  // 0 exactly when there are no bytes.
  std::uint64_t size = 0;

  // Takes `newBytes` (from array new) of `newSize` bytes in place of the bytes held so far.
  // Both must agree: bytes with a non-zero size, or none with 0 (which empties the buffer);
  // otherwise ERR_INCONSISTENCY, the buffer stays as it was and `newBytes` are released.
  void Reset(std::uint64_t newSize, std::unique_ptr<std::uint8_t[]> newBytes);
};

}  // namespace Velmora::Tolk
