#pragma once
// One step of the path an embedded go-to action takes from its document to the one it
// opens: to the parent (R /P) or to a child (R /C) named in the EmbeddedFiles tree (N) or
// attached to a page (P) by an annotation (A); the next step in T. An indirect T is bound
// lazily, so a chain that leads back to itself is never followed while reading.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Target : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Target, DictionaryBase)
 public:
  SwapablePtr<Name> R;
  SwapablePtr<ByteString> N;
  // The page: its index or a named destination (at most one is set after reading).
  SwapablePtr<Integer> P_Integer;
  SwapablePtr<ByteString> P_ByteString;
  // The file attachment annotation: its index in the page's Annots or its NM.
  SwapablePtr<Integer> A_Integer;
  SwapablePtr<String> A_String;
  SwapablePtr<Dictionary_Target> T;
};

}  // namespace Velmora::Mosk::Sarn
