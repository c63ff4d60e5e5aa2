/*
 * Replaces one holder's bytes and size together; copies made earlier keep the old block and its
 * size.
 */
#include "engine/writers/bufferptr.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

void BufferPtr::Reset(std::uint64_t newSize, std::unique_ptr<std::uint8_t[]> newBytes) {
  if ((newSize == 0) != (newBytes == nullptr)) {
    throw Error("Velmora::Tolk::BufferPtr::Reset", ERR_INCONSISTENCY, __LINE__);
  }
  bytes = std::move(newBytes);
  size = newSize;
}

}  // namespace Velmora::Tolk
