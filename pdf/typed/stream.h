#pragma once
// A stream the typed layer keeps as its data bytes, with the dictionary entries carried
// over unmodelled.
#include "pdf/typed/keytable.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Stream : public StreamBase {
  SARN_TYPED_CLASS(Stream, StreamBase)
 public:
  Stream() = default;
};

}  // namespace Velmora::Mosk::Sarn
