#pragma once
// The handle of a rubber stamp annotation: the stamp's name and the bounding box and
// matrix that place its normal appearance in Rect, and the write of that matrix (a stamp
// turned keeps its appearance).
#include <array>

#include "pdf/dal/markupannotation.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::DAL {

class Stamp : public MarkupAnnotation {
 public:
  Stamp(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Stamp() override = default;

  // Name as stored ("Draft" without Name); any name comes back unchanged.
  Mosk::String GetStampName();
  // BBox of AP's N form as x1 y1 x2 y2 (lower left, upper right). ERR_NOT_INITIALIZED
  // without AP, when N is no form (a state dictionary) or when the form has no BBox.
  std::array<double, 4> GetAPBoundingBox();
  // Matrix of AP's N form, the identity when it has none; ERR_NOT_INITIALIZED without AP
  // or N form. Only the N form itself is read, never a form it paints.
  Matrix GetTransformationMatrix();
  // Stores `matrix` as the Matrix of AP's N form and sets M; the form's content stays.
  // ERR_WRONG_PARAM for a matrix that is singular or not finite, ERR_NOT_INITIALIZED as for
  // GetTransformationMatrix; either changes nothing.
  void SetTransformationMatrix(const Matrix& matrix);
};

}  // namespace Velmora::Mosk::DAL
