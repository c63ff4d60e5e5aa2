#pragma once
// DCTDecode: baseline and progressive JPEG through libjpeg, entirely in memory.
#include <cstdint>
#include <functional>
#include <string_view>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/object.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replaces `data` by interleaved 8-bit samples, rows top to bottom, as many components as
// the JPEG holds (grey, RGB, or CMYK as the codec delivers it). `image` is the image stream
// or an inline image's dictionary: its Width, Height and BitsPerComponent (or ImageMask)
// must match the JPEG. "ColorTransform" in `params` must be a number when present: an
// Adobe marker's transform comes first, then ColorTransform (0: the components are RGB or
// CMYK as they stand, other: YCbCr or YCCK), then the codec's reading of the JFIF marker and
// the component identifiers. Codec failures are
// ERR_PDF_STREAM_CORRUPTED; `data` is then unchanged.
void DCTDecode(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params);

// As DCTDecode, decoded at 1/scaleDenom of the JPEG's size each way (scaleDenom 1, 2, 4
// or 8; any other is ERR_WRONG_PARAM): `width` x `height` receive the size delivered,
// ceil(Width / scaleDenom) x ceil(Height / scaleDenom). The checks against the image's
// entries are those of the full size.
void DCTDecodeScaled(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                     std::uint32_t scaleDenom, std::uint32_t& width, std::uint32_t& height);

// Receives a scaled decoding's samples without their ever being held whole: `size` once
// with the size delivered and the components to a pixel (false stops the decoding there),
// then `rows` with every few rows in order (interleaved 8-bit samples, rows of width x components bytes one after another;
// the pointer is valid during the call only).
struct DCTRowSink {
  std::function<bool(std::uint32_t width, std::uint32_t height, std::uint32_t components)> size;
  std::function<void(const std::uint8_t* rows, std::uint32_t count)> rows;
};

// As DCTDecodeScaled, the samples handed to `sink` a few rows at a time; `data` stays as
// it is. False when `sink.size` stopped it. Errors as DCTDecodeScaled's; `sink` may have
// been given some rows before one.
bool DCTDecodeScaledRows(const String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                         std::uint32_t scaleDenom, const DCTRowSink& sink);

// Replaces `data` (interleaved 8-bit samples of `colorSpace`: a grey, RGB or CMYK family
// name) by a baseline JPEG at `quality` (0 to 100).
void DCTEncode(std::string_view colorSpace, String& data, std::uint32_t width, std::uint32_t height,
               std::uint8_t bitsPerComponent, int quality);

}  // namespace Velmora::Mosk::COS::Filter
