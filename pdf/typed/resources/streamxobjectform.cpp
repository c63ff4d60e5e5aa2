/*
 * Reads and writes form XObjects through a key table, with a codec of its own for the matrix.
 * Loading first tests Type and then lets the table fill the members; Accepts asks XObjectSupport
 * about the dictionary and does not use the table.
 */
#include "pdf/typed/resources/streamxobjectform.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/xobjectsupport.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kStreamxobjectformConstructor =
    "Velmora::Mosk::Sarn::Stream_XObject_Form::Stream_XObject_Form";

bool ReadMatrix(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  // The numbers go to a local array first, so a failed read returns false with the member still at
  // its earlier value, the identity in a new object.
  std::array<double, 6> read{};
  if (!GetArrayOfDoubleT2(document, read.data(), 6, false, value)) return false;
  *static_cast<std::array<double, 6>*>(member) = read;
  return true;
}

COS::ObjectPtr WriteMatrix(const void* member, const MemberInfo&) {
  const auto& matrix = *static_cast<const std::array<double, 6>*>(member);
  // The comparison is exact: 1 0 0 1 0 0 gives no object, while 1 0 0 1 0 0.001 is written in
  // full.
  if (matrix == Stream_XObject_Form::kIdentity) return nullptr;
  return MakeArrayOfDouble(6, matrix.data());
}

constexpr MemberCodec kStreamxobjectformMatrixCodec{&ReadMatrix, &WriteMatrix};

}  // namespace

// Type is tested by the constructor; the table checks Subtype.
SARN_KEY_TABLE(Stream_XObject_Form, ObjectKey<Self>("Type", XObjectSupport::kTypeCodec),
               Fixed("Subtype", "Form", kStrict), Key<&Self::FormType>("FormType"), Key<&Self::BBox>("BBox"),
               CustomKey<&Self::Matrix>("Matrix", kStreamxobjectformMatrixCodec),
               Key<&Self::Resources>("Resources"), Key<&Self::Group>("Group"), Key<&Self::Ref>("Ref"),
               Key<&Self::Metadata>("Metadata"), Key<&Self::PieceInfo>("PieceInfo"),
               TolerantKey<&Self::LastModified>("LastModified"), Key<&Self::StructParent>("StructParent"),
               Key<&Self::StructParents>("StructParents"), Key<&Self::OPI>("OPI"),
               Key<&Self::OCGroup>("OC", kCheck), Key<&Self::OCMembership>("OC"), Key<&Self::Name>("Name"))

Stream_XObject_Form::Stream_XObject_Form(ObjectStore* document, const COS::ObjectPtr& value)
    : StreamBase(document, value) {
  XObjectSupport::CheckType(document, value, kStreamxobjectformConstructor);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Stream_XObject_Form::SaveSerialize() const { return WriteTable(GetKeyTable()); }

// The table's Subtype entry lacks the kRequired flag that images and PostScript XObjects have, and
// the last argument here differs from theirs too.
bool Stream_XObject_Form::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return XObjectSupport::Accepts(document, value, "Form", true);
}

}  // namespace Velmora::Mosk::Sarn
