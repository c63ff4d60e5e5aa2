#pragma once
// JBIG2Decode: embedded JBIG2 page streams (ITU-T T.88) with their "JBIG2Globals", through
// jbig2dec. There is no free JBIG2 encoder: JBIG2Encode reports that it is not supported.
#include <cstdint>
#include <functional>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/object.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Decodes a stream object's data in place through its own filters (the document's
// decoding chain).
using StreamDecoder = std::function<void(const ObjectPtr& stream)>;

// Replaces `data` by the page's rows, ceil(width / 8) bytes each, 0 bits black. A
// "JBIG2Globals" entry in `params` must be a reference to a stream (ERR_PDF_STRUCTURE
// otherwise); that stream is decoded in place by `decodeGlobals`, or, without one, by the
// byte filters (ASCIIHex, ASCII85, LZW, Flate, RunLength) alone, and its segments are read
// before the page's. A globals stream is never decoded with globals of its own: a chain
// that comes back here for one is ERR_PDF_STRUCTURE. Damaged page data keeps what was
// decoded of the page; data without a page, or damaged globals, is ERR_PDF_STREAM_CORRUPTED
// and leaves `data` unchanged.
void JBIG2Decode(String& data, const DocPtr& document, const ObjectPtr& params,
                 const StreamDecoder& decodeGlobals = {});

// Decodes the page as JBIG2Decode does (its errors) and hands `height` rows of
// ceil(width / 8) bytes to `row` in order, straight from the codec's page: the bytes
// JBIG2Decode gives for them, rows past the page's end as zero bytes. The decoded rows are
// never copied into a string. False, with nothing handed over, when the page is not `width`
// samples wide (the caller then decodes the whole image).
bool JBIG2DecodeRows(const String& data, const DocPtr& document, const ObjectPtr& params, std::uint32_t width,
                     std::uint32_t height, const std::function<void(const std::uint8_t* row)>& row,
                     const StreamDecoder& decodeGlobals = {});

// Checks the data against the image size (ERR_PDF_OBJECT_DAMAGED when it holds fewer than
// height x ceil(width / 8) bytes), then fails with ERR_NOT_IMPLEMENTED: no encoder exists.
// Callers that would pick JBIG2 for 1-bit images use CCITTFaxEncode instead.
void JBIG2Encode(std::uint8_t bitsPerComponent, std::uint32_t width, std::uint32_t height, String& data);

}  // namespace Velmora::Mosk::COS::Filter
