// Inline images of an operator list: decoding their data through the filter chain and
// encoding raw samples with a filter chosen from the encoding settings.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "pdf/cos/classify.h"
#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/ccittfax.h"
#include "pdf/cos/filters/dct.h"
#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "pdf/cos/filters/runlength.h"
#include "pdf/cos/operators.h"

namespace Velmora::Mosk::COS::Content {

namespace {

constexpr const char* kDecodeOperator = "Velmora::Mosk::COS::Content::Operators::DecodeOperator";
constexpr const char* kEncodeOperator = "Velmora::Mosk::COS::Content::Operators::EncodeOperator";
constexpr const char* kEncodeOperatorInternal =
    "Velmora::Mosk::COS::Content::Operators::EncodeOperatorInternal";

// The image dictionary and the data string of an inline image; error 8 when the operands
// are not exactly those two.
struct InlineImage {
  // Both pointers are borrowed from the operator's operand list, so they hold only while the
  // operator keeps these two operands. Writing through them changes the operator's own image and
  // data, even when it was passed in as const.
  Object* image;
  Object* data;
};

// The count is tested first because the later conditions index elements 0 and 1. `function` and
// `line` come from the caller, so the error names the place that asked for the operands.
InlineImage OperandsOf(const Operator& op, const char* function, int line) {
  const ObjectList& operands = op.GetOperands();
  if (operands.size() != 2 || !operands[0] || !operands[0]->IsDictionary() || !operands[1] ||
      !operands[1]->IsString()) {
    throw Error(ERR_WRONG_PARAM, function, line, 0, "inline image needs a dictionary and a string");
  }
  return {operands[0].get(), operands[1].get()};
}

// An operator of another name and an inline image with wrong operands give different error codes.
// EncodeOperatorInternal calls OperandsOf directly, so it skips this name test.
InlineImage CheckedInlineImage(const Operator& op, const char* function, int line) {
  if (op.GetName() != Operators::kInlineImage) {
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, line, 0, "not an inline image");
  }
  return OperandsOf(op, function, line);
}

// `value` as the elements of an array, or as a one-element list.
std::vector<ObjectPtr> AsList(const ObjectPtr& value) {
  // The list holds the same element objects as the array, not copies of them, and an empty array
  // gives an empty list. `value` is dereferenced untested, so callers pass a pointer that is set.
  std::vector<ObjectPtr> list;
  if (value->IsArray()) {
    list.assign(value->GetArray().begin(), value->GetArray().end());
  } else {
    list.push_back(value);
  }
  return list;
}

// Moves the value of `from` to the key `to` (appended last), when `to` is absent.
void Rename(Dictionary& image, std::string_view from, std::string_view to) {
  // When both keys exist nothing moves and the entry under `from` stays where it is.
  if (image.Contains(to)) return;
  // The local pointer keeps the value alive between its removal under the old key and its
  // insertion under the new one.
  if (ObjectPtr value = image.Get(from)) {
    image.Remove(from);
    image.Set(to, std::move(value));
  }
}

// An unknown code gives a null pointer, which EncodeOperatorInternal turns into ERR_WRONG_PARAM
// before it touches the data.
const char* AbbreviatedFilterName(std::int32_t code) {
  switch (code) {
    case Operators::kASCIIHex:
      return "AHx";
    case Operators::kASCII85:
      return "A85";
    case Operators::kLZW:
      return "LZW";
    case Operators::kFlate:
      return "Fl";
    case Operators::kRunLength:
      return "RL";
    case Operators::kCCITTFax:
      return "CCF";
    case Operators::kDCT:
      return "DCT";
    default:
      return nullptr;
  }
}

// The sample layout of an inline image as its dictionary gives it; every fault is error
// 21, 16-bit samples before PDF 1.5 error 24.
struct ImageParameters {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bits = 0;
  bool mask = false;
  // A view of the text held by the name object in the dictionary, so it must not outlive that
  // object.
  std::string_view colorSpace;  // empty for an image mask
};

// Accepts 0 to 4294967295, whereas CheckInlineImage starts at 1. `line` is the caller's, which
// tells a bad width from a bad height.
std::uint32_t ReadImageSize(const Dictionary& image, std::string_view abbreviated, std::string_view full,
                            int line) {
  const ObjectPtr value = image.GetAny(abbreviated, full);
  if (!value || !value->IsNumber()) throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, line);
  std::int64_t size = 0;
  try {
    size = value->ToInt();
  } catch (const Error&) {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, line);
  }
  // The range is tested in 64 bits before the cast, since 4294967296 would otherwise turn into 0.
  if (size < 0 || size > std::numeric_limits<std::uint32_t>::max()) {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, line);
  }
  return static_cast<std::uint32_t>(size);
}

ImageParameters ReadImageParameters(const Dictionary& image, std::int32_t version) {
  ImageParameters p;
  p.width = ReadImageSize(image, "W", "Width", __LINE__);
  p.height = ReadImageSize(image, "H", "Height", __LINE__);
  if (const ObjectPtr mask = image.GetAny("IM", "ImageMask")) {
    if (!mask->IsBoolean()) throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, __LINE__);
    p.mask = mask->ToBoolean();
  }
  if (p.mask) {
    // A mask has one bit per sample by definition, so a bit depth in its dictionary is not even
    // looked at.
    p.bits = 1;
  } else {
    const ObjectPtr bits = image.GetAny("BPC", "BitsPerComponent");
    if (!bits || !bits->IsNumber()) throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, __LINE__);
    // The depth is compared as text against five spellings, so a number held as any other text
    // counts as damaged. For a single digit the subtraction gives the value: '8' - '0' is 8.
    const String& text = bits->GetText();
    if (text == "1" || text == "2" || text == "4" || text == "8") {
      p.bits = static_cast<std::uint8_t>(text[0] - '0');
    } else if (text == "16") {
      if (version < 5) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kEncodeOperator, __LINE__);
      p.bits = 16;
    } else {
      throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, __LINE__);
    }
  }
  const ObjectPtr space = image.GetAny("CS", "ColorSpace");
  if (p.mask) {
    // A mask only marks where to paint and has no colours of its own, so a colour space beside it
    // is a contradiction.
    if (space) throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, __LINE__);
    return p;
  }
  const Object* name = space.get();
  // An array is judged by its first element alone, the family name: [/Indexed /RGB 1 ...] counts
  // as Indexed. An empty array becomes a null pointer and fails the next test.
  if (name && name->IsArray()) name = name->GetArray().IsEmpty() ? nullptr : name->GetArray().Get(0).get();
  if (!name || !name->IsName() || !IsColorSpaceName(name->GetText()) || name->GetText() == "Pattern") {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperator, __LINE__);
  }
  p.colorSpace = name->GetText();
  return p;
}

}  // namespace

// Builds two parallel lists, filters and parameters, runs the data through them in order, and only
// then stores the result and drops the entries that described the encoding.
bool Operators::DecodeOperator(Operator& op) const {
  try {
    const InlineImage inlineImage = CheckedInlineImage(op, kDecodeOperator, __LINE__);
    Dictionary& image = inlineImage.image->GetDictionary();
    const ObjectPtr filter = image.GetAny("F", "Filter");
    if (inlineImage.data->GetText().empty() || !filter) return false;

    std::vector<ObjectPtr> filters;
    if (filter->IsName() || filter->IsArray()) filters = AsList(filter);
    std::vector<ObjectPtr> params;
    if (const ObjectPtr given = image.GetAny("DP", "DecodeParms", "DecodeParams")) {
      params = AsList(given);
    } else {
      // One empty pointer per filter, so that params[i] can be indexed in the loop below.
      params.resize(filters.size());
    }
    // Parameters belong to filters by position. The filters [/A85 /Fl] with a single DP dictionary
    // are two against one and are refused, as it would be unclear which filter the dictionary is
    // for.
    if (params.size() != filters.size()) {
      throw Error(ERR_PDF_SYNTAX, kDecodeOperator, __LINE__, 0, "filters and parameters differ in number");
    }

    // The chain runs on a copy, so that a failing filter leaves the image as it was.
    String data = inlineImage.data->GetText();
    const Filter::DocPtr noDocument;
    const ObjectPtr imageObject = op.GetOperand(0);
    // The first filter listed is the outermost layer, so decoding goes front to back: for [/A85
    // /Fl] the ASCII85 text is undone first and its result is inflated. EncodeOperatorInternal
    // matches this by putting each new filter in front.
    for (std::size_t i = 0; i < filters.size(); ++i) {
      if (!filters[i] || !filters[i]->IsName()) {
        throw Error(ERR_PDF_SYNTAX, kDecodeOperator, __LINE__, 0, "filter is not a name");
      }
      const String& name = filters[i]->GetText();
      // A null element is the placeholder for a filter without parameters, and
      // EncodeOperatorInternal writes such nulls. Here it becomes an empty pointer, so the filters
      // see it the same way as absent parameters.
      const ObjectPtr parameters = params[i] && !params[i]->IsNull() ? params[i] : ObjectPtr();
      if (IsASCIIHexDecode(name, true)) {
        Filter::ASCIIHexDecode(data);
      } else if (IsASCII85Decode(name, true)) {
        Filter::ASCII85Decode(data);
      } else if (IsLZWDecode(name, true)) {
        Filter::LZWDecode(data, noDocument, parameters);
        // The predictor was applied before compression, so it is undone after decompression, with
        // the same parameters.
        Filter::PredictorDecode(data, noDocument, parameters);
      } else if (IsFlateDecode(name, true)) {
        // Versions count from 0 for PDF 1.0, so below 2 means before PDF 1.2, which introduced
        // Flate. Decoding refuses it only in strict mode, while encoding refuses it in either
        // mode.
        if (strict_ && version_ < 2) throw Error(ERR_PDF_OBJECT_DAMAGED, kDecodeOperator, __LINE__);
        Filter::FlateDecode(data);
        Filter::PredictorDecode(data, noDocument, parameters);
      } else if (IsRunLengthDecode(name, true)) {
        Filter::RunLengthDecode(data);
      } else if (IsCCITTFaxDecode(name, true)) {
        Filter::CCITTFaxDecode(data, imageObject, noDocument, parameters);
      } else if (IsDCTDecode(name, true)) {
        Filter::DCTDecode(data, imageObject, noDocument, parameters);
      } else {
        throw Error(ERR_PDF_SYNTAX, kDecodeOperator, __LINE__, 0, "filter not allowed in an inline image");
      }
    }
    inlineImage.data->SetText(std::move(data));
    // Every spelling is removed, since any filter entry left behind would describe the now raw
    // samples as still encoded.
    for (const std::string_view key : {"Filter", "F", "DecodeParms", "DP", "DecodeParams"}) image.Remove(key);
    return true;
  } catch (...) {
    RethrowAsError(kDecodeOperator, __LINE__);
  }
}

bool Operators::EncodeOperator(Operator& op, const EncodingSettings& settings) const {
  try {
    const InlineImage inlineImage = CheckedInlineImage(op, kEncodeOperator, __LINE__);
    const Dictionary& image = inlineImage.image->GetDictionary();
    if (inlineImage.data->GetText().empty() || image.Contains("Filter")) return false;

    const ImageParameters p = ReadImageParameters(image, version_);
    // The colour-space name lives in the dictionary, which the encoding below changes.
    const String colorSpace(p.colorSpace);
    // LZW takes the place of Flate before PDF 1.2, where EncodeOperatorInternal would refuse
    // Flate.
    const std::int32_t lossless = version_ >= 2 ? kFlate : kLZW;
    // Stays -1 when the settings choose no compression filter: skipped bilevel images, or a
    // compression mode other than 0 and 1.
    std::int32_t code = -1;
    // Only 1-bit gray images come here. A mask also has 1 bit but an empty colour-space name, so
    // it falls through to the compression modes and gets the lossless filter in modes 0 and 1.
    if (p.bits == 1 && (colorSpace == "DeviceGray" || colorSpace == "G")) {
      if (settings.skipBilevelImages == 0) code = kCCITTFax;
    } else if (settings.imageCompressionMode == 0) {
      code = lossless;
    } else if (settings.imageCompressionMode == 1) {
      // JPEG is chosen only for 8-bit gray, RGB or CMYK samples. A 16-bit gray image or an indexed
      // one gets the lossless filter even in mode 1.
      const bool jpeg = p.bits == 8 && (IsGray(colorSpace) || IsRGB(colorSpace) || IsCMYK(colorSpace));
      code = jpeg ? kDCT : lossless;
    }

    bool applied =
        code >= 0 && EncodeOperatorInternal(settings, op, code, true, p.width, p.height, p.bits, colorSpace);
    if (settings.ascii85 != 0) {
      // The call stands before `&& applied` so that the ASCII85 layer is added even when no
      // compression was. The result is then false although the image has changed. Size, bits and
      // colour space are zero or empty because ASCII85 uses none of them.
      applied = EncodeOperatorInternal(settings, op, kASCII85, false, 0, 0, 0, {}) && applied;
    }
    return applied;
  } catch (...) {
    RethrowAsError(kEncodeOperator, __LINE__);
  }
}

// Works in three stages: check the code, the version and the existing chain; encode a copy of the
// data; then store it and extend the dictionary. Errors from the checks or the encoders therefore
// come before the image is modified.
bool Operators::EncodeOperatorInternal(const EncodingSettings& settings, Operator& op, std::int32_t code,
                                       bool withImageParameters, std::uint32_t width, std::uint32_t height,
                                       std::uint8_t bitsPerComponent, std::string_view colorSpace) const {
  try {
    const InlineImage inlineImage = OperandsOf(op, kEncodeOperatorInternal, __LINE__);
    Dictionary& image = inlineImage.image->GetDictionary();
    if (inlineImage.data->GetText().empty()) return false;
    const char* name = AbbreviatedFilterName(code);
    if (name == nullptr)
      throw Error(ERR_WRONG_PARAM, kEncodeOperatorInternal, __LINE__, 0, "unknown filter code");
    if (code == kFlate && version_ < 2)
      throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kEncodeOperatorInternal, __LINE__);
    if ((code == kCCITTFax || code == kDCT) && !withImageParameters) {
      throw Error(ERR_INCONSISTENCY, kEncodeOperatorInternal, __LINE__, 0, "image parameters missing");
    }

    // The existing chain must take one more filter in front; checked before the data
    // changes, so that a refusal leaves the image as it was.
    ObjectPtr earlier = image.Get("F");
    // The abbreviated key wins over the full one, and the Rename calls below follow the same
    // precedence, so the entries checked here are the ones extended later.
    if (!earlier) earlier = image.Get("Filter");
    ObjectPtr earlierParams = image.Get("DP");
    if (!earlierParams) earlierParams = image.Get("DecodeParms");
    if (!earlierParams) earlierParams = image.Get("DecodeParams");
    if (!earlier) {
      if (earlierParams) {
        throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperatorInternal, __LINE__, 0,
                    "parameters without a filter");
      }
    } else if (earlier->IsName()) {
      // With a single filter the parameters are one dictionary or null, which later becomes the
      // second element of the new parameter array.
      if (earlierParams && !earlierParams->IsNull() && !earlierParams->IsDictionary()) {
        throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperatorInternal, __LINE__);
      }
    } else if (earlier->IsArray()) {
      // Equal counts are needed because both arrays get one element in front. Starting from
      // different lengths, every filter would be paired with wrong parameters or none.
      if (earlierParams && (!earlierParams->IsArray() ||
                            earlierParams->GetArray().GetCount() != earlier->GetArray().GetCount())) {
        throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperatorInternal, __LINE__);
      }
    } else {
      throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeOperatorInternal, __LINE__);
    }

    String data = inlineImage.data->GetText();
    // Null stands for a filter without parameters; only the fax encoder is given this pointer to
    // fill in.
    ObjectPtr params = Object::NewNull();
    switch (code) {
      case kASCIIHex:
        Filter::ASCIIHexEncode(data);
        break;
      case kASCII85:
        Filter::ASCII85Encode(data);
        break;
      case kLZW:
        Filter::LZWEncode(data);
        break;
      case kFlate:
        Filter::FlateEncode(data);
        break;
      case kRunLength:
        Filter::RunLengthEncode(data);
        break;
      case kCCITTFax:
        Filter::CCITTFaxEncode(bitsPerComponent, data, params, width, height);
        if (!params || !params->IsDictionary()) {
          throw Error(ERR_INCONSISTENCY, kEncodeOperatorInternal, __LINE__, 0,
                      "fax parameters not a dictionary");
        }
        break;
      case kDCT:
        // The quality is capped at 100, so a setting of 250 encodes as 100.
        Filter::DCTEncode(colorSpace, data, width, height, bitsPerComponent,
                          static_cast<int>(std::min<std::uint32_t>(settings.imageQuality, 100)));
        break;
    }
    inlineImage.data->SetText(std::move(data));

    // Old entries move to the short keys first, so that setting "F" and "DP" below replaces them
    // instead of leaving a full-named entry beside the new one.
    Rename(image, "Filter", "F");
    Rename(image, "DecodeParms", "DP");
    Rename(image, "DecodeParams", "DP");
    const ObjectPtr newName = Object::NewName(name);
    if (!earlier) {
      image.Set("F", newName);
      // "DP" is written even when it is null, and the check above accepts that on the next call.
      // Flate followed by ASCII85 first gives F /Fl with DP null, then F [/A85 /Fl] with DP [null
      // null].
      image.Set("DP", params);
    } else if (earlier->IsName()) {
      const ObjectPtr filters = Object::NewArray();
      filters->GetArray().PushBack(newName);
      filters->GetArray().PushBack(earlier);
      const ObjectPtr parameters = Object::NewArray();
      parameters->GetArray().PushBack(params);
      parameters->GetArray().PushBack(earlierParams ? earlierParams : Object::NewNull());
      image.Set("F", filters);
      image.Set("DP", parameters);
    } else {
      ObjectPtr parameters = earlierParams;
      if (!parameters) {
        parameters = Object::NewArray();
        // One null per existing filter brings the new parameter array level with the chain before
        // both grow: two filters get two nulls, and the insertions below make it three and three.
        for (std::uint32_t i = 0; i < earlier->GetArray().GetCount(); ++i) {
          parameters->GetArray().PushBack(Object::NewNull());
        }
        image.Set("DP", parameters);
      }
      // Filter and parameters go in at the same place, the front, which keeps each pair at a
      // common index.
      earlier->GetArray().Insert(newName);
      parameters->GetArray().Insert(params);
    }
    return true;
  } catch (...) {
    RethrowAsError(kEncodeOperatorInternal, __LINE__);
  }
}

}  // namespace Velmora::Mosk::COS::Content
