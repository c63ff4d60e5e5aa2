#pragma once
// RunLengthDecode: a length byte L followed by L + 1 literal bytes (L < 128) or by one
// byte repeated 257 - L times (L > 128); 128 ends the data.
#include <cstdint>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replace `data` by its decoded or encoded form. Decoding fails with
// ERR_PDF_STREAM_CORRUPTED when a literal or a run is cut short; `data` is then unchanged.
void RunLengthDecode(String& data);
// Runs of two or more equal bytes become runs; everything else literals. Ends with 128.
void RunLengthEncode(String& data);

namespace Codec {
void RunLengthDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
void RunLengthEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
