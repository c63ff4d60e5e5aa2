#pragma once
// The OPI 2.0 comments of an image's or form's proxy. The keys a renderer or a prepress
// step reads are modelled; every other key (Tags, Size, IncludedImageDimensions ...) is
// kept and written back as read. Type and Version are not checked.
#include "pdf/typed/boolean.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OPI_2_0 : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OPI_2_0, DictionaryBase)
 public:
  SwapablePtr<Sarn::Name> Type;
  SwapablePtr<Number> Version;
  SwapablePtr<Dictionary_Filespec> F;
  SwapablePtr<ByteString> MainImage;
  SwapablePtr<Rectangle> CropRect;
  SwapablePtr<Boolean> Overprint;
  SwapablePtr<Sarn::Name> Inks;  // a name only; an array of inks is kept as read
  SwapablePtr<Number> IncludedImageQuality;
};

}  // namespace Velmora::Mosk::Sarn
