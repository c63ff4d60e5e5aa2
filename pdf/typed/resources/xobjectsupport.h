#pragma once
// What the XObject classes (image, form, PostScript) share: the /Type test, which takes
// XObject, the misspelling Xobject or no Type at all, and the key-table entry that writes
// /Type as XObject whatever was read.
#include <string_view>

#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn::XObjectSupport {

// True when /Type is absent, XObject or Xobject. Never throws.
bool TypeAccepted(ObjectStore* document, const COS::ObjectPtr& value);
// /Type absent, XObject or Xobject, else ERR_PDF_SYNTAX naming `constructor`.
void CheckType(ObjectStore* document, const COS::ObjectPtr& value, const char* constructor);
// True when /Type passes and /Subtype is `subtype` (or, when `subtypeOptional`, absent).
// Never throws.
bool Accepts(ObjectStore* document, const COS::ObjectPtr& value, std::string_view subtype,
             bool subtypeOptional);

// A /Type entry for a key table: reads nothing (the constructor tests it with CheckType),
// writes the name XObject.
extern const MemberCodec kTypeCodec;

}  // namespace Velmora::Mosk::Sarn::XObjectSupport
