#pragma once
// LZWDecode: variable-width codes of 9 to 12 bits, most significant bit first; 256 clears
// the table, 257 ends the data. "EarlyChange" (default 1) widens the codes one code early.
#include <cstdint>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replace `data` by the decoded bytes. Damaged data is not an error: a code beyond the
// next free one, or the end of the input without the end code, ends decoding and keeps the
// bytes produced so far. Only reading "EarlyChange" from `params` can fail.
void LZWDecode(String& data, const DocPtr& document, const ObjectPtr& params);

// Replace `data` by LZW codes with an early change of 1: a clear code first, a clear code
// whenever the table fills, the end code last.
void LZWEncode(String& data);

namespace Codec {
void LZWDecode(const std::uint8_t* input, std::uint64_t length, std::int64_t earlyChange, OutputBuffer& out);
void LZWEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out);
}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
