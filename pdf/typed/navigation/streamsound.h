#pragma once
// A sound: a stream of samples (the kept data) with its sampling rate (R), channels (C),
// bits per sample (B), encoding (E) and compression format (CO). Always written with
// Type /Sound. The compression parameters (CP) are carried unmodelled.
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Stream_Sound : public StreamBase {
  SARN_TYPED_CLASS(Stream_Sound, StreamBase)
 public:
  SwapablePtr<Number> R;
  SwapablePtr<Integer> C;
  SwapablePtr<Integer> B;
  SwapablePtr<Name> E;
  SwapablePtr<Name> CO;
};

}  // namespace Velmora::Mosk::Sarn
