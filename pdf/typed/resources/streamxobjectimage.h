#pragma once
// An image XObject: a stream whose dictionary describes a sampled image and whose data
// (decoded: the store hands streams over with their filters applied) holds the samples.
//
// Members keep what the file says, unchecked: a Width of -1, a BitsPerComponent of 3 or a
// Decode of the wrong length are read and written back as they are. Before anything is
// sized from them, a consumer asks ValidateImage (pdf/typed/resources/validators.h), which
// answers whether the image can be drawn, with which component count and row size, and
// how much of the data is missing.
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryopiversion.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/structure/streammetadata.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_AlternateImage;  // pdf/typed/resources/dictionaryalternateimage.h

class Stream_XObject_Image : public StreamBase {
  SARN_TYPED_CLASS(Stream_XObject_Image, StreamBase)
 public:
  // Required (ERR_PDF_RESOURCE_DAMAGED when absent); kept at full width as read.
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  SwapablePtr<Sarn::ColorSpace> ColorSpace;
  // 1 when absent (image masks, JPEG 2000 images) or unreadable; written always.
  std::int64_t BitsPerComponent = 1;
  SwapablePtr<Sarn::Name> Intent;
  bool ImageMask = false;
  // Mask is a stencil image, or an array of colour-key ranges (min max per component).
  SwapablePtr<Stream_XObject_Image> Mask;
  List<std::int64_t> MaskColorKey;
  List<double> Decode;
  bool Interpolate = false;
  SwapablePtr<Array<SwapablePtr<Dictionary_AlternateImage>>> Alternates;
  SwapablePtr<Stream_XObject_Image> SMask;
  SwapablePtr<Integer> SMaskInData;
  SwapablePtr<Sarn::Name> Name;
  SwapablePtr<Integer> StructParent;
  SwapablePtr<ByteString> ID;
  SwapablePtr<Dictionary_OPI_Version> OPI;
  SwapablePtr<Stream_Metadata> Metadata;
  // OC is read into both; a dictionary fills both, and the membership is written last.
  SwapablePtr<Dictionary_OC_Group> OCGroup;
  SwapablePtr<Dictionary_OC_Membership> OCMembership;
  SwapablePtr<Array<SwapablePtr<Number>>> Matte;
};

}  // namespace Velmora::Mosk::Sarn
