#pragma once
// How a watermark annotation is printed whatever the page size (/FixedPrint): a matrix and
// a horizontal and vertical translation, as fractions of the page.
#include "pdf/geometry/matrix.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_FixedPrint : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_FixedPrint, DictionaryBase)
 public:
  ::Velmora::Mosk::Matrix Matrix;
  double H = 0;
  double V = 0;
};

}  // namespace Velmora::Mosk::Sarn
