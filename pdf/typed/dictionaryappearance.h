#pragma once
// An annotation's or field's appearance dictionary: for each of N (normal), R (rollover)
// and D (down) either one form XObject or a map from appearance-state names (Off, Yes …)
// to forms. Each key is held in two members, one per shape, and reading sets at most one
// of them: a stream that is a form sets the first, a dictionary the second. A referenced
// value is looked at (its dictionary only, a stream's data is never decoded) to tell the
// shapes apart; the states of a map are bound lazily, and a state whose value is no form is
// kept as read. When a holder sets both members of a
// key, the map is written.
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

// The states of one of N, R and D. Every state's value is kept: one that is no form (an
// empty dictionary some writers give the on state of a check box) is carried as read and
// written back under its state name.
class Dictionary_AppearanceStates : public Dictionary<SwapablePtr<Stream_XObject_Form>> {
 public:
  Dictionary_AppearanceStates() = default;
  Dictionary_AppearanceStates(ObjectStore* document, const COS::ObjectPtr& value)
      : Dictionary<SwapablePtr<Stream_XObject_Form>>(document, value, true) {}

  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Dictionary_AppearanceStates"; }
};

class Dictionary_Appearance : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Appearance, DictionaryBase)
 public:
  using StateMap = Dictionary_AppearanceStates;

  // A new, empty appearance dictionary.
  Dictionary_Appearance() = default;

  SwapablePtr<Stream_XObject_Form> N_Form;
  SwapablePtr<StateMap> N_States;
  SwapablePtr<Stream_XObject_Form> R_Form;
  SwapablePtr<StateMap> R_States;
  SwapablePtr<Stream_XObject_Form> D_Form;
  SwapablePtr<StateMap> D_States;
};

}  // namespace Velmora::Mosk::Sarn
