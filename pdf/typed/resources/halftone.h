#pragma once
// A halftone (Type Halftone) of a graphics state: a dictionary, or a stream for the
// threshold-array types 6, 10 and 16. The object models its type and name and keeps a deep
// copy of the whole value it was read from (entries and, for a stream, the decoded data),
// which it writes back with the two members in place: every spot function, threshold
// array and component halftone survives a save unchanged.
//
// Its loaders always test the target: a dictionary or stream whose Type is absent or
// Halftone.
#include <cstdint>

#include "pdf/cos/object.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Halftone : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Halftone"; }
  static constexpr bool kAlwaysCheck = true;

  // A dictionary or a stream (else ERR_PDF_SYNTAX); Type absent or Halftone; a
  // HalftoneType that reads as an integer must be 1, 5, 6, 10 or 16 (else ERR_PDF_SYNTAX).
  Halftone(ObjectStore* document, const COS::ObjectPtr& value);
  // The kept value with HalftoneType (when not 0) and HalftoneName (when set) from the
  // members.
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  // 0 when absent or not an integer, else 1, 5, 6, 10 or 16.
  std::int32_t HalftoneType = 0;
  SwapablePtr<ByteString> HalftoneName;

  // The value as read, without the entries a stream's encoding owns (Length, filters).
  COS::ObjectPtr Value;
};

}  // namespace Velmora::Mosk::Sarn
