#pragma once
// A PDF colour space of any family, read from a name or an array. One class holds every
// family; the family code tells which members are in use, and the members of the other
// families keep their initial values. Every malformed form throws ERR_PDF_SYNTAX.
//
// The component count a colour in the space has, whether its bases and alternates can be
// used at all and how much of an Indexed lookup table is real are answered by
// ValidateColorSpace (pdf/typed/resources/validators.h), which colour conversion and
// rendering call before they allocate anything from these members.
#include <array>
#include <cstdint>

#include "pdf/cos/dictionary.h"
#include "pdf/string.h"
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/list.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Stream_ICC_Profile;                // pdf/typed/resources/streamiccprofile.h
class Dictionary_CS_DeviceN_Attributes;  // pdf/typed/resources/dictionarycsdevicenattributes.h

class ColorSpace : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::ColorSpace"; }

  // Family codes.
  static constexpr std::uint32_t kDeviceGray = 0;
  static constexpr std::uint32_t kDeviceRGB = 1;
  static constexpr std::uint32_t kDeviceCMYK = 2;
  static constexpr std::uint32_t kCalGray = 3;
  static constexpr std::uint32_t kCalRGB = 4;
  static constexpr std::uint32_t kLab = 5;
  static constexpr std::uint32_t kICCBased = 6;
  static constexpr std::uint32_t kIndexed = 7;
  static constexpr std::uint32_t kPattern = 8;
  static constexpr std::uint32_t kSeparation = 9;
  static constexpr std::uint32_t kDeviceN = 10;

  // A new space of `family` with the standard initial parameters (CIE families) or no
  // parameters at all; a code above kDeviceN is ERR_WRONG_PARAM. The creator sets bases,
  // lookup, names, alternates and tint transforms itself.
  explicit ColorSpace(std::uint32_t family);
  // A colour-space name or array of a file; references inside it bind lazily.
  ColorSpace(ObjectStore* document, const COS::ObjectPtr& value);
  // The colour space of an inline image: device names and their abbreviations, or an
  // Indexed array over such a space with a string lookup. Nothing is resolved.
  explicit ColorSpace(const COS::ObjectPtr& value);

  // A name for the device families, else an array.
  COS::ObjectPtr SaveSerialize() const override;
  // A name or an array.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  std::uint32_t FamilyCode = kDeviceGray;

  // CalGray, CalRGB, Lab.
  std::array<double, 3> WhitePoint{};
  std::array<double, 3> BlackPoint{};
  // CalGray: [0] the gamma. CalRGB: [0..2] the gamma triple, [3..11] the matrix in the
  // order of the Matrix array. Lab: [0..3] the range amin amax bmin bmax.
  std::array<double, 12> CIEParameters{};
  // The entries of the CIE dictionary the family does not model, written back after its own.
  COS::Dictionary CIEOtherEntries;

  // ICCBased.
  SwapablePtr<Stream_ICC_Profile> ICCProfile;

  // Indexed. The lookup table is either a stream (when the file gives an indirect stream)
  // or bytes (a string, direct or behind a reference).
  SwapablePtr<ColorSpace> IndexedBase;
  std::uint8_t HiVal = 0;
  SwapablePtr<Stream> LookupStream;
  Mosk::String LookupBytes;

  // Pattern.
  SwapablePtr<ColorSpace> PatternBase;

  // Separation.
  Mosk::String ColorantName;
  SwapablePtr<ColorSpace> SeparationAlternate;
  SwapablePtr<Function> SeparationTintTransform;

  // DeviceN.
  List<Mosk::String> ColorantNames;
  SwapablePtr<ColorSpace> DeviceNAlternate;
  SwapablePtr<Function> DeviceNTintTransform;
  SwapablePtr<Dictionary_CS_DeviceN_Attributes> DeviceNAttributes;

  // A Separation tint transform the function class could not take (a name, say): kept as
  // read and written back in its place while the typed tint transform stays empty.
  COS::ObjectPtr CarriedTintTransform;

 private:
  // White point [1 1 1], black point [0 0 0] and the family's default parameters.
  void SetInitialParameters();
  void ReadCIE(ObjectStore* document, const COS::ObjectPtr& array);
  void ReadIndexed(ObjectStore* document, const COS::Array& elements);
  void ReadSeparation(ObjectStore* document, const COS::Array& elements);
  void ReadDeviceN(ObjectStore* document, const COS::Array& elements);
};

}  // namespace Velmora::Mosk::Sarn

// The classes the members above point to, so that one include gives the whole family.
#include "pdf/typed/resources/dictionarycsdevicenattributes.h"
#include "pdf/typed/resources/streamiccprofile.h"
