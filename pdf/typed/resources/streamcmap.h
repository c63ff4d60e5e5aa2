#pragma once
// An embedded CMap (character codes to CIDs), the Encoding of a Type 0 font: the CMap
// program as the stream's data, parsed by the CMap layer, with its name, character
// collection and writing mode, and the CMap it builds on (UseCMap: a predefined CMap by
// name, or another embedded one). UseCMap chains are not followed here.
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CID_SystemInfo;

class Stream_CMap : public StreamBase {
  SARN_TYPED_CLASS(Stream_CMap, StreamBase)
 public:
  static constexpr std::int32_t kHorizontal = 0;
  static constexpr std::int32_t kVertical = 1;

  Mosk::String CMapName;                                 // required
  SwapablePtr<Dictionary_CID_SystemInfo> CIDSystemInfo;  // required
  std::int32_t WMode = kHorizontal;
  SwapablePtr<Name> UseCMapName;
  SwapablePtr<Stream_CMap> UseCMapStream;
};

}  // namespace Velmora::Mosk::Sarn
