/*
 * Checks a transformation that keeps a matrix part beside separate scale, rotation, skew and
 * translation values, the combined result being what GetMatrix returns. SetMatrix moves a
 * recognised simple shape out into the separate values and leaves other matrices in the matrix
 * part. Compose goes the other way and folds the values back in, after which they are neutral. The
 * tests look first at where components land, then at round trips over generated and extreme
 * matrices.
 */
#include "pdf/geometry/transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using Velmora::Mosk::Matrix;
using Velmora::Mosk::Sarn::Transformation;

namespace {

constexpr double kPi = std::numbers::pi;

::testing::AssertionResult Near(const Matrix& x, const Matrix& y, double tolerance) {
  const double values[6][2] = {{x.a, y.a}, {x.b, y.b}, {x.c, y.c}, {x.d, y.d}, {x.e, y.e}, {x.f, y.f}};
  for (const auto& v : values) {
    // Written as a negated <= so that a NaN in either matrix fails the comparison; a plain > would
    // let it pass.
    if (!(std::fabs(v[0] - v[1]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "[" << x.a << " " << x.b << " " << x.c << " " << x.d << " " << x.e << " " << x.f << "] vs ["
             << y.a << " " << y.b << " " << y.c << " " << y.d << " " << y.e << " " << y.f << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

// Starts from a fresh identity, so no component of an earlier matrix can linger in the result.
Transformation Set(const Matrix& m) {
  Transformation t;
  t.SetMatrix(m);
  return t;
}

TEST(TransformationTest, DefaultIsTheIdentity) {
  const Transformation t;
  EXPECT_TRUE(t.GetMatrix().IsIdentity());
  EXPECT_TRUE(t.ToMatrix().IsIdentity());
  EXPECT_TRUE(t.HasNeutralComponents());
}

// Which component each kind of matrix lands in.
TEST(TransformationTest, SetMatrixMovesPureComponentsOut) {
  Transformation t = Set(Matrix(1, 0, 0, 1, 30, 40));
  EXPECT_EQ(t.translateX, 30);
  EXPECT_EQ(t.translateY, 40);
  EXPECT_TRUE(t.GetMatrixPart().IsIdentity());
  EXPECT_EQ(t.GetMatrix(), Matrix(1, 0, 0, 1, 30, 40));

  // The translation comes out as 50 and 60, not multiplied by 200 and 100, because it is applied
  // after the scale.
  t = Set(Matrix(200, 0, 0, 100, 50, 60));
  EXPECT_EQ(t.scaleX, 200);
  EXPECT_EQ(t.scaleY, 100);
  EXPECT_EQ(t.translateX, 50);
  EXPECT_TRUE(t.GetMatrixPart().IsIdentity());
  EXPECT_EQ(t.ToMatrix(), Matrix(200, 0, 0, 100, 50, 60));

  // The x axis (1, 0) maps to (0, 1), a quarter turn, so the rotation is positive; the mirrored
  // signs below give the negative angle.
  t = Set(Matrix(0, 1, -1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(t.rotation, kPi / 2);
  EXPECT_TRUE(t.GetMatrixPart().IsIdentity());
  EXPECT_DOUBLE_EQ(Set(Matrix(0, -1, 1, 0, 0, 0)).rotation, -kPi / 2);

  t = Set(Matrix(-1, 0, 0, -1, 0, 0));  // 180 degrees is a mirror in both axes
  EXPECT_EQ(t.scaleX, -1);
  EXPECT_EQ(t.scaleY, -1);
  EXPECT_EQ(t.rotation, 0);

  // A turn of 30 degrees combined with a scale of 2 is not a pure rotation, so it stays whole in
  // the matrix part and the separate values remain neutral.
  const double r = kPi / 6;
  t = Set(Matrix(2 * std::cos(r), 2 * std::sin(r), -2 * std::sin(r), 2 * std::cos(r), 0, 0));
  EXPECT_EQ(t.rotation, 0);
  EXPECT_EQ(t.scaleX, 1);
  EXPECT_DOUBLE_EQ(t.a, 2 * std::cos(r));

  t = Set(Matrix(1, 0.5, 0, 1, 0, 0));
  // The skew is stored as an angle, the arctangent of the matrix entry, so b = 0.5 becomes about
  // 0.464 radians.
  EXPECT_DOUBLE_EQ(t.skewX, std::atan(0.5));
  EXPECT_EQ(t.skewY, 0);
  EXPECT_TRUE(t.GetMatrixPart().IsIdentity());
  t = Set(Matrix(1, 2, 0.5, 1, 0, 0));  // b·c = 1: singular, left whole
  EXPECT_EQ(t.skewX, 0);
  EXPECT_EQ(t.b, 2);
}

TEST(TransformationTest, DecomposeLeavesEditedComponentsAlone) {
  Transformation t;
  t.e = 10;
  // With scaleX no longer neutral, Decompose must not move e = 10 over to translateX.
  t.scaleX = 2;
  t.Decompose();
  EXPECT_EQ(t.e, 10);
  EXPECT_EQ(t.translateX, 0);
}

TEST(TransformationTest, ComposeFoldsTheComponentsIn) {
  Transformation t;
  t.rotation = kPi / 2;
  t.translateX = 10;
  // Taken before Compose, which rewrites the parts; the combined matrix has to stay the same
  // across the call.
  const Matrix before = t.GetMatrix();
  t.Compose();
  EXPECT_TRUE(Near(t.GetMatrixPart(), Matrix(0, 1, -1, 0, 10, 0), 1e-12));
  EXPECT_TRUE(t.HasNeutralComponents());
  EXPECT_TRUE(Near(t.GetMatrix(), before, 1e-12));
  double x = 0, y = 0;
  // The point (1, 0) turns to (0, 1) and is then shifted by 10 to (10, 1), so rotation comes
  // before translation.
  t.GetMatrix().Apply(1, 0, x, y);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST(TransformationTest, GetMatrixGivesBackWhatSetMatrixTook) {
  // The fixed seed makes a failing round repeatable, and the failure message names its index.
  std::mt19937_64 random(20261213);
  std::uniform_real_distribution<double> value(-50, 50), angle(-kPi, kPi), small(-1e-6, 1e-6);
  for (int i = 0; i < 10000; ++i) {
    Matrix m;
    switch (i % 6) {
      case 0:  // anything
        m = Matrix(value(random), value(random), value(random), value(random), value(random), value(random));
        break;
      case 1:
        m = Matrix(1, 0, 0, 1, value(random), value(random));
        break;
      case 2:
        m = Matrix(value(random), 0, 0, value(random), value(random), 0);
        break;
      case 3: {
        // Half of the rotations use angles below 1e-6 in size, where the matrix is almost the
        // identity and a loose test for it would lose the turn.
        const double r = i % 12 == 3 ? small(random) : angle(random);
        m = Matrix(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), value(random), value(random));
        break;
      }
      case 4:
        // Dividing by 2.1 keeps the angle inside ±1.5, short of the pole of the tangent at π/2, so
        // the entries stay finite, up to about 13.
        m = Matrix(1, std::tan(angle(random) / 2.1), std::tan(angle(random) / 2.1), 1, 0, value(random));
        break;
      case 5:  // singular and degenerate
        // With c = d = 0 the determinant is zero whatever a and b are; half of these rounds
        // replace the matrix with zeros except for e.
        m = Matrix(value(random), 2 * value(random), 0, 0, value(random), value(random));
        if (i % 12 == 5) m = Matrix(0, 0, 0, 0, value(random), 0);
        break;
    }
    const Transformation t = Set(m);
    ASSERT_TRUE(Near(t.GetMatrix(), m, 1e-9)) << "case " << i;
  }
  // Huge values survive without NaN: no factor is multiplied in needlessly.
  const Matrix huge(1e300, 0, 0, 1e300, 1e300, -1e300);
  // Two factors of 1e300 multiplied together overflow to infinity, so exact equality shows that
  // such products do not reach the result.
  EXPECT_EQ(Set(huge).GetMatrix(), huge);
  // The arctangent of 1e200 rounds to π/2, whose tangent in double precision is only about 1.6e16,
  // so b cannot come back exactly by way of a skew angle.
  const Matrix steep(1, 1e200, 0, 1, 0, 0);
  EXPECT_EQ(Set(steep).GetMatrix(), steep);
}

}  // namespace
