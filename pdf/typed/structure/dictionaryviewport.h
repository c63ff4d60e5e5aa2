#pragma once
// A viewport: a rectangular region of a page with a name and a measure. A /BBox of another
// length than four is carried as read.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionarymeasure.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Viewport : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Viewport, DictionaryBase)
 public:
  SwapablePtr<Sarn::Name> Type;
  SwapablePtr<Rectangle> BBox;
  SwapablePtr<String> Name;
  SwapablePtr<Dictionary_Measure> Measure;
};

}  // namespace Velmora::Mosk::Sarn
