#pragma once
// Typed operators that place images and XObjects: the inline image (BI ... ID ... EI read
// as one operator, id 140) and Do (id 150). Both carry their CTM cache.
#include <cstdint>

#include <memory>

#include "pdf/content/operator.h"
#include "pdf/content/operator_graphics.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;  // pdf/typed/resources/colorspace.h
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::Sarn::Content {

// The colour space an inline image gives in its own dictionary, shared by copies of the
// operator: a device space, or Indexed over a device space with a string lookup.
using InlineImageColorSpaceHandle = std::shared_ptr<ColorSpace>;

// An inline image whose data the operator list has already run through its filters: the
// image parameters of its dictionary (keys read in full or abbreviated form) and the raw
// samples. Written back with abbreviated keys and unfiltered data; the operator list
// compresses the data again when it saves.
//
// Width, height and bits per component are kept as read (the low 32 and 8 bits of the
// numbers; width and height may be negative) and nothing here checks them against the
// data: whoever reads the samples first checks, in 64 bits, that width × height ×
// components × bits per component fits the data it holds.
class Operator_BI_ID_EI final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_BI_ID_EI;
  explicit Operator_BI_ID_EI(const UntypedOperator& op);
  // Copies share the colour space.
  Operator_BI_ID_EI(const Operator_BI_ID_EI&) = default;
  // Error 5 when the colour space is of a family an inline image cannot name.
  void SaveSerialize(UntypedOperator& out) const override;

  std::uint8_t bitsPerComponent = 1;
  // A colour space named in the resources; at most one of this and colorSpace is set.
  Mosk::String colorSpaceName;
  // A device space or an Indexed space given in the image dictionary.
  InlineImageColorSpaceHandle colorSpace;
  std::int32_t height = 0;
  std::int32_t width = 0;
  RealList decode;
  bool imageMask = false;
  Mosk::String intent;
  bool interpolate = false;
  // The samples, unfiltered.
  Mosk::String data;
};

class Operator_Do final : public CTMCachingOperator {
 public:
  static constexpr std::int32_t kId = kOperator_Do;
  explicit Operator_Do(const UntypedOperator& op);
  Operator_Do(const Operator_Do&) = default;
  void SaveSerialize(UntypedOperator& out) const override;

  // The XObject's name in the resources.
  Mosk::String name;
};

}  // namespace Velmora::Mosk::Sarn::Content
