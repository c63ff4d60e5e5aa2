#pragma once
// A form XObject: a content stream (the kept data) with its own bounding box, matrix and
// resources. Appearance streams of annotations and fields, soft-mask groups and the
// XObjects of resource dictionaries are forms; the annotation and field code makes new
// ones with the default constructor, has the store make them indirect and then sets the
// members it needs and the data.
#include <array>

#include "pdf/typed/date.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionarygroupattributes.h"
#include "pdf/typed/resources/dictionaryopiversion.h"
#include "pdf/typed/resources/dictionaryreference.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/structure/dictionarypagepiece.h"
#include "pdf/typed/structure/streammetadata.h"

namespace Velmora::Mosk::Sarn {

class Stream_XObject_Form : public StreamBase {
  SARN_TYPED_CLASS(Stream_XObject_Form, StreamBase)
 public:
  static constexpr std::array<double, 6> kIdentity{1, 0, 0, 1, 0, 0};

  // No data, every pointer empty, the identity matrix: written as Type and Subtype alone.
  Stream_XObject_Form() = default;

  SwapablePtr<Integer> FormType;
  SwapablePtr<Rectangle> BBox;
  // a b c d e f. Replaced only by an array of exactly six numbers; written only when it is
  // not exactly the identity.
  std::array<double, 6> Matrix = kIdentity;
  SwapablePtr<Dictionary_Resource> Resources;
  SwapablePtr<Dictionary_GroupAttributes> Group;
  SwapablePtr<Dictionary_Reference> Ref;
  SwapablePtr<Stream_Metadata> Metadata;
  SwapablePtr<Dictionary_PagePiece> PieceInfo;
  SwapablePtr<Date> LastModified;
  SwapablePtr<Integer> StructParent;
  SwapablePtr<Integer> StructParents;
  SwapablePtr<Dictionary_OPI_Version> OPI;
  // OC is read into both; a dictionary fills both, and the membership is written last.
  SwapablePtr<Dictionary_OC_Group> OCGroup;
  SwapablePtr<Dictionary_OC_Membership> OCMembership;
  SwapablePtr<Sarn::Name> Name;
};

}  // namespace Velmora::Mosk::Sarn
