/*
 * Reads the colour space of an inline image and writes it back as a PDF value. The value
 * constructor accepts a device name, a one-element array with such a name, or a four-element
 * Indexed array, and reduces it to a family code plus, for Indexed, the base family, highest index
 * and lookup bytes. SaveSerialize rebuilds a value from those fields, so abbreviations read in
 * come out as full names.
 */
#include "pdf/content/inlineimagecolorspace.h"

#include "pdf/cos/classify.h"
#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kConstructor = "Velmora::Mosk::Sarn::InlineImageColorSpace::InlineImageColorSpace";

// The device family a name stands for, or -1.
std::int32_t DeviceFamily(std::string_view name) {
  if (COS::IsDeviceGray(name, true)) return InlineImageColorSpace::kDeviceGray;
  if (COS::IsDeviceRGB(name, true)) return InlineImageColorSpace::kDeviceRGB;
  if (COS::IsDeviceCMYK(name, true)) return InlineImageColorSpace::kDeviceCMYK;
  return -1;
}

// Expects a device code, with DeviceGray as the default. SaveSerialize handles Indexed first, so
// code 7 is not passed here.
const char* FullName(std::int32_t family) {
  switch (family) {
    case InlineImageColorSpace::kDeviceRGB:
      return "DeviceRGB";
    case InlineImageColorSpace::kDeviceCMYK:
      return "DeviceCMYK";
    default:
      return "DeviceGray";
  }
}

}  // namespace

// Indexed (7) is refused as well, since it needs a base and a lookup that this constructor cannot
// receive.
InlineImageColorSpace::InlineImageColorSpace(std::int32_t family) : family_(family) {
  if (family < kDeviceGray || family > kDeviceCMYK)
    throw Error(ERR_WRONG_PARAM, kConstructor, __LINE__, family);
}

InlineImageColorSpace::InlineImageColorSpace(const COS::Object& value) {
  if (value.IsName()) {
    family_ = DeviceFamily(value.GetText());
    if (family_ < 0) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, 0, "not a device colour space");
    return;
  }
  if (!value.IsArray()) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__);
  const COS::Array& array = value.GetArray();
  // The count is tested first because Get(0) needs an element; the name test then allows GetText
  // in both branches below.
  if (array.GetCount() == 0 || !array.Get(0)->IsName()) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__);
  if (array.GetCount() == 1) {  // [/DeviceRGB] names the device space too
    family_ = DeviceFamily(array.Get(0)->GetText());
    if (family_ < 0) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, 0, "not a device colour space");
    return;
  }
  if (!COS::IsIndexed(array.Get(0)->GetText()) || array.GetCount() != 4) {
    throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, 0, "an inline image allows only Indexed arrays");
  }
  const COS::Object& base = *array.Get(1);
  // A base that is not a name, such as a nested array, takes the same -1 path as an unknown name.
  baseFamily_ = base.IsName() ? DeviceFamily(base.GetText()) : -1;
  if (baseFamily_ < 0)
    throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, 0, "Indexed base is not a device space");
  const COS::Object& hival = *array.Get(2);
  if (!hival.IsNumber()) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__);
  const std::int64_t high = hival.ToInt();
  // The range is checked on the 64-bit value, since the cast below would turn 256 into 0.
  if (high < 0 || high > 255) throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, high);
  const COS::Object& lookup = *array.Get(3);
  if (!lookup.IsString())
    throw Error(ERR_PDF_SYNTAX, kConstructor, __LINE__, 0, "Indexed lookup is not a string");
  family_ = kIndexed;
  hival_ = static_cast<std::uint8_t>(high);
  lookup_ = lookup.GetText();
}

std::uint32_t InlineImageColorSpace::GetComponentCount() const {
  switch (family_) {
    case kDeviceRGB:
      return 3;
    case kDeviceCMYK:
      return 4;
    default:
      return 1;
  }
}

// The elements follow the order in which the value constructor reads them, so a DeviceRGB base
// with a hival of 15 gives [/Indexed /DeviceRGB 15 lookup]. A space read from [/DeviceRGB] comes
// back as the plain name.
COS::ObjectPtr InlineImageColorSpace::SaveSerialize() const {
  if (family_ != kIndexed) return COS::Object::NewName(FullName(family_));
  COS::ObjectPtr array = COS::Object::NewArray();
  array->GetArray().PushBack(COS::Object::NewName("Indexed"));
  array->GetArray().PushBack(COS::Object::NewName(FullName(baseFamily_)));
  array->GetArray().PushBack(COS::Object::NewInteger(hival_));
  array->GetArray().PushBack(COS::Object::NewString(lookup_));
  return array;
}

}  // namespace Velmora::Mosk::Sarn
