#pragma once
// An embedded file stream: the file's bytes (Data, decoded), its MIME type as a name and
// its parameter dictionary. A /Type other than EmbeddedFile refuses the stream; the type
// is always written.
#include "pdf/typed/dictionaryembeddedfileparameter.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Stream_File : public StreamBase {
  SARN_TYPED_CLASS(Stream_File, StreamBase)
 public:
  Stream_File() = default;

  SwapablePtr<Name> Subtype;
  SwapablePtr<Dictionary_EmbeddedFileParameter> Params;
};

}  // namespace Velmora::Mosk::Sarn
