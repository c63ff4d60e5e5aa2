/*
 * Supplies a codec that moves a matrix between a member and a six-number array, and two checks
 * that throw under the caller's constructor name. The codec receives its member as an untyped
 * pointer, so it must be bound only to Mosk::Matrix members.
 */
#include "pdf/typed/resources/patternsupport.h"

#include <string>

#include "pdf/error.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::Sarn::PatternSupport {

namespace {

bool ReadMatrix(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  double values[6];
  // The strict read throws on failure, so values is filled whenever the next line uses it.
  GetArrayOfDoubleT2(document, values, 6, true, value);
  *static_cast<Mosk::Matrix*>(member) = Mosk::Matrix(values);
  return true;
}

COS::ObjectPtr WriteMatrix(const void* member, const MemberInfo&) {
  const auto& matrix = *static_cast<const Mosk::Matrix*>(member);
  if (matrix.IsIdentity()) return nullptr;
  double values[6];
  matrix.GetValues(values);
  return MakeArrayOfDouble(6, values);
}

}  // namespace

const MemberCodec kMatrixCodec{&ReadMatrix, &WriteMatrix};

void RequireKeys(const COS::ObjectPtr& value, std::initializer_list<const char*> keys, const char* constructor) {
  const COS::Dictionary& entries = value->GetDictionary();
  for (const char* key : keys) {
    // Only presence is tested here; a key holding the wrong kind of value passes and is left to
    // its reader.
    if (!entries.Contains(key)) throw Error(ERR_PDF_SYNTAX, constructor, __LINE__, 0, std::string(key) + " missing");
  }
}

void CheckPatternType(ObjectStore* document, const COS::ObjectPtr& value, std::uint8_t expected,
                      const char* constructor) {
  std::uint8_t type = 0;
  GetInteger(document, type, true, value->GetDictionary().Get("PatternType"));
  if (type != expected)
    throw Error(ERR_PDF_SYNTAX, constructor, __LINE__, 0, "PatternType " + std::to_string(type));
}

}  // namespace Velmora::Mosk::Sarn::PatternSupport
