// The engine's 4 by 4 matrix.
#include <gtest/gtest.h>

#include "util/matrix.h"

namespace {

// This tolerance absorbs float rounding in the trigonometric and inverse results. Passing 0
// instead demands exact equality.
const float EPS = 1e-5f;

// Values fill m in storage order. Any values past the given ones keep the identity that a
// default-constructed matrix starts with.
matrix4 fromColumns(std::initializer_list<float> values) {
  matrix4 out;
  int i = 0;
  for (float v : values) out.m[i++] = v;
  return out;
}

void expectMatrixNear(const matrix4& got, const matrix4& want, float eps = EPS) {
  // Each element reports its own storage index, which makes a transposed or misplaced element easy
  // to spot.
  for (int i = 0; i < 16; i++) EXPECT_NEAR(got.m[i], want.m[i], eps) << "element m" << i;
}

void expectPointNear(const vec3& got, const vec3& want, float eps = EPS) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// An affine matrix with no zero elements in its upper rows, so that every column
// operation shows.
matrix4 sampleAffine() {
  // Elements m[12..14] hold the translation (5, -6, 7), and m[15] is 1.
  return fromColumns({2.0f, 0.5f, -1.0f, 0.0f, 0.3f, 1.5f, 0.7f, 0.0f, -0.4f, 0.2f, 3.0f, 0.0f, 5.0f, -6.0f, 7.0f, 1.0f});
}

TEST(Matrix, DefaultIsIdentityAndProductOrder) {
  matrix4 identity;
  // The condition i % 5 == 0 picks indices 0, 5, 10 and 15, which is the diagonal.
  for (int i = 0; i < 16; i++) EXPECT_EQ(identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f);

  matrix4 move, grow;
  move.setTranslation(vec3(10, 0, 0));
  grow.scale(2, 2, 2);
  // a x b applies b first.
  expectPointNear((move * grow).transformPoint(vec3(1, 1, 1)), vec3(12, 2, 2));
  expectPointNear((grow * move).transformPoint(vec3(1, 1, 1)), vec3(22, 2, 2));

  matrix4 a = sampleAffine();
  matrix4 squared = a * a;
  // Multiplying a matrix by itself in place must give exactly a * a, even though the operands
  // alias.
  a *= a;
  expectMatrixNear(a, squared, 0.0f);
}

TEST(Matrix, TransformPointIgnoresW) {
  matrix4 p = fromColumns({1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 5, 6, 7, 9});
  // The bottom row (2, 3, 4, 9) is ignored. The result is the translation (5,6,7) plus the point,
  // (6,7,8), with no divide by w.
  expectPointNear(p.transformPoint(vec3(1, 1, 1)), vec3(6, 7, 8));
}

TEST(Matrix, RotateQuarterTurnAboutZ) {
  matrix4 r;
  // Angles are in degrees, and a positive turn about +z carries +x to +y.
  r.rotate(90.0f, 0, 0, 1);
  expectPointNear(r.transformPoint(vec3(1, 0, 0)), vec3(0, 1, 0));
  expectPointNear(r.transformPoint(vec3(0, 1, 0)), vec3(-1, 0, 0));
}

// The coordinate-axis shortcut must match the general rotation, for both axis
// directions and applied to a matrix that is not the identity.
TEST(Matrix, AxisShortcutMatchesGeneralRotation) {
  struct Case {
    float x, y, z;
    float gx, gy, gz;
  } cases[] = {
      {1, 0, 0, 1, 1e-20f, 0},  {0, 1, 0, 0, 1, 1e-20f},  {0, 0, 1, 1e-20f, 0, 1},
      {-1, 0, 0, -1, 1e-20f, 0}, {0, -3, 0, 0, -1, 1e-20f}, {0, 0, 2, 1e-20f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    matrix4 shortcut = sampleAffine();
    matrix4 general = sampleAffine();
    shortcut.rotate(33.0f, c.x, c.y, c.z);
    general.rotate(33.0f, c.gx, c.gy, c.gz);
    expectMatrixNear(shortcut, general);
  }
}

// The axis is normalised, so lengths 1000 times larger give the same rotation as (1,1,0).
TEST(Matrix, RotateAxisScaleDoesNotMatter) {
  matrix4 unit, big, tiny, nearly;
  unit.rotate(40.0f, 1, 1, 0);
  big.rotate(40.0f, 1000, 1000, 0);
  // Squared, these components underflow; the axis still has a direction.
  tiny.rotate(40.0f, 1e-30f, 1e-30f, 0);
  expectMatrixNear(big, unit);
  expectMatrixNear(tiny, unit);

  matrix4 aboutY;
  aboutY.rotate(25.0f, 0, 1, 0);
  // A 1e-9 tilt toward z must make no measurable difference.
  nearly.rotate(25.0f, 0, 1, 1e-9f);
  expectMatrixNear(nearly, aboutY);

  matrix4 zeroAxis = sampleAffine();
  zeroAxis.rotate(30.0f, 0, 0, 0);
  // A zero axis has no direction, so the matrix must come back exactly unchanged.
  expectMatrixNear(zeroAxis, sampleAffine(), 0.0f);
}

TEST(Matrix, ScaleAndTranslate) {
  matrix4 m = fromColumns({1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 2, 0, 0, 0, 3});
  // Scale multiplies the first three columns, including their bottom-row entries: 0.5*2 = 1,
  // 0.25*3 = 0.75 and 2*4 = 8. Column 3 (m[15] = 3) is untouched.
  m.scale(2, 3, 4);
  EXPECT_EQ(m.m[3], 1.0f);
  EXPECT_EQ(m.m[7], 0.75f);
  EXPECT_EQ(m.m[11], 8.0f);
  EXPECT_EQ(m.m[15], 3.0f);

  matrix4 moved, set;
  // On the identity, translate must give exactly what setTranslation gives.
  moved.translate(1, 2, 3);
  set.setTranslation(vec3(1, 2, 3));
  expectMatrixNear(moved, set, 0.0f);

  // Translation happens in the matrix's own (rotated, scaled) frame.
  matrix4 turned;
  turned.rotate(90.0f, 0, 0, 1);
  turned.scale(2, 2, 2);
  turned.translate(1, 0, 0);
  // The step (1,0,0) is first doubled to (2,0,0) and then turned a quarter about z, giving
  // (0,2,0).
  expectPointNear(turned.transformPoint(vec3(0, 0, 0)), vec3(0, 2, 0));
}

TEST(Matrix, FrameOrthoPutsOriginTopLeft) {
  matrix4 p;
  // The arguments are left 0, right 1280, bottom 720 and top 0, so pixel row 0 maps to +1 at the
  // top. With near -1 and far 1, z is negated, which is why 0.5 becomes -0.5.
  p.setOrtho(0, 1280, 720, 0, -1, 1);
  expectPointNear(p.transformPoint(vec3(0, 0, 0)), vec3(-1, 1, 0));
  expectPointNear(p.transformPoint(vec3(1280, 720, 0)), vec3(1, -1, 0));
  expectPointNear(p.transformPoint(vec3(640, 360, 0.5f)), vec3(0, 0, -0.5f));
  EXPECT_EQ(p.m[15], 1.0f);
}

TEST(Matrix, PerspectiveMatchesGluPerspective) {
  matrix4 p;
  p.setPerspective(90.0f, 2.0f, 1.0f, 3.0f);
  // The field of view is 90 degrees, so f = 1/tan(45) = 1 and x = f/aspect = 0.5. The z terms are
  // (far+near)/(near-far) = 4/-2 = -2 and 2*far*near/(near-far) = 6/-2 = -3.
  matrix4 want = fromColumns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0});
  expectMatrixNear(p, want);
}

TEST(Matrix, LookAlong) {
  matrix4 v;
  v.setLookAlong(0, 0, 0, 0, 0, -1, 0, 1, 0);
  // An eye at the origin looking down -z with y up must give exactly the identity.
  expectMatrixNear(v, matrix4(), 0.0f);

  // A camera at (5, 1, 2) looking along +x: the eye goes to the origin, what lies
  // ahead goes down the negative z axis, and up stays up.
  v.setLookAlong(5, 1, 2, 3, 0, 0, 0, 1, 0);
  expectPointNear(v.transformPoint(vec3(5, 1, 2)), vec3(0, 0, 0));
  // The direction (3,0,0) is not unit length, yet a point 4 ahead maps to z = -4, so the
  // direction's length does not scale the view.
  expectPointNear(v.transformPoint(vec3(9, 1, 2)), vec3(0, 0, -4));
  expectPointNear(v.transformPoint(vec3(5, 2, 2)), vec3(0, 1, 0));

  // Up along the view direction: no side vector, but no stop either.
  v.setLookAlong(0, 0, 0, 0, 1, 0, 0, 1, 0);
  // This only checks that the call completes and leaves a sane bottom-right element.
  EXPECT_EQ(v.m[15], 1.0f);
}

// setRotationXYZ must equal successive rotate calls about z, then y, then x, for single axes and
// for mixed and large angles.
TEST(Matrix, RotationXYZIsZThenYThenXProduct) {
  const float angles[][3] = {{30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {-75, 120, 200}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    matrix4 direct;
    direct.setRotationXYZ(a[0], a[1], a[2]);
    matrix4 steps;
    steps.rotate(a[2], 0, 0, 1);
    steps.rotate(a[1], 0, 1, 0);
    steps.rotate(a[0], 1, 0, 0);
    expectMatrixNear(direct, steps);
  }
}

TEST(Matrix, Transpose) {
  matrix4 a = sampleAffine();
  matrix4 t = matrix4Transpose(a);
  for (int r = 0; r < 4; r++) {
    // The condition t.m[4c+r] == a.m[4r+c] is the element swap for every r, c pair, the diagonal
    // included.
    for (int c = 0; c < 4; c++) EXPECT_EQ(t.m[4 * c + r], a.m[4 * r + c]);
  }
}

TEST(Matrix, InverseTransposeOfSpecialMatrices) {
  expectMatrixNear(matrix4InverseTranspose(matrix4()), matrix4(), 0.0f);

  matrix4 rot;
  rot.setRotationXYZ(10, 20, 30);
  // A pure rotation is orthogonal, so its inverse transpose is the rotation itself.
  expectMatrixNear(matrix4InverseTranspose(rot), rot);

  matrix4 move;
  move.setTranslation(vec3(1, 2, 3));
  matrix4 it = matrix4InverseTranspose(move);
  // The inverse of a translation t carries -t in m[12..14]. Transposing moves it into the bottom
  // row, m[3], m[7] and m[11], and leaves m[12..14] at zero.
  EXPECT_EQ(it.m[3], -1.0f);
  EXPECT_EQ(it.m[7], -2.0f);
  EXPECT_EQ(it.m[11], -3.0f);
  EXPECT_EQ(it.m[12], 0.0f);
  EXPECT_EQ(it.m[13], 0.0f);
  EXPECT_EQ(it.m[14], 0.0f);

  const matrix4 singular[] = {
      fromColumns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      fromColumns({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
  };
  // Both matrices are singular: all zeros, and column 1 equal to twice column 0. Each must give
  // exactly the identity rather than infinities or NaNs.
  for (const matrix4& s : singular) expectMatrixNear(matrix4InverseTranspose(s), matrix4(), 0.0f);
}

TEST(Matrix, InverseTransposeInvertsGeneralMatrices) {
  const matrix4 cases[] = {
      sampleAffine(),
      // Zero first pivot: needs a column exchange.
      fromColumns({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1}),
      fromColumns({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}),
      fromColumns({4, 1, 0.5f, 0.1f, -1, 3, 0.2f, 0.3f, 0.25f, -0.5f, 2, 0.4f, 1, 2, 3, 5}),
  };
  for (const matrix4& m : cases) {
    // Transposing the result back gives the inverse. The inverse is checked from both sides.
    matrix4 inverse = matrix4Transpose(matrix4InverseTranspose(m));
    expectMatrixNear(inverse * m, matrix4(), 1e-5f);
    expectMatrixNear(m * inverse, matrix4(), 1e-5f);
  }
}

}  // namespace
