#pragma once
// Random bytes for keys, initialisation vectors, file identifiers and
// temporary names: always the kernel's CSPRNG, never rand().
#include <cstddef>
#include <cstdint>

namespace Velmora::Platform {

// Fills [data, data + size) with random bytes from getrandom(2).
// Throws std::system_error when the kernel refuses.
void FillRandom(void* data, std::size_t size);

std::uint64_t RandomU64();

}  // namespace Velmora::Platform
