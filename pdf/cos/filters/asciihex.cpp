/*
 * Converts between raw bytes and hexadecimal text. The String functions skip empty data and hand a
 * Codec function to RunFilter together with an output size worked out from the input length.
 * Decoding sorts each byte with Classify and joins digits in pairs, with white space allowed even
 * inside a pair; encoding writes straight into reserved room.
 */
#include "pdf/cos/filters/asciihex.h"

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kAsciihexDecodeName = "Velmora::Mosk::COS::Filter::ASCIIHexDecode";
constexpr const char* kAsciihexEncodeName = "Velmora::Mosk::COS::Filter::ASCIIHexEncode";

// The value of a hexadecimal digit, -1 for white space, -2 for ">", -3 for anything else.
int Classify(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
      return -1;
    case '>':
      return -2;
    default:
      return -3;
  }
}

}  // namespace

namespace Codec {

void ASCIIHexDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  out.Reserve(length / 2 + 1);
  // The first digit of an unfinished pair, or -1 when none is waiting. "41 4>" gives 0x41 and then
  // 0x40.
  int high = -1;
  for (std::uint64_t i = 0; i < length; ++i) {
    const int v = Classify(input[i]);
    if (v >= 0) {
      if (high < 0) {
        high = v;
      } else {
        out.Put(static_cast<std::uint8_t>(high << 4 | v));
        high = -1;
      }
    } else if (v == -2) {
      // A lone digit before the end marker stands for its high half.
      if (high >= 0) out.Put(static_cast<std::uint8_t>(high << 4));
      // Bytes after the end marker are not looked at, so they cannot raise an error.
      return;
    } else if (v == -3) {
      throw Error(ERR_PDF_STREAM_CORRUPTED, kAsciihexDecodeName, __LINE__);
    }
  }
  // Without the end marker a lone trailing digit is dropped.
}

void ASCIIHexEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // The loop below writes through a bare pointer without checking for room, so this must cover
  // both digits of every byte.
  out.Reserve(2 * length);
  std::uint8_t* p = out.Tail();
  for (std::uint64_t i = 0; i < length; ++i) {
    *p++ = kDigits[input[i] >> 4];
    *p++ = kDigits[input[i] & 15];
  }
  // Bytes written through the tail pointer count as output only once they are committed.
  out.Commit(2 * length);
}

}  // namespace Codec

void ASCIIHexDecode(String& data) {
  if (data.empty()) return;
  RunFilter(kAsciihexDecodeName, data, (data.size() + 1) / 2, &Codec::ASCIIHexDecode);
}

void ASCIIHexEncode(String& data) {
  if (data.empty()) return;
  RunFilter(kAsciihexEncodeName, data, 2 * static_cast<std::uint64_t>(data.size()), &Codec::ASCIIHexEncode);
}

}  // namespace Velmora::Mosk::COS::Filter
