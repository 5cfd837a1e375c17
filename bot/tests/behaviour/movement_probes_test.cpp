// The movement probes in the box world: obstacles ahead (hostages aside), blocked sides, drops and the jump speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

class Probes : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    E().cvars.Define("sv_gravity", "800");
    b_ = ReadyBot("Prober");
    ASSERT_NE(b_, nullptr);
    Stand(0, 0);
  }
  void Stand(float x, float y, float feet = 0.0f) {
    EntityVars& v = b_->entity->v;
    v.origin[0] = x;
    v.origin[1] = y;
    v.origin[2] = feet + 36.0f;
    v.view_ofs[2] = 17.0f;
    v.flags |= kFlagOnGround;
    v.groundentity = game().world;
    v.angles[0] = v.angles[1] = v.angles[2] = 0.0f;
    TraceCache::instance().Clear();
  }
  void Solid(float x0, float y0, float z0, float x1, float y1, float z1, Edict* owner = nullptr) {
    Box box{{x0, y0, z0}, {x1, y1, z1}};
    box.owner = owner;
    if (owner != nullptr) E().world.AddEntity(owner, box, EntityKind::Player);
    else E().world.Add(box);
    TraceCache::instance().Clear();
  }
  // Traces the engine answered while the call ran.
  template <class F>
  int Traces(F call) {
    TraceCache::instance().Clear();
    int before = E().world.traces;
    call();
    return E().world.traces - before;
  }
  Bot* b_ = nullptr;
};

TEST_F(Probes, TheObstacleAheadIsTheEntityHitButARescuerWalksThroughHostages) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  tstd::Vec3D ahead(1, 0, 0);
  EXPECT_EQ(b_->TraceMovementObstacle(ahead), nullptr);
  for (const char* name : {"hostage_entity", "monster_scientist"}) {
    E().world.Clear();
    Solid(-2000, -2000, -16, 2000, 2000, 0);
    Edict* hostage = Make(name);
    hostage->v.solid = 3;
    Solid(14, -16, 0, 46, 16, 72, hostage);
    SetTeam(b_->entity, 1);
    b_->team = 1;
    EXPECT_EQ(b_->TraceMovementObstacle(ahead), nullptr) << name;
    b_->team = 0;
    EXPECT_EQ(b_->TraceMovementObstacle(ahead), hostage) << name;
  }
  // A wall answers the world; never more than six traces, ducking included.
  E().world.Clear();
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  Solid(20, -100, 0, 40, 100, 200);
  EXPECT_EQ(b_->TraceMovementObstacle(ahead), game().world);
  EXPECT_EQ(b_->TraceMovementObstacle(tstd::Vec3D(-1, 0, 0)), nullptr);
  b_->entity->v.flags |= kFlagDucking;
  EXPECT_LE(Traces([&] { b_->TraceMovementObstacle(tstd::Vec3D(-1, 0, 0)); }), 6);
  EXPECT_LE(Traces([&] { b_->TraceMovementObstacle(ahead); }), 6);
  b_->entity->v.flags &= ~kFlagDucking;
  // Broken directions are blocked, at once.
  EXPECT_NE(b_->TraceMovementObstacle(tstd::Vec3D(NAN, 0, 0)), nullptr);
  EXPECT_NE(b_->TraceMovementObstacle(tstd::Vec3D(INFINITY, 0, 0)), nullptr);
}

TEST_F(Probes, SidesBackAndTheWayUp) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  Solid(-100, 30, 0, 100, 40, 200);  // on the left (+y) of a bot facing +x
  EXPECT_TRUE(b_->IsBlockedLeft(40));
  EXPECT_FALSE(b_->IsBlockedLeft(20));
  EXPECT_FALSE(b_->IsBlockedRight(40));
  EXPECT_FALSE(b_->IsBlockedBack(40));
  Solid(-50, -20, 0, -40, 20, 200);
  EXPECT_TRUE(b_->IsBlockedBack(45));
  // Turned round, the same walls swap sides.
  b_->entity->v.angles[1] = 180.0f;
  TraceCache::instance().Clear();
  EXPECT_TRUE(b_->IsBlockedRight(40));
  EXPECT_FALSE(b_->IsBlockedLeft(40));
  EXPECT_FALSE(b_->IsBlockedBack(45));
  EXPECT_TRUE(b_->IsBlockedLeft(NAN));
  // A ceiling 30 units above the eyes over the point ahead stops the rise, not the move.
  Solid(50, -20, 80, 70, 20, 90);
  EXPECT_TRUE(b_->CanMoveThenRise(tstd::Vec3D(0, 0, 0), tstd::Vec3D(1, 0, 0), 60, 30));
  EXPECT_FALSE(b_->CanMoveThenRise(tstd::Vec3D(0, 0, 0), tstd::Vec3D(1, 0, 0), 60, 50));
  EXPECT_FALSE(b_->CanMoveThenRise(tstd::Vec3D(0, 0, 0), tstd::Vec3D(0, 1, 0), 60, 10));
  // From the feet: a kerb 20 high stops a ducking bot's low trace only.
  Solid(100, -100, 0, 120, 100, 20);
  EXPECT_TRUE(b_->CanMoveFromFeet(tstd::Vec3D(0, 0, -16), tstd::Vec3D(1, 0, 0), 150));
  b_->entity->v.flags |= kFlagDucking;
  EXPECT_FALSE(b_->CanMoveFromFeet(tstd::Vec3D(0, 0, -16), tstd::Vec3D(1, 0, 0), 150));
  EXPECT_FALSE(b_->CanMoveFromFeet(tstd::Vec3D(0, 0, 0), tstd::Vec3D(INFINITY, 0, 0), 150));
}

TEST_F(Probes, ADeadlyDropIsAPitOfMoreThan160) {
  // Floor up to x 5, a 200-unit pit to x 300, floor again beyond; a flat floor all along at y 1000.
  Solid(-500, -100, -16, 5, 100, 0);
  Solid(5, -100, -216, 300, 100, -200);
  Solid(300, -100, -16, 800, 100, 0);
  Solid(-500, 900, -16, 800, 1100, 0);
  EXPECT_TRUE(b_->IsDeadlyDrop(tstd::Vec3D(10, 0, 36)));
  EXPECT_FALSE(b_->IsDeadlyDrop(tstd::Vec3D(-10, 0, 36)));
  EXPECT_TRUE(b_->IsDeadlyDrop(tstd::Vec3D(400, 0, 36)));  // the pit lies between
  EXPECT_TRUE(b_->IsDropBelow(tstd::Vec3D(100, 0, 36)));
  EXPECT_FALSE(b_->IsDropBelow(tstd::Vec3D(400, 0, 36)));
  Stand(0, 1000);
  EXPECT_FALSE(b_->IsDeadlyDrop(tstd::Vec3D(10, 1000, 36)));
  EXPECT_FALSE(b_->IsDeadlyDrop(tstd::Vec3D(700, 1000, 36)));
  // A step-by-step walk never runs away on a broken point.
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    EXPECT_FALSE(b_->IsDeadlyDrop(tstd::Vec3D(bad, 0, 36)));
    EXPECT_FALSE(b_->IsDropBelow(tstd::Vec3D(0, bad, 36)));
  }
  EXPECT_LE(Traces([&] { b_->IsDeadlyDrop(tstd::Vec3D(1e9f, 1000, 36)); }), 600);
}

TEST_F(Probes, ALedgeOfMoreThan160IsADeadlyDropAndAStepDownIsNot) {
  // The bot stands 12 units back from the edge at x 12; beyond it the floor lies the given depth lower.
  struct Case {
    float below;
    bool deadly;
  };
  const Case cases[] = {{500, true}, {161 + 16, true}, {100, false}, {16, false}};
  for (const Case& c : cases) {
    E().world.Clear();
    Solid(-500, -100, -16, 12, 100, 0);  // overlapping the lower floor: no seam for a trace to slip through
    Solid(10, -100, -c.below - 16, 800, 100, -c.below);
    Stand(0, 0);
    for (float x : {20.0f, 40.0f, 60.0f, 90.0f, 300.0f}) {
      SCOPED_TRACE(testing::Message() << c.below << " below, a point at x " << x);
      EXPECT_EQ(b_->IsDeadlyDrop(tstd::Vec3D(x, 0, 36)), c.deadly);
    }
    // Away from the edge the floor is flat.
    EXPECT_FALSE(b_->IsDeadlyDrop(tstd::Vec3D(-60, 0, 36)));
  }
}

TEST_F(Probes, TheJumpSpeedIsSetForTheLandingAndLeftAloneOtherwise) {
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  auto jump = [&](float dx, float dz, float speed) {
    b_->pathOrigin = b_->origin() + tstd::Vec3D(dx, 0, dz);
    b_->jumpVelocity = tstd::Vec3D(speed, 0, 268);
    b_->AdjustJumpVelocity();
    return b_->jumpVelocity.x;
  };
  EXPECT_FLOAT_EQ(jump(200, 4, 100), 100.0f);   // not higher than 4
  EXPECT_FLOAT_EQ(jump(19, 40, 100), 100.0f);   // under 20 away
  EXPECT_FLOAT_EQ(jump(200, 70, 100), 100.0f);  // a rise of 56 > 268^2 / 1600
  // h 40: rise 26, t = sqrt(71824 - 41600) = 173.85, fall time 0.5523 s; 200 units need 362, capped at 320.
  EXPECT_NEAR(jump(200, 40, 100), 320.0f, 0.01f);
  EXPECT_FLOAT_EQ(b_->jumpVelocity.z, 268.0f);
  // 60 units need 108.6.
  EXPECT_NEAR(jump(60, 40, 100), 60.0f / ((268.0f + std::sqrt(30224.0f)) / 800.0f), 0.01f);
  // A wall 40 ahead caps a fast jump at 40 over the rise time (268 - 173.85) / 800.
  Solid(40, -100, 0, 60, 100, 200);
  EXPECT_NEAR(jump(60, 40, 500), 40.0f / ((268.0f - std::sqrt(30224.0f)) / 800.0f), 0.05f);
  // Off the ground or in water nothing changes.
  E().world.Clear();
  Solid(-2000, -2000, -16, 2000, 2000, 0);
  b_->entity->v.flags &= ~kFlagOnGround;
  EXPECT_FLOAT_EQ(jump(200, 40, 100), 100.0f);
  b_->entity->v.flags |= kFlagOnGround;
  b_->entity->v.waterlevel = 2;
  EXPECT_FLOAT_EQ(jump(200, 40, 100), 100.0f);
  b_->entity->v.waterlevel = 0;
  b_->pathOrigin = tstd::Vec3D(NAN, 0, 0);
  b_->jumpVelocity = tstd::Vec3D(100, 0, 268);
  b_->AdjustJumpVelocity();
  EXPECT_FLOAT_EQ(b_->jumpVelocity.x, 100.0f);
}

TEST_F(Probes, LaddersAndStepsOfTheGraph) {
  Graph& g = graph();
  g.nodes[0].flags = Ladder;
  g.nodes[0].origin = tstd::Vec3D(0, 0, 0);
  g.nodes[1].origin = tstd::Vec3D(100, 0, 60);
  b_->previousNodes[0] = 0;
  EXPECT_TRUE(b_->IsPreviousNodeLadder());
  b_->previousNodes[0] = 1;
  EXPECT_FALSE(b_->IsPreviousNodeLadder());
  b_->previousNodes[0] = -1;
  EXPECT_FALSE(b_->IsPreviousNodeLadder());
  EXPECT_FALSE(b_->IsStepTooHigh(false, 2, 1));
  EXPECT_FALSE(b_->IsStepTooHigh(true, 0, 1));  // from a ladder
  EXPECT_FALSE(b_->IsStepTooHigh(true, 1, 2));  // down
  EXPECT_FALSE(b_->IsStepTooHigh(true, -1, 1));
}

}  // namespace
}  // namespace bot::test
