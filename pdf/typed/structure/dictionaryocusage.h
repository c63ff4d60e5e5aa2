#pragma once
// The usage dictionary of an optional-content group: how the group is meant to be used
// (creator, language, export, zoom, print, view, user, page element). Each category is
// held as a generic map of its entries, written in ascending key order.
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_OC_Usage : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_OC_Usage, DictionaryBase)
 public:
  SwapablePtr<Stub> CreatorInfo;
  // Text-string entries (Lang) before name entries (Preferred).
  SwapablePtr<Dictionary2<SwapablePtr<TextString>, SwapablePtr<Name>>> Language;
  SwapablePtr<Dictionary<SwapablePtr<Name>>> Export;
  SwapablePtr<Dictionary<SwapablePtr<Number>>> Zoom;
  SwapablePtr<Dictionary<SwapablePtr<Name>>> Print;
  SwapablePtr<Dictionary<SwapablePtr<Name>>> View;
  // Name entries (Type) before text-string entries (Name).
  SwapablePtr<Dictionary2<SwapablePtr<Name>, SwapablePtr<TextString>>> User;
  SwapablePtr<Dictionary<SwapablePtr<Name>>> PageElement;
};

}  // namespace Velmora::Mosk::Sarn
