#pragma once
// An embedded font program (FontFile, FontFile2 or FontFile3 of a font descriptor): the
// program's bytes and the lengths of its parts.
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/structure/streammetadata.h"

namespace Velmora::Mosk::Sarn {

class Stream_FontFile : public StreamBase {
  SARN_TYPED_CLASS(Stream_FontFile, StreamBase)
 public:
  Stream_FontFile() = default;
  SwapablePtr<Integer> Length1;
  SwapablePtr<Integer> Length2;
  SwapablePtr<Integer> Length3;
  SwapablePtr<Name> Subtype;  // FontFile3: Type1C, CIDFontType0C, OpenType
  SwapablePtr<Stream_Metadata> Metadata;
};

}  // namespace Velmora::Mosk::Sarn
