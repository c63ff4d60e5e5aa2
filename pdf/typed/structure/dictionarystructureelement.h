#pragma once
// A structure element of a tagged document. Nothing in the library walks the structure
// tree: an element is read and written back. /Type is tested (absent or StructElem) and
// always written.
//
// /K holds one kid of four kinds, each in its own member, or an array, which no member
// takes and which is carried as read. A referenced kid lands in every member whose loader
// takes it, and is written back as that one reference. A direct kid dictionary is held by
// exactly one member, chosen by its /Type (StructElem or none: the element; MCR: the
// marked-content reference; OBJR: the object reference), so writing it back loses none of
// its entries; one of another /Type is carried as read. /P is offered to the root and the
// element loaders; /A and /C keep a stream and a single class name, anything else of them
// being carried.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionarymarkedcontentreference.h"
#include "pdf/typed/structure/dictionaryobjectreference.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_StructureTreeRoot;

class Dictionary_StructureElement : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_StructureElement, DictionaryBase)
 public:
  SwapablePtr<Name> S;  // the structure type
  SwapablePtr<Dictionary_StructureTreeRoot> P_Root;
  SwapablePtr<Dictionary_StructureElement> P_Element;
  SwapablePtr<ByteString> ID;
  SwapablePtr<Dictionary_Page> Pg;
  SwapablePtr<Dictionary_StructureElement> K_Element;
  SwapablePtr<Integer> K_MCID;  // a marked-content identifier
  SwapablePtr<Dictionary_MarkedContentReference> K_MarkedContentReference;
  SwapablePtr<Dictionary_ObjectReference> K_ObjectReference;
  SwapablePtr<Stream> A;  // an attribute object given as a stream
  SwapablePtr<Name> C;    // a single attribute class name
  SwapablePtr<Integer> R;
  SwapablePtr<String> T;
  SwapablePtr<String> Lang;
  SwapablePtr<String> Alt;
  SwapablePtr<String> E;
  SwapablePtr<String> ActualText;
};

}  // namespace Velmora::Mosk::Sarn
