/*
 * Turns a key into a permutation of the 256 byte values, then draws a keystream from it that is
 * XORed over the data.
 */
#include "pdf/cos/security/rc4context.h"

#include <utility>

namespace Velmora::Mosk::COS {

void Rc4SetKey(Rc4Context& context, const std::uint8_t* key, std::size_t length) {
  context.i = context.j = 0;
  for (std::uint32_t n = 0; n < 256; ++n) context.state[n] = n;
  if (length == 0) return;  // no key schedule without key bytes; the identity permutation stays
  std::uint32_t j = 0;
  for (std::uint32_t n = 0; n < 256; ++n) {
    // The key is read cyclically: with 5 bytes, steps 0, 5 and 10 all use key[0].
    j = (j + context.state[n] + key[n % length]) & 0xff;
    std::swap(context.state[n], context.state[j]);
  }
}

void Rc4Crypt(Rc4Context& context, std::uint8_t* data, std::size_t length) {
  std::uint32_t i = context.i, j = context.j;
  std::uint32_t* s = context.state;
  for (std::size_t n = 0; n < length; ++n) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    data[n] ^= std::uint8_t(s[(s[i] + s[j]) & 0xff]);
  }
  context.i = i;
  context.j = j;
}

}  // namespace Velmora::Mosk::COS
