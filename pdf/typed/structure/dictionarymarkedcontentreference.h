#pragma once
// A marked-content reference kid of a structure element (/Type /MCR): a marked-content
// sequence of a page or of a content stream. /Type is held as read, untested. The loader
// fetches a referenced object first and binds it only when it is a dictionary; a direct
// dictionary is taken whatever its /Type.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MarkedContentReference : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MarkedContentReference, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Name> Type;
  SwapablePtr<Dictionary_Page> Pg;
  SwapablePtr<Stream> Stm;
  SwapablePtr<Integer> MCID;
};

}  // namespace Velmora::Mosk::Sarn
