/*
 * Reads and writes a fixed print dictionary by a key table, in which the matrix has its own codec
 * that turns it to and from an array of six numbers.
 */
#include "pdf/typed/navigation/dictionaryfixedprint.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Six numbers replace the matrix only when all six were read; the identity is not written.
bool ReadMatrix(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  double values[6] = {};
  // Reading into a local array first keeps a partly read array away from the member.
  if (!GetArrayOfDoubleT2(document, values, 6, false, value)) return false;
  *static_cast<::Velmora::Mosk::Matrix*>(member) = ::Velmora::Mosk::Matrix(values);
  return true;
}

COS::ObjectPtr WriteMatrix(const void* member, const MemberInfo&) {
  const auto& matrix = *static_cast<const ::Velmora::Mosk::Matrix*>(member);
  // Leaving out the identity loses nothing, since a new object starts with that same default
  // matrix.
  if (matrix == ::Velmora::Mosk::Matrix()) return nullptr;
  double values[6];
  matrix.GetValues(values);
  return MakeArrayOfDouble(6, values);
}

// Both functions cast the untyped member pointer to a Matrix, so this codec fits members of that
// type only.
constexpr MemberCodec kMatrix{&ReadMatrix, &WriteMatrix};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_FixedPrint,
                  Fixed("Type", "FixedPrint", kStrict | kRequired),
                  CustomKey<&Self::Matrix>("Matrix", kMatrix),
                  Key<&Self::H>("H"),
                  Key<&Self::V>("V"))

}  // namespace Velmora::Mosk::Sarn
