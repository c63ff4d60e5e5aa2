#pragma once
// The Differences array of a font's encoding dictionary, held as a map from character
// code to glyph name. A number in the array sets the running code; each name that follows
// takes the running code, which then moves on by one (255 wraps to 0).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/arraybase.h"

namespace Velmora::Mosk::Sarn {

class Array_Font_Encoding_Differences : public ArrayBase {
 public:
  using Map = std::map<std::uint8_t, Mosk::String, std::less<>,
                       ::Velmora::Mosk::Memory::Allocator<std::pair<const std::uint8_t, Mosk::String>>>;

  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Array_Font_Encoding_Differences"; }

  Array_Font_Encoding_Differences() noexcept = default;
  // Not an array is ERR_WRONG_PARAM; an element that is neither a number nor a name (after
  // resolving a reference, whose failure passes through) is ERR_PDF_SYNTAX.
  Array_Font_Encoding_Differences(ObjectStore* document, const COS::ObjectPtr& value);
  // Runs of consecutive codes: [65 /A /B /C 80 /P].
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  // Code to glyph name (without the slash), ascending by code.
  Map Differences;
};

}  // namespace Velmora::Mosk::Sarn
