#pragma once
// The entries of an image dictionary that the image decoders check before they decode:
// "Width"/"W", "Height"/"H", "BitsPerComponent"/"BPC" and "ImageMask"/"IM", under the full
// key or its inline-image abbreviation, references resolved through the document. Each
// decoder reports its own error codes for the same faults.
#include <cstdint>
#include <optional>

#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/object.h"

namespace Velmora::Mosk::COS::Filter {

struct ImageEntryRules {
  std::int32_t missingSize;  // Width or Height absent
  std::int32_t wrongKind;    // an entry of the wrong kind
  std::int32_t badSize;      // Width or Height not above 0 (or beyond 32 bits)
  // The one BitsPerComponent the filter accepts (0: the entry is not read), the error when
  // it holds another value, and the error when neither it nor a true ImageMask is there.
  int acceptedBits = 0;
  std::int32_t badBits = 0;
  std::int32_t noBits = 0;
};

struct ImageEntries {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bits = 0;  // 0 when not read or absent; 1 for an image mask
  bool imageMask = false;
};

// `image` is a stream (its dictionary is read) or an inline image's dictionary.
ImageEntries ReadImageEntries(const char* function, const ObjectPtr& image, const DocPtr& document,
                              const ImageEntryRules& rules);

// width x height checked against Limits::kMaxPixels; ERR_NOT_ENOUGH_RESOURCES naming the limit.
void CheckPixelCount(const char* function, std::uint64_t width, std::uint64_t height);

}  // namespace Velmora::Mosk::COS::Filter
