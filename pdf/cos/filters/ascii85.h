#pragma once
// ASCII85Decode: groups of five characters "!" to "u" for four bytes, "z" for four zero
// bytes, "~>" at the end.
#include <cstdint>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replace `data` by its decoded or encoded form. Decoding fails with
// ERR_PDF_STREAM_CORRUPTED on invalid characters, a misplaced "z", a lone final digit or a
// group worth more than 32 bits; `data` is then unchanged.
void ASCII85Decode(String& data);
// No line breaks; "~>" after the last group.
void ASCII85Encode(String& data);

namespace Codec {
void ASCII85Decode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
void ASCII85Encode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
