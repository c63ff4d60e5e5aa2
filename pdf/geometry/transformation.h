#pragma once
// An affine transformation kept in two layers: a plain matrix part and five user-level
// components (translation, scale, rotation, skew). The complete matrix is
// M × K × S × R × T, applied in that order (M first):
//   M  the matrix part                    a b c d e f
//   K  skew                               1, tan(skewX), tan(skewY), 1, 0, 0
//   S  scale                              scaleX, 0, 0, scaleY, 0, 0
//   R  rotation (radians, anticlockwise)  cos r, sin r, −sin r, cos r, 0, 0
//   T  translation                        1, 0, 0, 1, translateX, translateY
// Painting operators cache the transformation in force in this form; the page-editing
// tokens move, scale, rotate and skew through the components.
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::Sarn {

class Transformation {
 public:
  // The identity: matrix part identity, every component neutral.
  Transformation() = default;

  // The matrix part alone.
  Matrix GetMatrixPart() const { return Matrix(a, b, c, d, e, f); }

  // Folds the components into the matrix part and makes them neutral; the complete matrix
  // stays the same.
  void Compose();
  // The complete matrix M × K × S × R × T; this transformation is not changed.
  Matrix GetMatrix() const;
  // K × S × R × T: the components alone, without the matrix part.
  Matrix ToMatrix() const;
  // Matrix part := `m`, components neutral, then Decompose.
  void SetMatrix(const Matrix& m);
  // When every component is neutral, moves the translation, and a pure scale, rotation or
  // skew, out of the matrix part into the components. A step is taken only when the
  // complete matrix afterwards is still the one before, up to rounding; otherwise what it
  // would have moved stays in the matrix part.
  void Decompose();

  bool HasNeutralComponents() const {
    return translateX == 0 && translateY == 0 && scaleX == 1 && scaleY == 1 && rotation == 0 && skewX == 0 &&
           skewY == 0;
  }

  // The matrix part; laid out first, like a Matrix.
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
  // The components.
  double translateX = 0;
  double translateY = 0;
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
  double skewX = 0;
  double skewY = 0;
};

}  // namespace Velmora::Mosk::Sarn
