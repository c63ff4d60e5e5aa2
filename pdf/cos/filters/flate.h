#pragma once
// FlateDecode: zlib-wrapped deflate data, through zlib.
#include <cstdint>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replace `data` by the inflated bytes. Data that stops early gives the bytes inflated so
// far, and a wrong checksum after the last block is ignored; damaged data fails with
// ERR_PDF_STREAM_CORRUPTED, and output beyond Limits::kMaxDecodedStreamSize with ERR_NOT_ENOUGH_RESOURCES;
// `data` is then unchanged.
void FlateDecode(String& data);

// As FlateDecode, for output expected to come to `expected` bytes (an image's samples, 0 when
// not known): it is built in a string of that size, so that a large output is held once.
void FlateDecodeExpecting(String& data, std::uint64_t expected);
// Replace `data` by its zlib-wrapped deflate form at the default compression level.
void FlateEncode(String& data);

namespace Codec {
void FlateDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
void FlateEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
