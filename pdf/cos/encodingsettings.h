#pragma once
// How streams without a filter are encoded: the document's image compression mode, image
// quality and three switches. Documents keep one; the content-stream encoder takes one from
// its caller.
#include <cstdint>

namespace Velmora::Mosk::COS {

struct EncodingSettings {
  // 0: images only with lossless Flate or LZW; 1: automatic choice; other: images stay as
  // they are.
  std::int32_t imageCompressionMode = 1;
  // For the DCT and JPX encoders, 0 to 100.
  std::uint32_t imageQuality = 100;
  // Non-zero: 1-bit grey images stay unencoded instead of CCITT or JBIG2.
  std::int32_t skipBilevelImages = 0;
  // Non-zero: streams that are not image XObjects stay unencoded.
  std::int32_t skipOtherStreams = 0;
  // Non-zero: every encoded stream gets ASCII85 on top (and JPX is never chosen).
  std::uint8_t ascii85 = 0;
};

}  // namespace Velmora::Mosk::COS
