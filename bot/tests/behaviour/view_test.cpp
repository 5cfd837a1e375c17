// The bot's view: cones, lines of sight, the view volume and leaf sets; the damped turning of the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

constexpr float kRad = 3.14159265358979f / 180.0f;

class View : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    TraceCache::instance().Clear();
    b_ = ReadyBot("Viewer");
    ASSERT_NE(b_, nullptr);
    Place(0, 0, 36);
    b_->entity->v.view_ofs[2] = 17.0f;
    cv("aim_drift").set(0.0f);
    cv("whose_your_daddy").set(0.0f);
  }
  void Place(float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(b_->entity->v.origin, o, sizeof o);
  }
  void Look(float pitch, float yaw) {
    b_->entity->v.v_angle[0] = pitch;
    b_->entity->v.v_angle[1] = yaw;
    b_->entity->v.v_angle[2] = 0.0f;
  }
  void Wall(float x0, float y0, float z0, float x1, float y1, float z1, Edict* owner = nullptr) {
    Box box{{x0, y0, z0}, {x1, y1, z1}};
    box.owner = owner;
    E().world.Add(box);
  }
  // A point at the eyes' height, `angle` degrees left of the +x axis, `distance` away.
  tstd::Vec3D Around(float angle, float distance) const {
    tstd::Vec3D eye = b_->eyes();
    return eye + tstd::Vec3D(std::cos(angle * kRad), std::sin(angle * kRad), 0.0f) * distance;
  }
  Bot* b_ = nullptr;
};

TEST_F(View, TheViewConeFollowsTheFieldOfViewWithNinetyForNone) {
  struct Case {
    float fov;
    float angle;
    bool inside;
  } cases[] = {
      {0, 44, true},  {0, 46, false},  {-5, 44, true},  {90, 44, true},   {90, 46, false},
      {60, 29, true}, {60, 31, false}, {120, 59, true}, {120, 61, false},
  };
  Look(0, 0);
  for (const Case& c : cases) {
    b_->entity->v.fov = c.fov;
    EXPECT_EQ(IsInViewCone(Around(c.angle, 300), b_->entity), c.inside) << c.fov << " " << c.angle;
    EXPECT_EQ(b_->IsInViewCone(Around(-c.angle, 300)), c.inside) << c.fov << " " << -c.angle;
  }
}

TEST_F(View, TheDotToThePointAndTheYawDeviation) {
  Look(0, 0);
  EXPECT_NEAR(ViewDotToPoint(b_->entity, Around(60, 200)), 0.5f, 1e-4);
  // The eye point itself has the direction (0, 0, tiny): looking up 45 degrees gives almost nothing.
  Look(-45, 0);
  EXPECT_NEAR(ViewDotToPoint(b_->entity, b_->eyes()), 0.0f, 1e-6);
  struct Case {
    float yaw;
    tstd::Vec3D direction;
    float deviation;
  } cases[] = {
      {30, {0, 0, 5}, 30},            // no horizontal part: measured against yaw 0
      {30, {-1, 0, 0}, 150},          // yaw 180
      {170, {1, -0.17633f, 0}, 180},  // -10 against 170 wraps to the far side
      {-170, {-1, 0.17633f, 0}, 20}, {0, {0, 1, 0}, 90},
  };
  for (const Case& c : cases) {
    Look(0, c.yaw);
    EXPECT_NEAR(b_->YawDeviation(c.direction), c.deviation, 0.01f) << c.yaw;
  }
}

TEST_F(View, LinesOfSightStopAtWallsButCountAnEntityOfTheClassOrANearMiss) {
  Look(0, 0);
  tstd::Vec3D eye = b_->eyes();
  tstd::Vec3D target = eye + tstd::Vec3D(1000, 0, 0);
  EXPECT_TRUE(b_->IsVisible(target));
  EXPECT_TRUE(b_->CanSeeEntityPoint(target, "item_kevlar"));
  // A wall at 96 % of the way is a near miss for the entity point, still a block for plain sight.
  Wall(960, -50, 0, 1100, 50, 200);
  TraceCache::instance().Clear();
  EXPECT_TRUE(b_->CanSeeEntityPoint(target, "item_kevlar"));
  EXPECT_FALSE(b_->IsVisible(target));
  // At 90 % only an entity of the point's own class counts.
  E().world.Clear();
  Edict* crate = Make("item_kevlar");
  Edict* other = Make("func_wall");
  Wall(900, -10, 0, 910, 10, 200, crate);
  TraceCache::instance().Clear();
  EXPECT_TRUE(b_->CanSeeEntityPoint(target, "item_kevlar"));
  EXPECT_FALSE(b_->CanSeeEntityPoint(target, "item_kevla"));
  EXPECT_FALSE(b_->CanSeeEntityPoint(target, "item_kevlarx"));
  E().world.Clear();
  Wall(900, -10, 0, 910, 10, 200, other);
  TraceCache::instance().Clear();
  EXPECT_FALSE(b_->CanSeeEntityPoint(target, "item_kevlar"));
  // A low wall hides the point from the origin but not from the eyes.
  E().world.Clear();
  Wall(300, -50, 0, 310, 50, 40);
  TraceCache::instance().Clear();
  tstd::Vec3D low(600, 0, 36);
  EXPECT_FALSE(b_->IsVisible(low, true));
  tstd::Vec3D high(600, 0, 60);
  EXPECT_TRUE(b_->IsVisible(high));
  // Starting inside a solid sees nothing.
  Wall(-20, -20, 40, 20, 20, 70);
  TraceCache::instance().Clear();
  EXPECT_FALSE(b_->IsVisible(high));
  EXPECT_FALSE(b_->CanSeeEntityPoint(high, ""));
}

// Whether a point lies inside all six planes, with the sphere slack of the enemy search.
bool Inside(const ViewFrustum& f, const tstd::Vec3D& p, float radius = 0.0f) {
  for (const Plane& plane : f.planes)
    if (plane.normal.dot(p) + plane.distance + radius < 0.0f) return false;
  return true;
}

TEST_F(View, TheViewVolumeHasSixInwardPlanes) {
  tstd::Vec3D eye(0, 0, 50);
  ViewFrustum f;
  f.Build(tstd::Vec3D(0, 0, 0), eye, 90);
  // Straight ahead between the near and far planes: inside; behind, too near, too far or off to a side: outside.
  EXPECT_TRUE(Inside(f, eye + tstd::Vec3D(500, 0, 0)));
  EXPECT_TRUE(Inside(f, eye + tstd::Vec3D(4000, 0, 0)));
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(5, 0, 0)));
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(4200, 0, 0)));
  EXPECT_FALSE(Inside(f, eye - tstd::Vec3D(500, 0, 0)));
  EXPECT_TRUE(Inside(f, eye + tstd::Vec3D(500, 480, 0)));   // 43.8 degrees left
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(500, 520, 0)));  // 46.1 degrees left
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(500, -520, 0)));
  // The height is the width over 16:9: 281 units up at 500 is just inside, 300 outside.
  EXPECT_TRUE(Inside(f, eye + tstd::Vec3D(500, 0, 275)));
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(500, 0, 300)));
  EXPECT_FALSE(Inside(f, eye + tstd::Vec3D(500, 0, -300)));
  EXPECT_LT(f.planes[ViewFrustum::kTop].normal.z, 0.0f);
  EXPECT_GT(f.planes[ViewFrustum::kBottom].normal.z, 0.0f);
  EXPECT_NEAR(f.planes[ViewFrustum::kNear].normal.x, 1.0f, 1e-5);
  EXPECT_NEAR(f.planes[ViewFrustum::kFar].normal.x, -1.0f, 1e-5);
  // Fields of view outside (0, 170] build the 90-degree volume.
  for (float fov : {180.0f, 0.0f, -30.0f, NAN}) {
    ViewFrustum g;
    g.Build(tstd::Vec3D(0, 0, 0), eye, fov);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(g.planes[i].normal.distance(f.planes[i].normal), 0.0f, 1e-6) << fov << " " << i;
      EXPECT_NEAR(g.planes[i].distance, f.planes[i].distance, 1e-3) << fov << " " << i;
    }
  }
}

TEST_F(View, TheBodyFollowsTheViewAndTheVolumeIsAlwaysSeventyFiveDegrees) {
  b_->entity->v.fov = 120.0f;
  Look(30, 200);
  b_->UpdateBodyAngles();
  EXPECT_NEAR(b_->entity->v.angles[0], -10.0f, 1e-4);
  EXPECT_NEAR(b_->entity->v.angles[1], -160.0f, 1e-4);
  ViewFrustum expected;
  expected.Build(tstd::Vec3D(30, 200, 0), b_->eyes(), 75);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b_->viewFrustum.planes[i].distance, expected.planes[i].distance, 1e-3);
}

TEST_F(View, AnEntityIsInALeafSetByItsLeavesOrTheEnginesCheck) {
  Edict* e = Make("player");
  uint8_t set[16] = {};
  set[1] = 0x02;  // leaf 9
  EXPECT_TRUE(IsEntityInSet(e, nullptr));
  // A negative head node: the leaf count decides how many leaves count.
  e->headnode = -1;
  e->num_leafs = 2;
  e->leafnums[0] = 5;
  e->leafnums[1] = 9;
  EXPECT_TRUE(IsEntityInSet(e, set));
  e->num_leafs = 1;
  EXPECT_FALSE(IsEntityInSet(e, set));
  // Otherwise the leaves up to the end marker, then the engine's check.
  e->headnode = 0;
  e->num_leafs = 0;
  e->leafnums[0] = 3;
  e->leafnums[1] = 9;
  EXPECT_TRUE(IsEntityInSet(e, set));
  e->leafnums[1] = -1;
  e->leafnums[2] = 9;
  E().visibility_answer = 0;
  EXPECT_FALSE(IsEntityInSet(e, set));
  E().visibility_answer = 1;
  EXPECT_TRUE(IsEntityInSet(e, set));
  EXPECT_EQ(E().log.Count("CheckVisibility"), 2);
}

TEST_F(View, TheEyeSetIsAskedAtTheEyesLowerWhileDucking) {
  E().visible_set.assign(8, 0xFF);
  E().audible_set.assign(8, 0x0F);
  EXPECT_EQ(b_->GetEyeSet(true), E().visible_set.data());
  EXPECT_FLOAT_EQ(E().last_set_origin[2], 53.0f);
  b_->entity->v.flags |= kFlagDucking;
  EXPECT_EQ(b_->GetEyeSet(false), E().audible_set.data());
  EXPECT_FLOAT_EQ(E().last_set_origin[2], 35.0f);
  game().flags.assign(static_cast<uint32_t>(GameFlag::Fornax3DNG));
  EXPECT_EQ(b_->GetEyeSet(true), nullptr);
  game().flags.assign(0);
}

// ---- turning ----

class Turning : public View {
 protected:
  // One view step every 30 ms of engine time.
  void Step(float dt = 0.03f) {
    Advance(dt);
    b_->UpdateViewAngles();
  }
  float Yaw() const { return b_->entity->v.v_angle[1]; }
  void StartAt(float yaw) {
    Look(0, yaw);
    b_->yawVelocity = b_->pitchVelocity = 0.0f;
    b_->lastViewUpdate = E().globals()->time;
    b_->aimFlags = 0;
    b_->aimOnTarget = false;
    b_->movementChecks = false;
    b_->pathOrigin = tstd::Vec3D();
  }
  // Seconds of 30 ms steps until the yaw is within a degree of 90 (looking along +y), and the largest overshoot.
  float TimeToTurn(float* overshoot) {
    StartAt(0);
    b_->lookAt = Around(90, 400);
    float t = 0.0f;
    *overshoot = 0.0f;
    for (int i = 0; i < 200 && std::fabs(Yaw() - 90.0f) > 1.0f; ++i) {
      Step();
      t += 0.03f;
      *overshoot = std::fmax(*overshoot, Yaw() - 90.0f);
    }
    return t;
  }
};

TEST_F(Turning, AQuarterTurnSettlesWithoutPassingTheTarget) {
  float over = 0.0f;
  float calm = TimeToTurn(&over);
  EXPECT_GE(calm, 0.57f);
  EXPECT_LE(calm, 0.69f);
  EXPECT_LE(over, 0.0f);
  // In combat a difficulty-4 bot turns faster.
  b_->difficulty = 4;
  b_->aimFlags = kAimEnemy;
  StartAt(0);
  b_->aimFlags = kAimEnemy;
  b_->lookAt = Around(90, 400);
  float t = 0.0f;
  for (int i = 0; i < 200 && std::fabs(Yaw() - 90.0f) > 1.0f; ++i, t += 0.03f) {
    Step();
    over = std::fmax(over, Yaw() - 90.0f);
  }
  EXPECT_GE(t, 0.48f);
  EXPECT_LE(t, 0.6f);
  EXPECT_LT(t, calm);
  EXPECT_LE(over, 0.0f);
  EXPECT_FLOAT_EQ(b_->entity->v.v_angle[0], 0.0f);
}

TEST_F(Turning, SmallTurnsSnapAndLongPausesAdvanceAtMostFortyMilliseconds) {
  StartAt(0);
  b_->lookAt = Around(0.9f, 400);
  b_->yawVelocity = 50.0f;
  Step();
  EXPECT_NEAR(Yaw(), 0.9f, 1e-3);
  EXPECT_FLOAT_EQ(b_->yawVelocity, 0.0f);
  // After 2 s without a step the spring moves as for 0.04 s: velocity = 3000 x 0.04 (clamped acceleration).
  StartAt(0);
  b_->lookAt = Around(90, 400);
  Advance(2.0f);
  b_->UpdateViewAngles();
  EXPECT_NEAR(b_->yawVelocity, 120.0f, 1e-3);
  EXPECT_NEAR(Yaw(), 120.0f * 0.04f, 1e-3);
  EXPECT_NEAR(b_->lastViewUpdate, E().globals()->time - 1.96f, 1e-3);
  b_->UpdateViewAngles();
  EXPECT_NEAR(b_->lastViewUpdate, E().globals()->time - 1.92f, 1e-3);
}

TEST_F(Turning, CombatStiffensTheSpringsWithTheDifficulty) {
  struct Case {
    int difficulty;
    uint32_t flags;
    bool on_target;
    float yaw_k, pitch_k, max_a;
  } cases[] = {
      {2, kAimEnemy, false, 250, 500, 3150},   {2, 0, true, 250, 500, 3150},
      {4, kAimGrenade, false, 300, 600, 3300}, {0, kAimOverride, false, 200, 400, 3000},
      {4, kAimNav, false, 200, 400, 3000},
  };
  for (const Case& c : cases) {
    // A small difference shows the stiffness (no clamp), a large one the maximum acceleration.
    b_->difficulty = c.difficulty;
    StartAt(0);
    b_->aimFlags = c.flags;
    b_->aimOnTarget = c.on_target;
    tstd::Vec3D eye = b_->eyes();
    float d = 400.0f;
    b_->lookAt = eye + tstd::Vec3D(std::cos(2 * kRad) * std::cos(2 * kRad), std::sin(2 * kRad), std::sin(2 * kRad)) * d;
    Step();
    float yaw_diff = std::atan2(b_->lookAt.y - eye.y, b_->lookAt.x - eye.x) / kRad;
    EXPECT_NEAR(b_->yawVelocity, yaw_diff * c.yaw_k * 0.03f, 0.05f) << c.difficulty << " " << c.flags;
    float pitch_diff = -std::atan2(b_->lookAt.z - eye.z, (b_->lookAt - eye).length2d()) / kRad;
    EXPECT_NEAR(b_->pitchVelocity, pitch_diff * c.pitch_k * 0.03f, 0.05f) << c.difficulty << " " << c.flags;
    StartAt(0);
    b_->aimFlags = c.flags;
    b_->aimOnTarget = c.on_target;
    b_->lookAt = Around(120, 400);
    Step();
    EXPECT_NEAR(b_->yawVelocity, c.max_a * 0.03f, 0.01f) << c.difficulty << " " << c.flags;
  }
}

TEST_F(Turning, PitchStaysWithinEightyNineAndRollIsZero) {
  for (float z : {5000.0f, -5000.0f}) {
    StartAt(0);
    b_->entity->v.v_angle[2] = 12.0f;
    b_->lookAt = b_->eyes() + tstd::Vec3D(60, 0, z);
    for (int i = 0; i < 100; ++i) {
      Step();
      ASSERT_LE(std::fabs(b_->entity->v.v_angle[0]), 89.0f);
      ASSERT_FLOAT_EQ(b_->entity->v.v_angle[2], 0.0f);
    }
    EXPECT_NEAR(std::fabs(b_->entity->v.v_angle[0]), 89.0f, 0.5f);
  }
  // A point 30 units away horizontally keeps the pitch out of combat.
  StartAt(0);
  b_->lookAt = b_->eyes() + tstd::Vec3D(30, 0, -200);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_FLOAT_EQ(b_->entity->v.v_angle[0], 0.0f);
}

TEST_F(Turning, AWalkingBotTurnsThroughItsPathRatherThanAcrossItsBack) {
  StartAt(-20);
  b_->viewAngles = tstd::Vec3D(0, -20, 0);
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  b_->lookAt = Around(170, 400);
  float step = -150.0f;
  b_->FixTurnDirection(170.0f, step);
  EXPECT_FLOAT_EQ(step, 180.0f);
  // Small requests, both sides on one side of the path, or a target too close stay as they were.
  step = -100.0f;
  b_->FixTurnDirection(170.0f, step);
  EXPECT_FLOAT_EQ(step, -100.0f);
  step = -150.0f;
  b_->FixTurnDirection(-170.0f, step);
  EXPECT_FLOAT_EQ(step, -150.0f);
  b_->lookAt = Around(170, 40);
  step = -150.0f;
  b_->FixTurnDirection(170.0f, step);
  EXPECT_FLOAT_EQ(step, -150.0f);
  // In a step: a bot walking along +x with a path point turns left through its path to a point behind on the right.
  StartAt(-20);
  b_->movementChecks = true;
  b_->pathOrigin = tstd::Vec3D(500, 0, 36);
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  b_->lookAt = Around(170, 400);
  Step();
  EXPECT_GT(Yaw(), -20.0f);
}

TEST_F(Turning, TheHardestBotsAimAtOnceWhenAllowed) {
  b_->difficulty = 4;
  StartAt(0);
  b_->aimFlags = kAimEnemy;
  b_->aimOnTarget = true;
  b_->lookAt = Around(75, 400);
  Step();
  EXPECT_LT(Yaw(), 75.0f - 1.0f);  // the setting is off
  cv("whose_your_daddy").set(1.0f);
  StartAt(0);
  b_->aimFlags = kAimEnemy;
  b_->aimOnTarget = true;
  b_->yawVelocity = 7.0f;
  b_->lookAt = Around(75, 400);
  Step();
  EXPECT_NEAR(Yaw(), 75.0f, 1e-3);
  EXPECT_FLOAT_EQ(b_->yawVelocity, 7.0f);
  EXPECT_NEAR(b_->entity->v.angles[1], 75.0f, 1e-3);
  // A sniper rifle is enough without the aim being on target; difficulty 3 never.
  StartAt(0);
  b_->aimFlags = kAimEnemy;
  b_->currentWeaponType = 7;
  b_->lookAt = Around(-75, 400);
  Step();
  EXPECT_NEAR(Yaw(), -75.0f, 1e-3);
  b_->difficulty = 3;
  StartAt(0);
  b_->aimFlags = kAimEnemy;
  b_->lookAt = Around(-75, 400);
  Step();
  EXPECT_GT(Yaw(), -74.0f);
  cv("whose_your_daddy").set(0.0f);
}

TEST_F(Turning, DriftSwaysAnIdleViewAFewDegreesAndTheApiPointIsTurnedTo) {
  cv("aim_drift").set(1.0f);
  StartAt(0);
  b_->lookAt = Around(0, 400);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 400; ++i) {
    Step();
    if (i > 50) {
      low = std::fmin(low, Yaw());
      high = std::fmax(high, Yaw());
    }
  }
  EXPECT_GT(high - low, 0.5f);
  EXPECT_LT(std::fmax(std::fabs(low), std::fabs(high)), 2.5f);
  cv("aim_drift").set(0.0f);
  // The plug-in's forced point wins over the choice and the view turns to it.
  StartAt(0);
  b_->lookAt = Around(0, 400);
  b_->apiLookAt = Around(-60, 400);
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_NEAR(Yaw(), -60.0f, 1.0f);
  EXPECT_TRUE(b_->lookAt.equals(b_->apiLookAt));
  b_->apiLookAt = tstd::Vec3D();
  // A frozen bot does not turn.
  StartAt(0);
  b_->lookAt = Around(90, 400);
  b_->entity->v.flags |= kFlagFrozen;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FLOAT_EQ(Yaw(), 0.0f);
  b_->entity->v.flags &= ~kFlagFrozen;
}

}  // namespace
}  // namespace bot::test
