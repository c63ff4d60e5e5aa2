#pragma once
// An additional-actions dictionary (/AA) of an annotation, a page, a form field or the
// catalog: one action per trigger. One class reads the triggers of every holder, so a
// field merged with its widget keeps both sets. The actions are held and written back,
// never performed here.
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_AdditionalActions : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_AdditionalActions, DictionaryBase)
 public:
  using ActionPtr = SwapablePtr<Dictionary_Action>;

  // Annotation triggers: cursor enters and exits, button down and up, focus gained and
  // lost, page of the annotation opened, closed, shown and hidden.
  ActionPtr E, X, D, U, Fo, Bl, PO, PC, PV, PI;
  // Page opened; page closed, which is also a form field's recalculation (one key).
  ActionPtr O, C;
  // Form field keystroke, format and validation.
  ActionPtr K, F, V;
  // Catalog: before closing, before and after saving, before and after printing.
  ActionPtr WC, WS, DS, WP, DP;
};

}  // namespace Velmora::Mosk::Sarn
