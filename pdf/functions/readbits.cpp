/*
 * Gathers a span of bits byte by byte, shifting each piece into a 64-bit accumulator so that the
 * earliest bit ends up highest.
 */
#include "pdf/functions/readbits.h"

namespace Velmora::Mosk::DAL {

std::uint32_t ReadBits(const unsigned char* buffer, std::uint64_t size, std::uint64_t start, std::uint64_t end) {
  if (buffer == nullptr || end <= start) return 0;
  std::uint64_t width = end - start;
  if (width > 32) width = 32;
  const std::uint64_t totalBits = size > (UINT64_MAX >> 3) ? UINT64_MAX : size * 8;
  std::uint64_t value = 0;
  std::uint64_t position = start;
  std::uint64_t remaining = width;
  while (remaining > 0) {
    const std::uint64_t byteIndex = position >> 3;
    const unsigned offset = static_cast<unsigned>(position & 7);
    const unsigned available = 8 - offset;
    const unsigned take = remaining < available ? static_cast<unsigned>(remaining) : available;
    unsigned bits = 0;
    // For bits 6 to 11, byte 0 gives its low 2 bits (shift 0), then byte 1 its top 3 (shift 8 − 3
    // = 5).
    if (position < totalBits) bits = (buffer[byteIndex] >> (available - take)) & ((1u << take) - 1u);
    value = (value << take) | bits;
    position += take;
    remaining -= take;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace Velmora::Mosk::DAL
