// Vector and angle operations: the documented values and round trips.
#include "core/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the vector and angle routines against tables of known values and against each other:
// matrix columns with direction vectors, a direction turned into angles and back, a quantized
// angle quantized again. Results that go through sines or roots get a tolerance, while whole
// numbers and halves are compared exactly. Angles are in degrees, in the order pitch, yaw, roll.
constexpr float kEps = 1e-5f;

// The tolerance applies to each component separately, and 0 demands equality.
void ExpectVec(const float* got, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(got[0], x, eps);
  EXPECT_NEAR(got[1], y, eps);
  EXPECT_NEAR(got[2], z, eps);
}

TEST(VectorOps, AnglesToVectorsKnownDirections) {
  struct Case {
    float angles[3];
    float forward[3], right[3], up[3];
  };
  // With no rotation forward is +x, right is -y and up is +z. Yaw 90 turns forward to +y, and
  // pitch 90 turns it to -z, so positive pitch looks down.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {{0, 90, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{90, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
      {{-45, 180, 0}, {-0.70710678f, 0, 0.70710678f}, {0, 1, 0}, {0.70710678f, 0, 0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles[0] << " " << c.angles[1] << " " << c.angles[2]);
    float f[3], r[3], u[3];
    AnglesToVectors(c.angles, f, r, u);
    ExpectVec(f, c.forward[0], c.forward[1], c.forward[2]);
    ExpectVec(r, c.right[0], c.right[1], c.right[2]);
    ExpectVec(u, c.up[0], c.up[1], c.up[2]);
  }
}

TEST(VectorOps, AnglesToVectorsSkipsAbsentOutputs) {
  const float angles[3] = {10, 20, 30};
  float all[3][3], up[3];
  AnglesToVectors(angles, all[0], all[1], all[2]);
  AnglesToVectors(angles, nullptr, nullptr, up);
  // Exact equality is meant: leaving out the other outputs must not change how this one is
  // computed.
  EXPECT_EQ(VecEqual(up, all[2]), 1);
}

TEST(VectorOps, MatrixColumnsAreTheDirectionVectors) {
  // Column 0 is forward, column 1 is -right, column 2 is up.
  const float angles[3] = {-30, 125, 17};
  float m[3][4], f[3], r[3], u[3];
  AnglesToMatrix(angles, m);
  AnglesToVectors(angles, f, r, u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m[i][0], f[i], kEps);
    EXPECT_NEAR(m[i][1], -r[i], kEps);
    EXPECT_NEAR(m[i][2], u[i], kEps);
    // The matrix starts uninitialised, so AnglesToMatrix itself has to write the zero translation.
    EXPECT_EQ(m[i][3], 0.0f);
  }
}

TEST(VectorOps, VecToAnglesTable) {
  struct Case {
    float v[3];
    float pitch, yaw;
  };
  // Here pitch is positive upwards and both angles lie from 0 up to 360, so 45 degrees down is
  // 315. The zero vector gives the same result as straight down, 270 and 0.
  const Case cases[] = {
      {{0, 0, -5}, 270, 0}, {{0, 0, 5}, 90, 0},    {{0, 0, 0}, 270, 0},  {{1, 0, 0}, 0, 0},
      {{0, -1, 0}, 0, 270}, {{-1, -1, 0}, 0, 225}, {{1, 0, -1}, 315, 0}, {{0, 3, 3}, 45, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v[0] << " " << c.v[1] << " " << c.v[2]);
    // Filled with -1 so that the roll of 0 is seen to be written, not left over.
    float a[3] = {-1, -1, -1};
    VecToAngles(c.v, a);
    ExpectVec(a, c.pitch, c.yaw, 0, 1e-4f);
  }
}

TEST(VectorOps, DirectionRoundTrip) {
  // Direction -> angles -> forward gives the direction back; angles here use the
  // engine's sign, where positive pitch looks down, so the pitch is negated.
  const float dirs[][3] = {{3, 4, 5}, {-2, 0.5f, -7}, {0.1f, -9, 0}, {-1, -1, 1}};
  for (const auto& d : dirs) {
    float n[3] = {d[0], d[1], d[2]};
    VecNormalize(n);
    float a[3], f[3];
    VecToAngles(n, a);
    // The negated pitch can lie below -180, such as -315 for 45 degrees down. That needs no
    // wrapping, since sine and cosine repeat every full turn.
    a[0] = -a[0];
    AnglesToVectors(a, f, nullptr, nullptr);
    ExpectVec(f, n[0], n[1], n[2]);
  }
}

TEST(VectorOps, NormalizeAndLength) {
  float v[3] = {3, 0, 4};
  EXPECT_EQ(VecNormalize(v), 5.0f);
  ExpectVec(v, 0.6f, 0, 0.8f);
  EXPECT_NEAR(VecLength(v), 1.0f, kEps);
  float zero[3] = {0, 0, 0};
  // A zero vector has no direction: the length 0 is returned and the vector stays zero instead of
  // being divided by it.
  EXPECT_EQ(VecNormalize(zero), 0.0f);
  ExpectVec(zero, 0, 0, 0, 0);
}

TEST(VectorOps, ArithmeticAllowsAliasedOutput) {
  float a[3] = {1, 2, 3};
  const float b[3] = {4, 5, 6};
  float c[3];
  VecCross(a, b, c);
  ExpectVec(c, -3, 6, -3, 0);
  // The output is also an input, so no component may be stored before all are computed. With a[0]
  // already -3, y would be 3 x 4 + 3 x 6 = 30 instead of 6.
  VecCross(a, b, a);
  ExpectVec(a, -3, 6, -3, 0);
  VecMulAdd(a, 2, b, a);
  ExpectVec(a, 5, 16, 9, 0);
  VecScale(a, -0.5f, a);
  ExpectVec(a, -2.5f, -8, -4.5f, 0);
  const float same[3] = {-2.5f, -8, -4.5f}, other[3] = {-2.5f, -8, -4.4f};
  EXPECT_EQ(VecEqual(a, same), 1);
  EXPECT_EQ(VecEqual(a, other), 0);
}

TEST(VectorOps, WrapAngles180OnceEach) {
  float a[3] = {540, -200, 180};
  WrapAngles180(a);
  ExpectVec(a, 180, 160, 180, 0);
  // Just one full turn is added or taken, so -900 ends at -540, still out of range. Both -180 and
  // 180 are left as they are.
  float b[3] = {-180, -900, 181};
  WrapAngles180(b);
  ExpectVec(b, -180, -540, -179, 0);
}

TEST(VectorOps, TransformPointAddsTranslation) {
  float m[3][4];
  const float angles[3] = {0, 90, 0};
  AnglesToMatrix(angles, m);
  // The translation is filled in after AnglesToMatrix, which would set it back to zero. The point
  // turns to (-2, 1, 3) before these are added.
  m[0][3] = 10;
  m[1][3] = 20;
  m[2][3] = 30;
  const float p[3] = {1, 2, 3};
  float out[3];
  TransformPoint3x4(p, m, out);
  // Yaw 90 turns x into y and y into -x.
  ExpectVec(out, 8, 21, 33);
}

TEST(VectorOps, AngleQuantize16Table) {
  struct Case {
    float in, out;
  };
  // A step is 360 / 65536 degrees and the fraction is cut towards zero. -10 is -1820.4 steps, cut
  // to -1820, which wraps to 63716, or 350.00244. 359.999 stays at step 65535 instead of rounding
  // up to 0.
  const Case cases[] = {
      {360, 0}, {359.999f, 359.99451f}, {-10, 350.00244f}, {0, 0}, {720.5f, 0.49987793f}, {90, 90}, {-360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const float q = AngleQuantize16(c.in);
    EXPECT_NEAR(q, c.out, 1e-4f);
    EXPECT_GE(q, 0.0f);
    EXPECT_LT(q, 360.0f);
  }
  EXPECT_EQ(AngleQuantize16(std::nanf("")), 0.0f);
  EXPECT_EQ(AngleQuantize16(-INFINITY), 0.0f);
  // The step counts of these angles do not fit in 32 bits, so just the range of the result is
  // checked.
  for (float huge : {1e20f, -3e30f, 4294967296.0f}) {
    const float q = AngleQuantize16(huge);
    EXPECT_GE(q, 0.0f);
    EXPECT_LT(q, 360.0f);
  }
}

TEST(VectorOps, AngleQuantize16IsOnTheGridAndStable) {
  for (float a = -720; a < 720; a += 7.3f) {
    const float q = AngleQuantize16(a);
    // A step equals 45 / 8192, and 65535 x 45 fits in a float's 24 bits, so grid values are held
    // exactly and the step count can be tested for a whole number.
    const double steps = q * (65536.0 / 360.0);
    EXPECT_EQ(steps, std::floor(steps)) << a;
    EXPECT_EQ(AngleQuantize16(q), q) << a;
  }
}

}  // namespace
