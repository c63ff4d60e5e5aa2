#pragma once
// A 3D view: names, matrix source, camera distance, projection, overlay, background,
// render mode, lighting and node restore. The camera-to-world matrix, cross sections and
// node settings are not modelled and are carried as read.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionary3dbackground.h"
#include "pdf/typed/navigation/dictionary3dlightingscheme.h"
#include "pdf/typed/navigation/dictionaryprojection.h"
#include "pdf/typed/navigation/dictionaryrendermode.h"
#include "pdf/typed/number.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_View : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_View, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<String> XN;
  SwapablePtr<String> IN;
  SwapablePtr<Name> MS;
  // A string (a reference is bound only when it leads to one); an array is carried.
  SwapablePtr<String> U3DPath;
  SwapablePtr<Number> CO;
  SwapablePtr<Dictionary_Projection> P;
  SwapablePtr<Stream> O;
  SwapablePtr<Dictionary_3D_Background> BG;
  SwapablePtr<Dictionary_RenderMode> RM;
  SwapablePtr<Dictionary_3D_LightingScheme> LS;
  SwapablePtr<Boolean> NR;
};

}  // namespace Velmora::Mosk::Sarn
