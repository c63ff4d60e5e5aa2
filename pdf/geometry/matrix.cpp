#include "pdf/geometry/matrix.h"

#include "pdf/error.h"

namespace Velmora::Mosk {

Matrix Matrix::Inverted() const {
  const double det = a * d - b * c;
  if (det == 0)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Matrix::Inverted", __LINE__, 0, "singular matrix");
  const Matrix inverse(d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det);
  // A matrix that already holds a NaN or an infinity may give them back; a finite one
  // never turns into them.
  if (IsFinite() && !inverse.IsFinite()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Matrix::Inverted", __LINE__, 0,
                "the inverse of this nearly singular matrix is not finite");
  }
  return inverse;
}

}  // namespace Velmora::Mosk
