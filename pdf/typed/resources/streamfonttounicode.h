#pragma once
// A font's ToUnicode CMap: the CMap program (character codes to Unicode) as the stream's
// data, parsed by the CMap layer, and the ToUnicode CMap it builds on (UseCMap given as a
// stream). UseCMap chains are not followed here.
#include "pdf/typed/keytable.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Stream_Font_ToUnicode : public StreamBase {
  SARN_TYPED_CLASS(Stream_Font_ToUnicode, StreamBase)
 public:
  Stream_Font_ToUnicode() = default;
  // Null when UseCMap is absent, names a predefined CMap, or is not a usable stream.
  SwapablePtr<Stream_Font_ToUnicode> UseCMap;
};

}  // namespace Velmora::Mosk::Sarn
