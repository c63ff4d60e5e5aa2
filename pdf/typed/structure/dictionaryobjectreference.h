#pragma once
// An object-reference kid of a structure element (/Type /OBJR): a PDF object, with the
// page it is drawn on, that belongs to the element. /Type is held as read, untested.
// The loader fetches a referenced object first and binds it only when it is a
// dictionary; a direct dictionary is taken whatever its /Type.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_ObjectReference : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_ObjectReference, DictionaryBase)
 public:
  static constexpr bool kAlwaysCheck = true;

  SwapablePtr<Name> Type;
  SwapablePtr<Dictionary_Page> Pg;
};

}  // namespace Velmora::Mosk::Sarn
