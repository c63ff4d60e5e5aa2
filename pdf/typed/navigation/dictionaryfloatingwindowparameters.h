#pragma once
// A floating window for a media rendition: its size (D), what it is placed relative to
// (RT) and where (P), what happens off screen (O), its title bar (T, with the title in
// TT), whether the user may close it (UC) and how it resizes (R). No defaults are filled
// in and none are written.
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/multilanguagetext.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_FloatingWindowParameters : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_FloatingWindowParameters, DictionaryBase)
 public:
  SwapablePtr<Array<SwapablePtr<Integer>>> D;
  SwapablePtr<Integer> RT;
  SwapablePtr<Integer> P;
  SwapablePtr<Integer> O;
  SwapablePtr<Boolean> T;
  SwapablePtr<Boolean> UC;
  SwapablePtr<Integer> R;
  SwapablePtr<MultiLanguageText> TT;
};

}  // namespace Velmora::Mosk::Sarn
