#pragma once
// Reading packed samples: the bit reader shared by sampled functions and mesh shadings.
#include <cstdint>

namespace Velmora::Mosk::DAL {

// The bits of `buffer` from bit position `start` up to (not including) `end` as an unsigned
// integer, most significant bit first; bit 0 is the top bit of the first byte. At most 32
// bits are read: a wider span gives its first 32. Bits at or past `size` bytes read as 0, so
// no positions a caller passes can read outside the buffer; `end` at or before `start`
// gives 0.
std::uint32_t ReadBits(const unsigned char* buffer, std::uint64_t size, std::uint64_t start, std::uint64_t end);

}  // namespace Velmora::Mosk::DAL
