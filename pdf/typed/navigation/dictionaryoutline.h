#pragma once
// The outline dictionary (the root of the document outline) and its items, in one class.
// Items link to each other both ways (First, Last, Parent, Prev, Next); references are
// bound lazily and never followed here, so a walker keeps a visited set. Items are made
// indirect before they are written: a direct item is written nested in its holder, and
// nesting deeper than Limits::kMaxNestingDepth (a loop of direct items) is refused.
// /Dest is held in one of three forms (an explicit destination, a name, a byte string);
// a /Count keeps its sign (negative: closed).
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/number.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Outline : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Outline, DictionaryBase)
 public:
  Dictionary_Outline() = default;

  SwapablePtr<Name> Type;
  SwapablePtr<Dictionary_Outline> First;
  SwapablePtr<Dictionary_Outline> Last;
  SwapablePtr<Integer> Count;
  SwapablePtr<TextString> Title;
  SwapablePtr<Dictionary_Outline> Parent;
  SwapablePtr<Dictionary_Outline> Prev;
  SwapablePtr<Dictionary_Outline> Next;
  SwapablePtr<Destination> Dest_Destination;
  SwapablePtr<Name> Dest_Name;
  SwapablePtr<ByteString> Dest_ByteString;
  SwapablePtr<Dictionary_Action> A;
  SwapablePtr<Array<SwapablePtr<Number>>> C;
  // Style flags (1 italic, 2 bold); 0 is not written.
  std::int32_t F = 0;
};

}  // namespace Velmora::Mosk::Sarn
