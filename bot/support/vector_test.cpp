// Tests of Vec3D, the angle maths and the timers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/angles.h"
#include "support/timers.h"
#include "support/vector.h"

namespace tstd {
namespace {

// Checks the vector and angle maths, the timers and the spring step against values worked out by
// hand. expect_vec compares component by component with a small tolerance, because the
// trigonometric results are not exact. The timer tests run on a clock held in their fixture, so
// they move time by assigning to it. The spring tests pass the velocity by reference and check it
// together with the returned angle.
void expect_vec(const Vec3D& got, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

TEST(Vec3DAngles, VerticalDirectionsGive90Or270) {
  // The row (0.005, 0, -1) counts as vertical because x and y are both below 0.01, giving 270. (1,
  // 0, -1) takes the arctangent path and stays at -45 rather than 315.
  struct Case {
    Vec3D direction;
    float pitch, yaw;
  } cases[] = {
      {{0, 0, -1}, 270, 0}, {{0.005f, 0, -1}, 270, 0}, {{0, 0, 1}, 90, 0}, {{0, 0, 0}, 270, 0},   {{1, 0, -1}, -45, 0},
      {{0, 1, 0}, 0, 90},   {{-1, 0, 0}, 0, 180},      {{1, 1, 0}, 0, 45}, {{0, -1, 1}, 45, -90},
  };
  for (const Case& c : cases) {
    Vec3D a = c.direction.to_angles();
    EXPECT_NEAR(a.x, c.pitch, 1e-4f) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    EXPECT_NEAR(a.y, c.yaw, 1e-4f);
    EXPECT_EQ(a.z, 0.0f);
  }
}

TEST(Vec3DAngles, ForwardPointsDownForAPositivePitch) {
  Vec3D f = Vec3D(30, 0, 0).forward();
  expect_vec(f, std::sqrt(3.0f) / 2, 0, -0.5f);
  // to_angles counts pitch upwards, so the round trip returns the pitch with its sign changed.
  EXPECT_NEAR(f.to_angles().x, -30.0f, 1e-4f);
  // The roll of 45 has no effect on the forward direction.
  expect_vec(Vec3D(0, 90, 45).forward(), 0, 1, 0);
}

TEST(Vec3DAngles, MakeVectorsGivesAnOrthonormalRightHandedSet) {
  Vec3D angles(20, 35, 10);
  Vec3D forward, right, up;
  angles.make_vectors(&forward, &right, &up);
  expect_vec(forward, angles.forward().x, angles.forward().y, angles.forward().z);
  EXPECT_NEAR(forward.dot(right), 0, 1e-5f);
  EXPECT_NEAR(forward.dot(up), 0, 1e-5f);
  EXPECT_NEAR(right.length(), 1, 1e-5f);
  // Up cross forward must be the opposite of right; a mirrored set would pass the dot products
  // above but fail here.
  Vec3D left = up.cross(forward);
  expect_vec(left, -right.x, -right.y, -right.z);
  Vec3D level;
  // The null pointer checks that an unwanted output is skipped.
  Vec3D(0, 0, 0).make_vectors(&level, &right, nullptr);
  expect_vec(level, 1, 0, 0);
  expect_vec(right, 0, -1, 0);
}

TEST(Vec3DAngles, NormalizeAnglesMapsIntoTheHalfOpenRange) {
  // 180 maps to -180 because the upper end is excluded, while -180 itself stays.
  struct Case {
    float in, out;
  } cases[] = {{180, -180}, {540, -180}, {-180, -180}, {179.5f, 179.5f},
               {-181, 179}, {720, 0},    {-540, -180}, {359, -1}};
  for (const Case& c : cases) {
    // The roll of 33 shows that z is reset to 0 rather than wrapped.
    Vec3D a(c.in, c.in, 33);
    a.normalize_angles();
    EXPECT_FLOAT_EQ(a.x, c.out) << c.in;
    EXPECT_FLOAT_EQ(a.y, c.out) << c.in;
    EXPECT_EQ(a.z, 0.0f);
  }
}

TEST(Vec3D, NormalizingNearZeroGivesTheEpsilonVector) {
  // The length is taken over x and y only, so the 5 in z does not save the vector from counting as
  // too short.
  Vec3D flat = Vec3D(0, 0, 5).normalize2d();
  EXPECT_EQ(flat.x, 0.0f);
  EXPECT_EQ(flat.y, 1.1920929e-7f);
  EXPECT_EQ(flat.z, 0.0f);
  // 3 and 4 give a flat length of 5; the 9 plays no part and is dropped.
  expect_vec(Vec3D(3, 4, 9).normalize2d(), 0.6f, 0.8f, 0);
  Vec3D tiny = Vec3D(0.001f, 0, 0).normalize();
  EXPECT_EQ(tiny.z, FLT_EPSILON);
  expect_vec(Vec3D(0, 3, 4).normalize(), 0, 0.6f, 0.8f);
}

TEST(Vec3D, EmptyMeansEveryComponentBelowOneHundredth) {
  EXPECT_TRUE(Vec3D(0.009f, -0.009f, 0).empty());
  // The limit is strict: exactly 0.01 is no longer empty.
  EXPECT_FALSE(Vec3D(0, 0, 0.01f).empty());
  EXPECT_TRUE(Vec3D(1, 2, 3).equals(Vec3D(1.0005f, 2, 3)));
  EXPECT_FALSE(Vec3D(1, 2, 3).equals(Vec3D(1.002f, 2, 3)));
  // At this size the relative tolerance is 10, so a difference of 5 is equal.
  EXPECT_TRUE(float_equal(1e7f, 1e7f + 5.0f));
}

class Timers : public testing::Test {
 protected:
  // The time source is a pointer to now_, so each later assignment to now_ moves the engine clock.
  void SetUp() override { set_engine_time_source(&now_); }
  // Taken away again before the fixture, and now_ with it, is destroyed.
  void TearDown() override { set_engine_time_source(nullptr); }
  float now_ = 100.0f;
};

TEST_F(Timers, UnsetValuesAndTheTolerance) {
  EXPECT_TRUE(is_unset_time(-1.0f));
  EXPECT_TRUE(is_unset_time(-1.0000005f));
  EXPECT_FALSE(is_unset_time(-1.01f));
  Stopwatch watch;
  // An unset stopwatch reads as started very long ago, and an unset deadline as long past, so
  // callers need no separate check.
  EXPECT_EQ(watch.elapsed(), 1000000000.0f);
  watch.stamp = -1.0000005f;
  EXPECT_EQ(watch.elapsed(), 1000000000.0f);
  Deadline deadline;
  EXPECT_EQ(deadline.remaining(), -1000000000.0f);
  EXPECT_TRUE(deadline.passed());
}

TEST_F(Timers, MeasureAgainstEngineTime) {
  Stopwatch watch;
  watch.start();
  now_ = 102.5f;
  EXPECT_FLOAT_EQ(watch.elapsed(), 2.5f);
  Deadline deadline;
  // Set at 102.5 for 1 second, so it ends at 103.5.
  deadline.set(1.0f);
  EXPECT_EQ(deadline.duration, 1.0f);
  EXPECT_FLOAT_EQ(deadline.remaining(), 1.0f);
  EXPECT_FALSE(deadline.passed());
  now_ = 103.5f;
  // At exactly the end time the deadline has not passed yet; the comparison is strict.
  EXPECT_FALSE(deadline.passed());
  now_ = 103.6f;
  EXPECT_TRUE(deadline.passed());
  deadline.clear();
  EXPECT_TRUE(deadline.passed());
}

TEST(ApproachAngle, InsideTheDeadZoneReachesTheTargetAndStops) {
  // The values act as stiffness, damping, acceleration limit and dead zone, in that order.
  AngleSpring spring{10, 2, 100, 1};
  float velocity = 50;
  EXPECT_FLOAT_EQ(Math::approach_angle(velocity, spring, 0.5f, 10, 0.1f), 10.5f);
  EXPECT_EQ(velocity, 0.0f);
}

TEST(ApproachAngle, AccelerationIsLimitedAndTheResultWraps) {
  AngleSpring spring{10, 2, 100, 0.1f};
  float velocity = 0;
  // 40 * 10 = 400 is limited to 100: velocity 10, step 1.
  EXPECT_FLOAT_EQ(Math::approach_angle(velocity, spring, 40, 170, 0.1f), 171);
  EXPECT_FLOAT_EQ(velocity, 10);
  // The second step of 9 carries 175 to 184, which wraps to -176.
  velocity = 100;
  // acceleration -100 * 2 + 5 * 10 = -150, limited to -100; velocity 90; step 9.
  EXPECT_FLOAT_EQ(Math::approach_angle(velocity, spring, 5, 175, 0.1f), -176);
  EXPECT_FLOAT_EQ(velocity, 90);
}

}  // namespace
}  // namespace tstd
