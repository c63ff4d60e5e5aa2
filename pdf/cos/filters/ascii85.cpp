/*
 * Converts between raw bytes and ASCII base-85 text for stream data. The String functions return
 * at once on empty data and otherwise pass one of the Codec functions to RunFilter, which supplies
 * the input bytes and the output buffer. Both directions work a group at a time on a 32-bit
 * big-endian value, and a final short group of n bytes travels as n + 1 characters.
 */
#include "pdf/cos/filters/ascii85.h"

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kAscii85DecodeName = "Velmora::Mosk::COS::Filter::ASCII85Decode";
constexpr const char* kAscii85EncodeName = "Velmora::Mosk::COS::Filter::ASCII85Encode";

[[noreturn]] void Corrupted(int line) { throw Error(ERR_PDF_STREAM_CORRUPTED, kAscii85DecodeName, line); }

}  // namespace

namespace Codec {

void ASCII85Decode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  if (length == 0) return;
  // One or two bytes cannot hold a group; "~>" alone is the encoding of nothing.
  if (length < 3 && input[0] != '~') Corrupted(__LINE__);
  std::uint64_t i = 0;
  for (;;) {
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum is kept in 64
    // bits and checked once the group is complete.
    std::uint64_t value = 0;
    int digits = 0;
    bool end = false;
    while (digits < 5) {
      if (i == length) {
        end = true;
        break;
      }
      const std::uint8_t c = input[i++];
      if (c >= '!' && c <= 'u') {
        value = value * 85 + (c - '!');
        ++digits;
      } else if (c == 'z') {
        // "z" stands for a whole group, so it may only come where a new group would begin.
        if (digits != 0) Corrupted(__LINE__);
        out.Fill(0, 4);
        break;
      } else if (c == '~') {
        end = true;
        break;
      } else if (c != '\r' && c != '\n' && c != ' ') {
        Corrupted(__LINE__);
      }
    }
    if (digits == 1) Corrupted(__LINE__);
    if (digits > 1) {
      // The encoder cut off the low digits, so the highest digit replaces them. "5l" gives 20 * 85
      // + 75 = 1775 and, padded, 0x41028C2F, whose top byte 0x41 is right; padding with zeros
      // would give 0x40.
      for (int k = digits; k < 5; ++k) value = value * 85 + ('u' - '!');
      if (value > 0xFFFFFFFFu) Corrupted(__LINE__);
      out.Reserve(4);
      for (int k = 0; k < digits - 1; ++k) out.Put(static_cast<std::uint8_t>(value >> (24 - 8 * k)));
    }
    if (end) return;
  }
}

void ASCII85Encode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  if (length == 0) return;
  std::uint64_t i = 0;
  char group[5];
  for (; length - i >= 4; i += 4) {
    std::uint32_t value = std::uint32_t{input[i]} << 24 | std::uint32_t{input[i + 1]} << 16 |
                          std::uint32_t{input[i + 2]} << 8 | input[i + 3];
    if (value == 0) {
      out.Put('z');
      continue;
    }
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    out.Append(reinterpret_cast<const std::uint8_t*>(group), 5);
  }
  const std::uint64_t rest = length - i;
  // A short group is never written as "z", which would decode to four bytes: one zero byte becomes
  // "!!".
  if (rest != 0) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      value = value << 8 | (static_cast<std::uint64_t>(k) < rest ? input[i + k] : 0);
    }
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    out.Append(reinterpret_cast<const std::uint8_t*>(group), rest + 1);
  }
  out.Append(reinterpret_cast<const std::uint8_t*>("~>"), 2);
}

}  // namespace Codec

void ASCII85Decode(String& data) {
  if (data.empty()) return;
  RunFilter(kAscii85DecodeName, data, data.size() < 3 ? 1 : data.size() - 2, &Codec::ASCII85Decode);
}

void ASCII85Encode(String& data) {
  if (data.empty()) return;
  const std::uint64_t n = data.size();
  RunFilter(kAscii85EncodeName, data, n + (n + 3) / 4 + 5, &Codec::ASCII85Encode);
}

}  // namespace Velmora::Mosk::COS::Filter
