#pragma once
// The ICC profile stream of an ICCBased colour space: the profile's bytes as data, its
// component count N, an alternate space and the component ranges. N is kept as the
// integer the file gives; whether it can be used, or what stands in for it, is answered by
// ValidateICCProfile (pdf/typed/resources/validators.h).
#include <cstdint>

#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/structure/streammetadata.h"

namespace Velmora::Mosk::Sarn {

class Stream_ICC_Profile : public StreamBase {
  SARN_TYPED_CLASS(Stream_ICC_Profile, StreamBase)
 public:
  // Required: a profile without N is ERR_PDF_STRUCTURE.
  std::int64_t N = 0;
  SwapablePtr<ColorSpace> Alternate;
  // Minimum and maximum per component, as read. When the file gives none, N pairs 0 1 for
  // an N from 1 to Limits::kMaxColorComponents, else empty.
  List<double> Range;
  SwapablePtr<Stream_Metadata> Metadata;
};

}  // namespace Velmora::Mosk::Sarn
