#pragma once
// Key codecs the pattern classes share.
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn::PatternSupport {

// A Mosk::Matrix member read strictly from an array of exactly six numbers (else
// ERR_PDF_SYNTAX from GetArrayOfDoubleT2) and written only when not the identity.
extern const MemberCodec kMatrixCodec;

// Throws ERR_PDF_SYNTAX from `constructor` when `value`'s dictionary lacks one of `keys`.
void RequireKeys(const COS::ObjectPtr& value, std::initializer_list<const char*> keys, const char* constructor);

// PatternType read strictly as an 8-bit integer; ERR_PDF_SYNTAX from `constructor` unless it is
// `expected`.
void CheckPatternType(ObjectStore* document, const COS::ObjectPtr& value, std::uint8_t expected,
                      const char* constructor);

}  // namespace Velmora::Mosk::Sarn::PatternSupport
