#pragma once
// A shading pattern (PatternType 2): a shading placed under a matrix, with an optional
// graphics state applied while it paints. Its loader binds a reference unread and builds a
// direct dictionary whose Type is absent or Pattern.
#include "pdf/geometry/matrix.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Shading;
class Dictionary_GraphicsStateParameter;

class Dictionary_Pattern_Type2 : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Pattern_Type2, DictionaryBase)
 public:
  // Read with the checking loader: a reference is bound only to a dictionary or a stream.
  SwapablePtr<Sarn::Shading> Shading;
  // Written only when it is not exactly the identity.
  Mosk::Matrix Matrix;
  SwapablePtr<Dictionary_GraphicsStateParameter> ExtGState;
};

}  // namespace Velmora::Mosk::Sarn
