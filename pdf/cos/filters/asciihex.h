#pragma once
// ASCIIHexDecode: two hexadecimal digits per byte, white space ignored, ">" at the end.
#include <cstdint>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replace `data` by its decoded or encoded form, built in the shared decode buffer.
// Decoding fails with ERR_PDF_STREAM_CORRUPTED on a byte that is neither a digit, white
// space nor ">"; `data` is then unchanged.
void ASCIIHexDecode(String& data);
// Lower-case digits, two per byte, with no end marker and no white space.
void ASCIIHexEncode(String& data);

namespace Codec {
// The transforms alone, appending to `out`.
void ASCIIHexDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
void ASCIIHexEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
