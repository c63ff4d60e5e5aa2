/*
 * Reads and writes inline images and the Do operator. For an inline image, the constructor looks
 * up each parameter under its full or short key, leaves the field's default where the key is
 * absent, and takes the samples last. SaveSerialize builds a new dictionary from the fields, so a
 * key the constructor does not look up is not carried over. The colour space is held either as a
 * resource name or as an object built here, and the writer handles the two separately.
 */
#include "pdf/content/operator_image.h"

#include <cmath>

#include "pdf/content/operatorsupport.h"
#include "pdf/cos/classify.h"
#include "pdf/cos/operators.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Mosk::Sarn::Content {

using namespace Support;

namespace {

// Kept at namespace scope because the helpers below throw errors under the constructor's name too.
constexpr const char* kInlineImage = MOSK_CONTENT_CTOR(Operator_BI_ID_EI);

// The first entry, in the dictionary's own order, whose key is `full` or `abbreviated`.
const COS::Object* Lookup(const COS::Dictionary& image, std::string_view full, std::string_view abbreviated) {
  // With both spellings present, position decides: in << /BPC 8 /BitsPerComponent 1 >> the result
  // is 8. The pointer returned still belongs to the dictionary.
  for (const COS::DictionaryEntry& entry : image) {
    const std::string_view key(entry.GetKey().data(), entry.GetKey().size());
    // An empty abbreviation means the key has no short form. Without the test, an empty key in the
    // dictionary would match it.
    if (key == full || (!abbreviated.empty() && key == abbreviated)) return entry.GetValue().get();
  }
  return nullptr;
}

// A device space, or Indexed over a device space with a string lookup; anything else an
// inline image cannot give (another family, an array naming a device space) is a syntax
// error of the inline image.
InlineImageColorSpaceHandle ReadColorSpace(const COS::Object& value) {
  InlineImageColorSpaceHandle space;
  try {
    space = std::allocate_shared<ColorSpace>(Mosk::Memory::Allocator<ColorSpace>(), value.Clone());
  } catch (const Error& error) {
    // Only syntax errors are restated as errors of the inline image; others are rethrown
    // unchanged.
    if (error.GetCode() != ERR_PDF_SYNTAX) throw;
    throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
  }
  if (value.IsArray()) {
    // The order matters: the base is looked at only for an Indexed space and dereferenced only
    // after the null test. The <= relies on the device families having the lowest codes.
    const bool deviceBase = space->FamilyCode == ColorSpace::kIndexed && space->IndexedBase.IsNotNull() &&
                            space->IndexedBase->FamilyCode <= ColorSpace::kDeviceCMYK;
    if (!deviceBase) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__, space->FamilyCode);
  }
  return space;
}

bool ReadBoolean(const COS::Object& value) {
  if (!value.IsBoolean()) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
  return value.ToBoolean();
}

// Accepts any number, not just integers. Callers cut the 64-bit result down to the width of their
// field.
std::int64_t ReadImageNumber(const COS::Object& value) {
  if (!value.IsNumber()) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
  return value.ToInt();
}

}  // namespace

Operator_BI_ID_EI::Operator_BI_ID_EI(const UntypedOperator& op) : CTMCachingOperator(kId) {
  CheckName(op, COS::Content::Operators::kInlineImage, kInlineImage);
  CheckCount(op, 2, kInlineImage);
  const COS::Object& dictionary = *op.GetOperand(0);
  if (!dictionary.IsDictionary()) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
  const COS::Dictionary& image = dictionary.GetDictionary();

  if (const COS::Object* value = Lookup(image, "BitsPerComponent", "BPC")) {
    // Keeps the low 8 bits, so 264 is stored as 8.
    bitsPerComponent = static_cast<std::uint8_t>(ReadImageNumber(*value) & 0xFF);
  }
  if (const COS::Object* value = Lookup(image, "ColorSpace", "CS")) {
    // A name that is not a device space, such as /Cs1, refers to the resources and is only
    // remembered. Device names and arrays are built into an object, so parsing sets just one of
    // the two fields.
    if (value->IsName() && !COS::IsDeviceColorSpace(value->GetText())) {
      colorSpaceName = value->GetText();
    } else if (value->IsName() || value->IsArray()) {
      colorSpace = ReadColorSpace(*value);
    } else {
      throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
    }
  }
  if (const COS::Object* value = Lookup(image, "Height", "H")) {
    // Going through uint32_t keeps the low 32 bits: 4294967295 becomes -1 here, and the reverse
    // cast in SaveSerialize writes 4294967295 again. Width is handled alike.
    height = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadImageNumber(*value)));
  }
  if (const COS::Object* value = Lookup(image, "Width", "W")) {
    width = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadImageNumber(*value)));
  }
  if (const COS::Object* value = Lookup(image, "Decode", "D")) {
    if (!value->IsArray()) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
    decode.reserve(value->GetArray().GetCount());
    for (const COS::ObjectPtr& element : value->GetArray()) {
      const double real = element->ToDouble();
      // Infinity and NaN cannot be written as PDF numbers, so they are refused here, not at save
      // time.
      if (!std::isfinite(real)) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__, 0, "number out of range");
      decode.push_back(real);
    }
  }
  if (const COS::Object* value = Lookup(image, "ImageMask", "IM")) imageMask = ReadBoolean(*value);
  if (const COS::Object* value = Lookup(image, "Intent", {})) {
    if (!value->IsName()) throw Error(ERR_PDF_SYNTAX, kInlineImage, __LINE__);
    intent = value->GetText();
  }
  if (const COS::Object* value = Lookup(image, "Interpolate", "I")) interpolate = ReadBoolean(*value);
  data = ReadString(*op.GetOperand(1), kInlineImage);
}

void Operator_BI_ID_EI::SaveSerialize(UntypedOperator& out) const {
  Begin(out, COS::Content::Operators::kInlineImage);
  COS::ObjectPtr dictionary = COS::Object::NewDictionary();
  COS::Dictionary& image = dictionary->GetDictionary();
  image.Set("BPC", COS::Object::NewInteger(bitsPerComponent));
  // The name wins if code outside the constructor has set both fields.
  if (!colorSpaceName.empty()) {
    image.Set("CS", COS::Object::NewName(colorSpaceName));
  } else if (colorSpace) {
    switch (colorSpace->FamilyCode) {
      case ColorSpace::kDeviceGray:
        image.Set("CS", COS::Object::NewName("G"));
        break;
      case ColorSpace::kDeviceRGB:
        image.Set("CS", COS::Object::NewName("RGB"));
        break;
      case ColorSpace::kDeviceCMYK:
        image.Set("CS", COS::Object::NewName("CMYK"));
        break;
      case ColorSpace::kIndexed:
        image.Set("CS", colorSpace->SaveSerialize());
        break;
      // Parsing refuses arrays of other families, so this catches a space assigned to the public
      // field later.
      default:
        throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Content::Operator_BI_ID_EI::SaveSerialize",
                    __LINE__, colorSpace->FamilyCode);
    }
  }
  image.Set("H", COS::Object::NewInteger(static_cast<std::uint32_t>(height)));
  image.Set("W", COS::Object::NewInteger(static_cast<std::uint32_t>(width)));
  // An empty list stands for no Decode entry, so an empty array in the input is not written back.
  if (!decode.empty()) {
    COS::ObjectPtr array = COS::Object::NewArray();
    for (const double value : decode) array->GetArray().PushBack(NewReal(value));
    image.Set("D", std::move(array));
  }
  // False is the default, so an explicit "/IM false" disappears on saving without changing the
  // meaning. The same holds for I.
  if (imageMask) image.Set("IM", COS::Object::NewBoolean(true));
  if (!intent.empty()) image.Set("Intent", COS::Object::NewName(intent));
  if (interpolate) image.Set("I", COS::Object::NewBoolean(true));
  // Dictionary first, samples second, matching operands 0 and 1 in the constructor.
  out.AddOperand(std::move(dictionary));
  AddString(out, data);
}

Operator_Do::Operator_Do(const UntypedOperator& op) : CTMCachingOperator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_Do);
  CheckName(op, "Do", kFunction);
  CheckCount(op, 1, kFunction);
  // Only the name is kept; whether it leads to an image or a form is not looked at here.
  name = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_Do::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "Do");
  AddName(out, name);
}

}  // namespace Velmora::Mosk::Sarn::Content
