// Vector, rectangle and scalar maths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/vector.h"

namespace {

// Each test in this fixture reads g_sinTable, directly or through fastSin and fastCos, so SetUp
// fills the table before every test.
class VectorMaths : public ::testing::Test {
 protected:
  void SetUp() override { initSinTable(); }
};

// ---------------------------------------------------------------------------
// Sine table
// ---------------------------------------------------------------------------

TEST_F(VectorMaths, SinTableHoldsOneTurn) {
  // The table holds one turn in 2048 entries: a quarter turn is entry 512, a half turn 1024 and an
  // eighth turn 256, where sine is sqrt(0.5). Entry 1024 gets a tolerance because sin(pi) in float
  // is not exactly zero.
  EXPECT_EQ(g_sinTable[0], 0.0f);
  EXPECT_EQ(g_sinTable[512], 1.0f);
  EXPECT_NEAR(g_sinTable[1024], 0.0f, 1e-6f);
  EXPECT_EQ(g_sinTable[1536], -1.0f);
  EXPECT_NEAR(g_sinTable[256], std::sqrt(0.5f), 1e-6f);
}

TEST_F(VectorMaths, FastSinAndCosPickTableEntries) {
  // step is the angle between two table entries. The expected index is angle / step + 0.5,
  // truncated and then masked with 2047. For example, 10.6 steps gives 11.1, which is entry 11,
  // and 10.4 steps gives 10.9, which is entry 10.
  const float step = 1.0f / VECTOR_SIN_STEPS_PER_RADIAN;
  struct Case {
    float angle;
    int sinIndex;
  } cases[] = {
      {0.0f, 0},
      {1.5707964f, 512},
      {3.1415927f, 1024},
      {10.0f * step, 10},
      {10.4f * step, 10},
      {10.6f * step, 11},
      // Truncation towards zero: -0.7 + 0.5 = -0.2 steps is entry 0, not -1.
      {-0.7f * step, 0},
      {-1.7f * step, 2047},
      // -512 + 0.5 truncates to -511: negative angles land one entry later.
      {-1.5707964f, 1537},
      // Several turns wrap through the mask.
      {2048.0f * 3.0f * step + 5.0f * step, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(fastSin(c.angle), g_sinTable[c.sinIndex]);
    // Cosine is read as the sine entry a quarter turn (512 entries) further on, wrapped through
    // the same 2047 mask.
    EXPECT_EQ(fastCos(c.angle), g_sinTable[(c.sinIndex + 512) & 2047]);
  }
  EXPECT_EQ(fastCos(0.0f), 1.0f);
}

// Only the range of the result is checked here. An index taken from an angle this large, infinite
// or NaN must still land inside the table.
TEST_F(VectorMaths, FastSinStaysInTableForHugeAndInvalidAngles) {
  const float angles[] = {1e12f, -1e12f, 3e38f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (float a : angles) {
    SCOPED_TRACE(a);
    float s = fastSin(a);
    float c = fastCos(a);
    // Every comparison with NaN is false, so a NaN result fails these checks as well.
    EXPECT_TRUE(s >= -1.0f && s <= 1.0f);
    EXPECT_TRUE(c >= -1.0f && c <= 1.0f);
  }
}

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

TEST(VectorScalars, Clampf) {
  struct Case {
    float v, lo, hi, want;
  } cases[] = {
      {5.0f, 0.0f, 1.0f, 1.0f}, {-5.0f, 0.0f, 1.0f, 0.0f}, {0.25f, 0.0f, 1.0f, 0.25f},
      // lo above hi: lo wins.
      {0.5f, 1.0f, 0.0f, 1.0f}, {-3.0f, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(clampf(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
}

TEST(VectorScalars, Wrapf) {
  struct Case {
    float v, lo, hi, want;
  } cases[] = {
      {-0.5f, 0.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 1.0f, 0.0f},    {0.0f, 0.0f, 1.0f, 0.0f},
      {2.25f, 0.0f, 1.0f, 0.25f}, {370.0f, 0.0f, 360.0f, 10.0f}, {-190.0f, -180.0f, 180.0f, 170.0f},
      // An empty range has nothing to wrap by.
      {7.0f, 3.0f, 3.0f, 3.0f},
  };
  // The range excludes hi: 1.0 in [0, 1) wraps to 0. An angle of -190 in [-180, 180) moves by the
  // 360 width to 170.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(wrapf(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
}

TEST(VectorScalars, SqrtSafe) {
  EXPECT_EQ(sqrtSafe(4.0f), 2.0f);
  EXPECT_EQ(sqrtSafe(0.0f), 0.0f);
  // Negative input is returned unchanged rather than its root, which is what this case expects.
  EXPECT_EQ(sqrtSafe(-3.0f), -3.0f);
}

TEST(VectorScalars, PowersOfTwo) {
  struct Case {
    int n;
    bool isPower;
    int next;
  } cases[] = {
      {1, true, 1},          {2, true, 2},          {3, false, 4},       {6, false, 8},
      {512, true, 512},      {513, false, 1024},    {600, false, 1024},  {1 << 20, true, 1 << 20},
      // Float logarithms round these down to half the size.
      {2097153, false, 4194304}, {8388609, false, 16777216},
  };
  // Take 2097153, which is 2^21 + 1: its next power must be 2^22, 4194304, not 2^21.
  for (const Case& c : cases) {
    EXPECT_EQ(checkPowerOfTwo(c.n), c.isPower) << c.n;
    EXPECT_EQ(getNextPowerOfTwo(c.n), c.next) << c.n;
  }
  // Zero is accepted as a power of two, and zero or negative sizes round up to 1.
  EXPECT_TRUE(checkPowerOfTwo(0));
  EXPECT_EQ(getNextPowerOfTwo(0), 1);
  EXPECT_EQ(getNextPowerOfTwo(-5), 1);
}

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------

TEST(VectorRandom, SequenceIsTheFixedUnseededOne) {
  // Reset restarts the generator's fixed sequence, so the same values follow every reset.
  engineRandomReset();
  EXPECT_EQ(engineRandom(), 41);
  EXPECT_EQ(engineRandom(), 18467);
  EXPECT_EQ(engineRandom(), 6334);
  EXPECT_EQ(engineRandom(), 26500);
  engineRandomReset();
  EXPECT_EQ(engineRandom(), 41);
}

TEST(VectorRandom, Random01CoversBothEndsAndNoMore) {
  engineRandomReset();
  bool sawZero = false, sawOne = false;
  // The loop stops as soon as both 0 and 1 have been drawn, allowing up to a million draws.
  for (int i = 0; i < 1000000 && !(sawZero && sawOne); i++) {
    float r = random01();
    ASSERT_GE(r, 0.0f);
    ASSERT_LE(r, 1.0f);
    sawZero |= r == 0.0f;
    sawOne |= r == 1.0f;
  }
  EXPECT_TRUE(sawZero);
  EXPECT_TRUE(sawOne);
  // The generator is shared global state, so resetting it here leaves it at the start of its
  // sequence for whatever test runs next.
  engineRandomReset();
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

TEST(VectorOps, LengthsNormalisingAndLerp) {
  // (3, 4) has length 5. From (1, 1) to (4, 5) the offset is (3, 4), so the squared distance is 9
  // + 16 = 25.
  EXPECT_FLOAT_EQ(vec2length(vec2(3, 4)), 5.0f);
  EXPECT_FLOAT_EQ(vec2distanceSq(vec2(1, 1), vec2(4, 5)), 25.0f);
  vec2 n = vec2normalise(vec2(3, 4));
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.y, 0.8f);
  vec3 n3 = vec3normalise(vec3(0, 0, -2));
  EXPECT_FLOAT_EQ(n3.z, -1.0f);
  EXPECT_FLOAT_EQ(vec3length(vec3(2, 3, 6)), 7.0f);

  // Lerp is a + (b - a) * t: here 0 + 10 * 0.25 = 2.5 and 10 + 10 * 0.25 = 12.5.
  vec2 l = vec2lerp(vec2(0, 10), vec2(10, 20), 0.25f);
  EXPECT_FLOAT_EQ(l.x, 2.5f);
  EXPECT_FLOAT_EQ(l.y, 12.5f);
  vec4 l4 = vec4lerp(vec4(0, 0, 0, 1), vec4(1, 2, 4, 0), 0.5f);
  EXPECT_FLOAT_EQ(l4.z, 2.0f);
  EXPECT_FLOAT_EQ(l4.w, 0.5f);
}

TEST(VectorOps, Vec4ComponentWise) {
  vec4 m = vec4min(vec4(1, 5, 2, 0), vec4(3, 4, 2, 1));
  EXPECT_EQ(m.x, 1.0f);
  EXPECT_EQ(m.y, 4.0f);
  EXPECT_EQ(m.z, 2.0f);
  EXPECT_EQ(m.w, 0.0f);

  // *= multiplies component by component. An x of 0.475 after halving puts the gold's red at 0.95,
  // and a w of 0.5 after halving puts its alpha at 1.
  vec4 tint = COLOUR_GOLD;
  tint *= vec4(0.5f, 1, 1, 0.5f);
  EXPECT_FLOAT_EQ(tint.x, 0.475f);
  EXPECT_FLOAT_EQ(tint.w, 0.5f);
  // The new alpha multiplies the old one (0.5 * 0.5 = 0.25), and red, green and blue are kept.
  vec4 faded = colourWithAlpha(vec4(0.2f, 0.3f, 0.4f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(faded.x, 0.2f);
  EXPECT_FLOAT_EQ(faded.w, 0.25f);
}

using VectorOpsDeathTest = ::testing::Test;

TEST(VectorOpsDeathTest, NormalisingAZeroVectorIsAProgrammingError) {
  // The abort message prints each component to six decimals, which is why 1e-6 shows as 0.000001.
  // A length as small as 1e-8 also counts as zero.
  EXPECT_DEATH(vec2normalise(vec2(0.0f, 0.0f)), "vector with zero length 0.000000 0.000000");
  EXPECT_DEATH(vec2normalise(vec2(1e-8f, 0.0f)), "vector with zero length");
  EXPECT_DEATH(vec3normalise(vec3(0.0f, 1e-6f, 0.0f)), "vector with zero length 0.000000 0.000001 0.000000");
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

void expectRect(const vec4& got, const vec4& want) {
  // Each component is compared with float tolerance, since the rectangle maths rounds.
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
  EXPECT_FLOAT_EQ(got.w, want.w);
}

TEST(VectorRects, Helpers) {
  // Rectangles are vec4(x0, y0, x1, y1), so the width is 50 - 10 = 40 and the height is 100 - 20 =
  // 80.
  const vec4 r(10, 20, 50, 100);
  EXPECT_EQ(rectWidth(r), 40.0f);
  EXPECT_EQ(rectHeight(r), 80.0f);
  vec2 c = rectCentre(r);
  EXPECT_EQ(c.x, 30.0f);
  EXPECT_EQ(c.y, 60.0f);
  // The fractions scale the width and height from the first corner. For example, x0 = 10 + 0.25 *
  // 40 = 20 and y0 = 20 + 0.5 * 80 = 60.
  expectRect(rectSubRect(r, vec4(0.25f, 0.5f, 0.75f, 1.0f)), vec4(20, 60, 40, 100));
  expectRect(rectFromCentreSize(vec2(5, 5), vec2(4, 2)), vec4(3, 4, 7, 6));
  // A radius of 4 gives a square 4 wide, reaching 2 on each side of the centre.
  expectRect(rectFromCentreRadius(vec2(5, 5), 4), vec4(3, 3, 7, 7));

  vec4 out, outTex;
  // The fourth argument is the texture rectangle and the fifth the fractions. The fractions cut
  // both: out x0 = 10 + 0.5 * 40 = 30, and tex x0 = 0 + 0.5 * 0.5 = 0.25.
  rectSubRectWithTexRect(&out, &outTex, r, vec4(0, 0, 0.5f, 1), vec4(0.5f, 0, 1, 0.5f));
  expectRect(out, vec4(30, 20, 50, 60));
  expectRect(outTex, vec4(0.25f, 0, 0.5f, 0.5f));
}

TEST(VectorRects, TrimWithTexRect) {
  // A 100 x 100 rectangle at (0, 0) with the texture quarter (0.5, 0.5)-(1, 1).
  const vec4 rect(0, 0, 100, 100);
  const vec4 tex(0.5f, 0.5f, 1.0f, 1.0f);
  struct Case {
    const char* name;
    vec4 clip;
    vec4 wantRect;
    vec4 wantTex;
  } cases[] = {
      {"inside", vec4(-10, -10, 200, 200), rect, tex},
      {"left", vec4(25, -10, 200, 200), vec4(25, 0, 100, 100), vec4(0.625f, 0.5f, 1, 1)},
      {"top", vec4(-10, 50, 200, 200), vec4(0, 50, 100, 100), vec4(0.5f, 0.75f, 1, 1)},
      {"right", vec4(-10, -10, 75, 200), vec4(0, 0, 75, 100), vec4(0.5f, 0.5f, 0.875f, 1)},
      {"bottom", vec4(-10, -10, 200, 10), vec4(0, 0, 100, 10), vec4(0.5f, 0.5f, 1, 0.55f)},
      // Both sides clipped: each edge's fraction comes from the unclipped rectangle.
      {"both", vec4(20, 40, 60, 80), vec4(20, 40, 60, 80), vec4(0.6f, 0.7f, 0.8f, 0.9f)},
      {"touching", vec4(100, 0, 150, 100), vec4(100, 0, 100, 100), vec4(1, 0.5f, 1, 1)},
  };
  // Each texture edge moves by the fraction the rectangle lost. In "left", 25 of 100 are trimmed,
  // so tex x0 = 0.5 + 0.25 * 0.5 = 0.625. In "bottom", y1 = 10 keeps 0.1 of the height, giving 0.5
  // + 0.1 * 0.5 = 0.55.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vec4 out, outTex;
    // A clip that only touches an edge still counts as overlapping and yields a zero-width
    // rectangle, as the "touching" case shows.
    ASSERT_TRUE(rectTrimWithTexRect(&out, &outTex, rect, tex, c.clip));
    expectRect(out, c.wantRect);
    expectRect(outTex, c.wantTex);
  }
}

// Each clip misses the 100 x 100 rectangle, even if only by a fraction. The 7s and 8s show that a
// false return writes neither output.
TEST(VectorRects, TrimOutsideLeavesOutputsUntouched) {
  const vec4 clips[] = {vec4(101, 0, 200, 100), vec4(-50, 0, -1, 100), vec4(0, 101, 100, 200),
                        vec4(0, -50, 100, -0.5f)};
  for (const vec4& clip : clips) {
    vec4 out(7, 7, 7, 7), outTex(8, 8, 8, 8);
    EXPECT_FALSE(rectTrimWithTexRect(&out, &outTex, vec4(0, 0, 100, 100), vec4(0, 0, 1, 1), clip));
    expectRect(out, vec4(7, 7, 7, 7));
    expectRect(outTex, vec4(8, 8, 8, 8));
  }
}

}  // namespace
