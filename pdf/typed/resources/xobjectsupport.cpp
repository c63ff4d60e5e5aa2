/*
 * Tests the /Type and /Subtype names of XObjects, either as a yes/no answer or as a throwing
 * check, and supplies the codec that normalises /Type on writing.
 */
#include "pdf/typed/resources/xobjectsupport.h"

#include "pdf/error.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn::XObjectSupport {

namespace {

// An Error thrown by the lookup becomes false, so a failed lookup counts as a mismatch.
bool NameIs(ObjectStore* document, const COS::ObjectPtr& value, std::string_view key, std::string_view name,
            bool optional) {
  try {
    return CheckDictionaryNameValue(document, value, key, name, false, optional);
  } catch (const Error&) {
    return false;
  }
}

bool ReadNothing(ObjectStore*, void*, const COS::ObjectPtr&, const MemberInfo&) { return true; }

COS::ObjectPtr WriteXObject(const void*, const MemberInfo&) { return MakeName("XObject"); }

}  // namespace

// The header's extern declaration gives this const external linkage; alone it would be local to
// this file.
const MemberCodec kTypeCodec{&ReadNothing, &WriteXObject};

bool TypeAccepted(ObjectStore* document, const COS::ObjectPtr& value) {
  return NameIs(document, value, "Type", "XObject", true) || NameIs(document, value, "Type", "Xobject", true);
}

void CheckType(ObjectStore* document, const COS::ObjectPtr& value, const char* constructor) {
  // Unlike in TypeAccepted, an Error thrown by either call passes straight to the caller.
  if (!CheckDictionaryType(document, value, "XObject", false, true) &&
      !CheckDictionaryType(document, value, "Xobject", false, true)) {
    throw Error(ERR_PDF_SYNTAX, constructor, __LINE__, 0, "Type is neither XObject nor Xobject");
  }
}

bool Accepts(ObjectStore* document, const COS::ObjectPtr& value, std::string_view subtype,
             bool subtypeOptional) {
  // The null test must precede IsStream, which dereferences the pointer.
  return value && value->IsStream() && TypeAccepted(document, value) &&
         NameIs(document, value, "Subtype", subtype, subtypeOptional);
}

}  // namespace Velmora::Mosk::Sarn::XObjectSupport
