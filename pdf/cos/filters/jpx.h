#pragma once
// JPXDecode: JPEG 2000 images (JP2 files and raw code streams) through openjpeg, both ways.
#include <cstdint>
#include <string_view>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/object.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Replaces `data` by the image's samples, rows of ceil(width x components x bits / 8) bytes,
// samples packed most significant bit first and 16-bit samples big-endian. Precisions of 1,
// 2, 4, 8 and 16 bits are kept; others are scaled to 8 or 16. The components are those of the
// colour space; an alpha component is split off into `alpha` (when given) as samples of the
// same size, one per pixel. Without `alpha`, an image whose "SMaskInData" is 1 or 2 keeps its
// alpha as one more component after the colour of each pixel, at the colour's bits; other
// images drop it. Unless the image is a mask, the stream's dictionary gains a
// "ColorSpace" (when it has none: the device space of the colour components, also for an
// embedded ICC profile) and its "BitsPerComponent". Palette images are refused (ERR_UNKNOWN).
void JPXDecode(const DocPtr& document, const ObjectPtr& stream, String& data, String* alpha = nullptr);

// As JPXDecode without `alpha` (an opacity component is dropped), at 1/2^`reduce` of the
// image's size: openjpeg decodes only the resolution levels up to that one. `reduce` (at
// most 31) is lowered to the number of levels the code stream offers; `width` and `height`
// receive the size of the samples. The dictionary's checks are those of the full size.
void JPXDecodeReduced(const DocPtr& document, const ObjectPtr& stream, String& data, std::uint32_t& reduce,
                      std::uint32_t& width, std::uint32_t& height);

// Replaces `data`, packed samples of a grey, RGB or CMYK family colour space with 1 to 16
// bits each, by a JPEG 2000 code stream; quality 100 is lossless, 1 to 99 lossy. With
// `withAlpha` each pixel holds one more sample after its colour, its opacity, and the result
// is a JP2 file that marks that component as the opacity (for "SMaskInData").
void JPXEncode(std::uint8_t bitsPerComponent, String& data, std::uint32_t width, std::uint32_t height,
               std::string_view colorSpace, int quality, bool withAlpha = false);

}  // namespace Velmora::Mosk::COS::Filter
