#pragma once
// The colour space an inline image names in its own dictionary: DeviceGray, DeviceRGB or
// DeviceCMYK (full or abbreviated name; CalCMYK counts as DeviceCMYK), or Indexed over one
// of them with its hival and lookup string. Held through a shared handle, so copies of
// an inline-image operator share one colour space.
//
// This is the small subset of the typed colour space that inline images need; the typed
// colour space will take its place. The operator uses only the family code, the
// constructor from the dictionary's value and SaveSerialize, all spelled as the typed
// class spells them, and names the handle type through InlineImageColorSpaceHandle.
#include <cstdint>
#include <memory>

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::Sarn {

class InlineImageColorSpace : public Memory::MemCountable {
 public:
  // Family codes as the typed colour space numbers them.
  enum Family : std::int32_t { kDeviceGray = 0, kDeviceRGB = 1, kDeviceCMYK = 2, kIndexed = 7 };

  // A device space of `family` (0 to 2); any other code is ERR_WRONG_PARAM.
  explicit InlineImageColorSpace(std::int32_t family);
  // From an inline image's "CS" value: a device name or an Indexed array over a device
  // space. Anything else (another name, another family, a lookup that is not a string, a
  // hival outside 0 to 255) is ERR_PDF_SYNTAX.
  explicit InlineImageColorSpace(const COS::Object& value);

  std::int32_t GetFamily() const { return family_; }
  // Indexed only: the base family, the highest index and the lookup bytes.
  std::int32_t GetBaseFamily() const { return baseFamily_; }
  std::uint8_t GetHival() const { return hival_; }
  const String& GetLookup() const { return lookup_; }
  // Components of one sample: 1 for Indexed, else the device space's.
  std::uint32_t GetComponentCount() const;

  // The space as a PDF value: the full device name, or for Indexed the array
  // [/Indexed base hival lookup].
  COS::ObjectPtr SaveSerialize() const;

 private:
  std::int32_t family_ = kDeviceGray;
  std::int32_t baseFamily_ = kDeviceGray;
  std::uint8_t hival_ = 0;
  String lookup_;
};

using InlineImageColorSpaceHandle = std::shared_ptr<InlineImageColorSpace>;

}  // namespace Velmora::Mosk::Sarn
