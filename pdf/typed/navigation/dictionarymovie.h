#pragma once
// A movie: the movie file (F), its rotation (Rotate) and its poster (Poster: a flag
// saying whether to show the movie's first frame, or the poster image itself; at most one
// of the two members is set after reading). The bounding box (Aspect) is carried
// unmodelled.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Movie : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Movie, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Filespec> F;
  SwapablePtr<Integer> Rotate;
  SwapablePtr<Boolean> Poster_Boolean;
  SwapablePtr<Stream> Poster_Stream;
};

}  // namespace Velmora::Mosk::Sarn
