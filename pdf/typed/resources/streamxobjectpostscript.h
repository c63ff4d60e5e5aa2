#pragma once
// A PostScript XObject: PostScript code (the kept data) for printing, with an optional
// LanguageLevel 1 version. Its loaders always test the target: /Subtype must be PS.
#include "pdf/typed/keytable.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Stream_XObject_PostScript : public StreamBase {
  SARN_TYPED_CLASS(Stream_XObject_PostScript, StreamBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Stream> Level1;
};

}  // namespace Velmora::Mosk::Sarn
