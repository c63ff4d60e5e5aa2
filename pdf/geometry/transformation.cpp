#include "pdf/geometry/transformation.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Mosk::Sarn {

namespace {

// Each factor is multiplied in only when it is not the identity: the result is the same,
// and a matrix part holding huge values is not turned into NaNs by products with zeros.
Matrix ComponentsMatrix(const Transformation& t) {
  Matrix p;
  if (t.translateX != 0 || t.translateY != 0) p = Matrix(1, 0, 0, 1, t.translateX, t.translateY);
  if (t.rotation != 0) {
    const double cosine = std::cos(t.rotation), sine = std::sin(t.rotation);
    p.Concat(Matrix(cosine, sine, -sine, cosine, 0, 0));
  }
  if (t.scaleX != 1 || t.scaleY != 1) p.Concat(Matrix(t.scaleX, 0, 0, t.scaleY, 0, 0));
  if (t.skewX != 0 || t.skewY != 0) p.Concat(Matrix(1, std::tan(t.skewX), std::tan(t.skewY), 1, 0, 0));
  return p;
}

// The linear parts of `x` and `y` agree up to rounding, relative to the larger of them.
bool SameLinearPart(const Matrix& x, const Matrix& y) {
  const double scale = std::max({1.0, std::fabs(x.a), std::fabs(x.b), std::fabs(x.c), std::fabs(x.d)});
  const double tolerance = 1e-12 * scale;
  return std::fabs(x.a - y.a) <= tolerance && std::fabs(x.b - y.b) <= tolerance &&
         std::fabs(x.c - y.c) <= tolerance && std::fabs(x.d - y.d) <= tolerance;
}

}  // namespace

void Transformation::Compose() {
  const Matrix components = ComponentsMatrix(*this);
  if (!components.IsIdentity()) {
    const Matrix composed = GetMatrixPart() * components;
    a = composed.a;
    b = composed.b;
    c = composed.c;
    d = composed.d;
    e = composed.e;
    f = composed.f;
  }
  translateX = translateY = 0;
  scaleX = scaleY = 1;
  rotation = skewX = skewY = 0;
}

Matrix Transformation::GetMatrix() const {
  const Matrix components = ComponentsMatrix(*this);
  return components.IsIdentity() ? GetMatrixPart() : GetMatrixPart() * components;
}

Matrix Transformation::ToMatrix() const { return ComponentsMatrix(*this); }

void Transformation::SetMatrix(const Matrix& m) {
  *this = Transformation();
  a = m.a;
  b = m.b;
  c = m.c;
  d = m.d;
  e = m.e;
  f = m.f;
  Decompose();
}

void Transformation::Decompose() {
  if (!HasNeutralComponents()) return;
  // The translation moves out exactly, whatever the rest is.
  translateX = e;
  translateY = f;
  e = f = 0;

  const Matrix linear = GetMatrixPart();
  Transformation trial = *this;
  if (b == 0 && c == 0 && a != 0 && d != 0) {
    // Pure scale; the identity passes here with scale 1, 1, and a mirror gives a negative
    // scale. Exact, so no check is needed.
    scaleX = a;
    scaleY = d;
    a = d = 1;
    return;
  }
  if (AlmostEqual(a, d) && AlmostEqual(b, -c) && AlmostEqual(std::acos(a), std::fabs(std::asin(b)))) {
    // Pure rotation between −90 and +90 degrees. The angle is taken with atan2, which for
    // a rotation equals ±acos(a) but keeps its precision near 0 degrees, where acos loses
    // half the digits.
    trial.rotation = std::atan2(b, a);
    trial.a = trial.d = 1;
    trial.b = trial.c = 0;
  } else if (a == 1 && d == 1 && (c == 0 || !AlmostEqual(b, 1 / c))) {
    // Pure skew. When b·c is about 1 the matrix is singular and is left whole.
    trial.skewX = std::atan(b);
    trial.skewY = std::atan(c);
    trial.b = trial.c = 0;
  } else {
    return;
  }
  // A nearly pure rotation, or a skew too steep for tan(atan(x)) to give x back, would
  // change the matrix; it stays in the matrix part instead.
  if (SameLinearPart(trial.GetMatrix(), linear)) *this = trial;
}

}  // namespace Velmora::Mosk::Sarn
