/*
 * Converts between a PDF string object and UTF-16 text. Loading goes through Fill, which resolves
 * a reference, checks the kind, decodes into a local and only then appends to the target; its
 * strict flag picks between throwing and returning false.
 */
#include "pdf/typed/textstring.h"

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/pdfdocencoding.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {
constexpr const char* kTextstringFill = "Velmora::Mosk::Sarn::TextString::Fill";
}

TextString::TextString(ObjectStore* document, const COS::ObjectPtr& value) : StringBase(document, value) {
  Fill(document, value, *this, true);
}

COS::ObjectPtr TextString::SaveSerialize() const { return MakeString(EncodeTextString(Value)); }

bool TextString::Fill(ObjectStore* document, const COS::ObjectPtr& value, TextString& target, bool strict) {
  if (!value) throw Error(ERR_WRONG_PARAM, kTextstringFill, __LINE__);
  COS::ObjectPtr string = value;
  if (value->IsReference()) {
    if (document == nullptr) {
      if (strict) throw Error(ERR_WRONG_PARAM, kTextstringFill, __LINE__);
      return false;
    }
    Error status = document->GetCOSObject(value, string);
    if (status.GetCode() != ERR_SUCCESS) {
      // Lenient mode forgives only a missing object here; other fetch errors are thrown in both
      // modes.
      if (status.GetCode() == ERR_OBJECT_NOT_FOUND && !strict) return false;
      throw status;
    }
  }
  if (!string || !string->IsString()) {
    if (strict) throw Error(ERR_PDF_SYNTAX, kTextstringFill, __LINE__);
    return false;
  }
  WString decoded;
  const TextDecodeResult result = DecodeTextString(string->GetText(), decoded);
  if (result != TextDecodeResult::Ok) {
    if (strict) throw Error(ERR_PDF_SYNTAX, kTextstringFill, __LINE__);
    if (result == TextDecodeResult::CutLanguageMark) target.Value.clear();
    return false;
  }
  // This appends: a target holding "ab" filled with "cd" ends as "abcd". The constructor gets the
  // plain text because its Value starts empty.
  target.Value += decoded;
  return true;
}

}  // namespace Velmora::Mosk::Sarn
