#pragma once
// The RC4 stream cipher: the O and U values of the standard security handler and every
// string and stream of an RC4-encrypted file. Encrypting and decrypting are one operation.
#include <cstddef>
#include <cstdint>

namespace Velmora::Mosk::COS {

// A value type kept on the caller's stack; a fresh key schedule per key.
struct Rc4Context {
  std::uint32_t i;
  std::uint32_t j;
  std::uint32_t state[256];  // the permutation, one byte value per word
};

// Runs the key schedule over 1 to 256 key bytes (the handler uses 5 to 16); a length of 0
// leaves the identity permutation rather than reading past the key.
void Rc4SetKey(Rc4Context& context, const std::uint8_t* key, std::size_t length);
// XORs the keystream into `data` in place; the next call on the same context continues the stream.
void Rc4Crypt(Rc4Context& context, std::uint8_t* data, std::size_t length);

}  // namespace Velmora::Mosk::COS
