#pragma once
// A metadata stream: an XML packet, kept as the stream's data and never parsed. /Type
// /Metadata and /Subtype /XML are required when one is built and always written.
#include "pdf/typed/keytable.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Stream_Metadata : public StreamBase {
  SARN_TYPED_CLASS(Stream_Metadata, StreamBase)
};

}  // namespace Velmora::Mosk::Sarn
