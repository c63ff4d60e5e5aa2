#pragma once
// The library's affine transformation value: the six numbers [a b c d e f] of a PDF matrix.
// A point (x, y) maps to (a·x + c·y + e, b·x + d·y + f): points are row vectors multiplied
// from the left, so in a product m1 × m2 the matrix m1 acts first.
#include <cmath>

namespace Velmora::Mosk {

class Matrix {
 public:
  // The identity.
  constexpr Matrix() = default;
  constexpr Matrix(double a, double b, double c, double d, double e, double f)
      : a(a), b(b), c(c), d(d), e(e), f(f) {}
  // From any record that begins with the six values in this order.
  explicit constexpr Matrix(const double (&values)[6])
      : a(values[0]), b(values[1]), c(values[2]), d(values[3]), e(values[4]), f(values[5]) {}

  // Copies the six values, in order, into `values`.
  constexpr void GetValues(double (&values)[6]) const {
    values[0] = a;
    values[1] = b;
    values[2] = c;
    values[3] = d;
    values[4] = e;
    values[5] = f;
  }

  // m1 × m2: m1 applied first, then m2.
  friend constexpr Matrix operator*(const Matrix& m1, const Matrix& m2) {
    return Matrix(m1.a * m2.a + m1.b * m2.c, m1.a * m2.b + m1.b * m2.d, m1.c * m2.a + m1.d * m2.c,
                  m1.c * m2.b + m1.d * m2.d, m1.e * m2.a + m1.f * m2.c + m2.e,
                  m1.e * m2.b + m1.f * m2.d + m2.f);
  }

  // Exact comparison of all six values (a NaN never compares equal).
  friend constexpr bool operator==(const Matrix& x, const Matrix& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
  }

  // This matrix := m × this (m applied first), what "cm" does to the current
  // transformation matrix. `m` may be this matrix itself.
  constexpr void Concat(const Matrix& m) { *this = m * *this; }

  // The inverse. ERR_WRONG_PARAM when the determinant is exactly 0, and also when a value
  // of the inverse would not be finite (a determinant so small that dividing by it
  // overflows), so that a finite matrix never inverts to infinities.
  Matrix Inverted() const;

  constexpr bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  constexpr bool IsSingular() const { return a * d - b * c == 0; }
  bool IsFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
           std::isfinite(f);
  }

  // Where the point (x, y) goes.
  constexpr void Apply(double x, double y, double& outX, double& outY) const {
    outX = a * x + c * y + e;
    outY = b * x + d * y + f;
  }

  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
};

// The library's tolerance comparison of two reals: |x − y| < 0.00001. False when either
// is a NaN.
constexpr bool AlmostEqual(double x, double y) { return (x > y ? x - y : y - x) < 0.00001; }

}  // namespace Velmora::Mosk
