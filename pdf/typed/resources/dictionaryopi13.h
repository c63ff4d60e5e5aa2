#pragma once
// The OPI 1.3 comments of an image's proxy. The keys a renderer or a prepress step reads
// are modelled; every other key (Size, Position, Resolution, Tags ...) is kept and written
// back as read. Type and Version are not checked.
#include "pdf/typed/boolean.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/string.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OPI_1_3 : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OPI_1_3, DictionaryBase)
 public:
  SwapablePtr<Sarn::Name> Type;  // kept as read, whatever name it holds
  SwapablePtr<Number> Version;
  SwapablePtr<Dictionary_Filespec> F;
  SwapablePtr<ByteString> ID;
  SwapablePtr<String> Comments;
  SwapablePtr<Rectangle> CropRect;
  SwapablePtr<Sarn::Name> ColorType;
  SwapablePtr<Number> Tint;
  SwapablePtr<Boolean> Overprint;
  SwapablePtr<Boolean> Transparency;
};

}  // namespace Velmora::Mosk::Sarn
