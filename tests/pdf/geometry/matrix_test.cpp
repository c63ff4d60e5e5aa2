/*
 * Checks the arithmetic of a 2D affine matrix held as six numbers, where a point is a row vector
 * and the left factor of a product acts first. The tests build matrices by value, multiply,
 * concatenate and invert them, and compare exactly when the inputs are small whole numbers or
 * through ExpectNear when rounding enters. Failures of inversion are caught with ErrorOf, which
 * hands back the raised error for a look at its code and function name.
 */
#include "pdf/geometry/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/pdf/errorof.h"

using QuarlinTest::ErrorOf;
using Velmora::Mosk::AlmostEqual;
using Velmora::Mosk::Matrix;

namespace {

// The tolerance is absolute, so it suits components of ordinary size; a failure is reported per
// component and does not end the test.
void ExpectNear(const Matrix& m, double a, double b, double c, double d, double e, double f) {
  EXPECT_NEAR(m.a, a, 1e-12);
  EXPECT_NEAR(m.b, b, 1e-12);
  EXPECT_NEAR(m.c, c, 1e-12);
  EXPECT_NEAR(m.d, d, 1e-12);
  EXPECT_NEAR(m.e, e, 1e-12);
  EXPECT_NEAR(m.f, f, 1e-12);
}

TEST(MatrixTest, DefaultIsTheIdentityAndTheTestIsExact) {
  const Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  EXPECT_FALSE(m.IsSingular());
  EXPECT_FALSE(Matrix(1, 0, 0, 1.0000000001, 0, 0).IsIdentity());
  const double values[6] = {1, 2, 3, 4, 5, 6};
  double back[6] = {};
  Matrix(values).GetValues(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], values[i]);
}

TEST(MatrixTest, ProductAppliesTheLeftMatrixFirst) {
  const Matrix m(3, 1, -2, 5, 7, 11);
  EXPECT_EQ(Matrix() * m, m);
  EXPECT_EQ(m * Matrix(), m);
  const Matrix translate(1, 0, 0, 1, 10, 0), scale(2, 0, 0, 2, 0, 0);
  // The origin moves to 10 and is then doubled to 20; in the other order doubling leaves it at 0
  // and it ends at 10.
  double x = 0, y = 0;
  (translate * scale).Apply(0, 0, x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 0);
  (scale * translate).Apply(0, 0, x, y);
  EXPECT_EQ(x, 10);

  Matrix ctm;
  ctm.Concat(Matrix(1, 0, 0, 1, 5, 7));
  EXPECT_EQ(ctm, Matrix(1, 0, 0, 1, 5, 7));
  // Concat puts its argument on the left, so the scaling acts before the existing translation and
  // leaves 5 and 7 as they are; the opposite order would give 10 and 14.
  ctm.Concat(Matrix(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(ctm, Matrix(2, 0, 0, 2, 5, 7));
  Matrix self(1, 2, 3, 4, 5, 6);
  self.Concat(self);  // aliasing operands
  EXPECT_EQ(self, Matrix(1, 2, 3, 4, 5, 6) * Matrix(1, 2, 3, 4, 5, 6));
}

TEST(MatrixTest, InversionAndSingularMatrices) {
  // The scales become 1/2 and 1/4, and the translation becomes -6/2 = -3 and -8/4 = -2.
  ExpectNear(Matrix(2, 0, 0, 4, 6, 8).Inverted(), 0.5, 0, 0, 0.25, -3, -2);
  const Matrix m(0.3, -1.7, 2.2, 0.9, 14, -3);
  ExpectNear(m * m.Inverted(), 1, 0, 0, 1, 0, 0);

  // The second row is twice the first, so the determinant is 1·4 - 2·2 = 0.
  const Matrix singular(1, 2, 2, 4, 0, 0);
  EXPECT_TRUE(singular.IsSingular());
  const auto error = ErrorOf([&] { singular.Inverted(); });
  EXPECT_EQ(error.GetCode(), Velmora::Mosk::ERR_WRONG_PARAM);
  EXPECT_STREQ(error.GetFunction(), "Velmora::Mosk::Matrix::Inverted");
  // Finite, not singular, but dividing by the determinant would overflow.
  EXPECT_EQ(ErrorOf([] { Matrix(1e-310, 0, 0, 1, 0, 0).Inverted(); }).GetCode(),
            Velmora::Mosk::ERR_WRONG_PARAM);
}

TEST(MatrixTest, AlmostEqualIsStrict) {
  EXPECT_TRUE(AlmostEqual(1.0, 1.000009));
  EXPECT_FALSE(AlmostEqual(1.0, 1.00001));
  // A comparison with NaN is false, so NaN on either side must count as unequal.
  EXPECT_FALSE(AlmostEqual(std::numeric_limits<double>::quiet_NaN(), 1.0));
  EXPECT_FALSE(AlmostEqual(1.0, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
