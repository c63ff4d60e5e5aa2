#pragma once
// CCITTFaxDecode: Group 3 (one- and two-dimensional) and Group 4 fax data through libtiff's
// fax codecs, with the library's own decoder (FaxDecoder) when libtiff refuses the data.
#include <cstdint>
#include <functional>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/object.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replaces `data` by rows of ceil(Width / 8) bytes, 0 bits black unless "BlackIs1". The
// parameters "K", "EndOfLine", "EncodedByteAlign", "Columns", "Rows", "EndOfBlock" and
// "BlackIs1" come from `params`; Width, Height and BitsPerComponent 1 (or ImageMask) from
// `image`, a stream or an inline image's dictionary. Data that neither libtiff nor the own
// decoder can decode completely gives the rows decoded, padded with zero bytes to
// ceil(Width / 8) x Height.
void CCITTFaxDecode(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params);

// Hands the image's Height rows to `row` one at a time, in order, each the ceil(Width / 8)
// bytes CCITTFaxDecode gives for it (rows the data lacks as zero bytes), decoded a row at a
// time by libtiff so that the whole bitmap is never held. The entries are checked as
// CCITTFaxDecode checks them (its errors). False when libtiff refuses the data or is not to
// be used: rows may have been handed over by then, and the caller decodes the whole image
// instead, which takes such data through the library's own decoder.
bool CCITTFaxDecodeRows(const String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                        const std::function<void(const std::uint8_t* row)>& row);

// Replaces `data`, rows of ceil(width / 8) bytes with 1 bits black, by Group 4 data, and sets
// `params` to the parameter dictionary that decodes it (K -1, Columns, Rows, BlackIs1 true).
void CCITTFaxEncode(std::uint8_t bitsPerComponent, String& data, ObjectPtr& params, std::uint32_t width,
                    std::uint32_t height);

// Makes the decoder skip libtiff and use the own decoder only, so tests can reach it.
void SetFaxFallbackOnlyForTesting(bool fallbackOnly);

}  // namespace Velmora::Mosk::COS::Filter
