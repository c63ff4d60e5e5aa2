/*
 * Computes MD5 incrementally: Md5Init sets the starting state, Md5Update takes input in pieces of
 * any size, and Md5Final pads and writes the digest. Whole blocks are hashed straight from the
 * caller's memory, and only a remainder below 64 bytes waits in the context's buffer. The fill
 * level of that buffer is not stored but derived from the bit count, so the count and the buffer
 * must change together.
 */
#include "pdf/cos/security/md5context.h"

#include <cstring>

namespace Velmora::Mosk::COS {

namespace {

// floor(|sin(i + 1)| * 2^32), the additive constants of RFC 1321.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// `n` must lie between 1 and 31, or a shift would be undefined; the amounts in kShift run from 4
// to 23.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void Md5Init(Md5Context& context) {
  context.count[0] = context.count[1] = 0;
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
}

void Md5Transform(Md5Context& context, const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8) |
           (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
  }
  std::uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3];
  // Each group of 16 steps has its own mixing function and visits every message word once in its
  // own order. The second group starts at i = 16 with word (5 * 16 + 1) % 16 = 1, then takes words
  // 6 and 11.
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        word = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * i) % 16;
        break;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[word], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding the old state back, rather than replacing it, keeps the compression from being simply
  // reversible.
  context.state[0] += a;
  context.state[1] += b;
  context.state[2] += c;
  context.state[3] += d;
}

void Md5Update(Md5Context& context, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t filled = (context.count[0] >> 3) & 63;
  // The bit count is 64 bits wide in two words; lengths past 2^61 bytes wrap as RFC 1321 says.
  const std::uint64_t bits =
      (std::uint64_t(context.count[1]) << 32 | context.count[0]) + (std::uint64_t(length) << 3);
  context.count[0] = std::uint32_t(bits);
  context.count[1] = std::uint32_t(bits >> 32);

  if (filled != 0) {
    // Tops up the partial block first. With 60 bytes waiting and 10 arriving, 4 complete the block
    // and 6 are left for the code below; if the block is still short, nothing is hashed yet.
    const std::size_t take = length < 64 - filled ? length : 64 - filled;
    std::memcpy(context.buffer + filled, bytes, take);
    filled += take;
    bytes += take;
    length -= take;
    if (filled < 64) return;
    Md5Transform(context, context.buffer);
  }
  for (; length >= 64; bytes += 64, length -= 64) Md5Transform(context, bytes);
  if (length != 0) std::memcpy(context.buffer, bytes, length);
}

void Md5Final(Md5Context& context, std::uint8_t digest[16]) {
  std::uint8_t lengthBytes[8];
  // The length is captured before padding, because Md5Update counts the padding bytes too.
  for (int i = 0; i < 4; ++i) {
    lengthBytes[i] = std::uint8_t(context.count[0] >> (8 * i));
    lengthBytes[4 + i] = std::uint8_t(context.count[1] >> (8 * i));
  }
  static constexpr std::uint8_t kPadding[64] = {0x80};
  const std::size_t filled = (context.count[0] >> 3) & 63;
  // Padding stops 8 bytes short of a block boundary to leave room for the length. With 3 bytes
  // waiting, 53 are added; with 60, there is no room, so 60 are added and the digest takes one
  // more block.
  Md5Update(context, kPadding, filled < 56 ? 56 - filled : 120 - filled);
  Md5Update(context, lengthBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = std::uint8_t(context.state[i] >> (8 * j));
  }
}

}  // namespace Velmora::Mosk::COS
