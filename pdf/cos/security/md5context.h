#pragma once
// The MD5 message digest of RFC 1321. The security handler derives every file key,
// object key and password check value with it; nothing else in the library uses it.
#include <cstddef>
#include <cstdint>

namespace Velmora::Mosk::COS {

// A value type kept on the caller's stack; a fresh one per digest.
struct Md5Context {
  std::uint32_t count[2];   // bits hashed so far, low word first
  std::uint32_t state[4];   // chaining words A, B, C, D
  std::uint8_t buffer[64];  // the partial block not yet hashed
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const void* data, std::size_t length);
// Pads, appends the bit count and writes the 16-byte digest. The context is spent afterwards.
void Md5Final(Md5Context& context, std::uint8_t digest[16]);
// The compression function over one 64-byte block.
void Md5Transform(Md5Context& context, const std::uint8_t block[64]);

}  // namespace Velmora::Mosk::COS
