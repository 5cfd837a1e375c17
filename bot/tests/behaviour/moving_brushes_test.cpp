// The test world's moving brushes on their own (doors, buttons, plats, entities marked for removal), then bots that
// open a door through its button, open a plain door, and ride a plat up to the upper floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/game_flags.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/navigation_fixture.h"
#include "tests/behaviour/obstacle_maps.h"

namespace bot::test {
namespace {

// The view's part, which is not under test: face where the bot walks.
void Face(Bot& b) {
  tstd::Vec3D to = b.destination - b.origin();
  if (to.length2d() < 1.0f) return;
  tstd::Vec3D angles = to.to_angles();
  angles.normalize_angles();
  b.entityVars->v_angle[0] = 0.0f;
  b.entityVars->v_angle[1] = angles.y;
  b.entityVars->v_angle[2] = 0.0f;
}

class MovingBrushes : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    // The view's part is played by Face below; the walk counts only an arrival on the goal node.
    g_walk.faces = false;
    g_walk.onGoalNode = true;
  }
  Edict* Laid(const char* classname) {
    for (Edict* e : laid_.entities)
      if (std::string(E().strings.At(e->v.classname)) == classname) return e;
    return nullptr;
  }
  // Whether a line 36 units above the floor from x0 to x1 along y = 0 runs into the entity.
  bool Blocks(Edict* e, float x0, float x1, float z = 36.0f) {
    float a[3] = {x0, 0, z}, b[3] = {x1, 0, z};
    TraceResult tr{};
    E().world.EngineTrace(a, b, 0, 0, nullptr, E().edicts.At(0), tr);
    return tr.fraction < 1.0f && tr.hit == e;
  }
  void UseThroughGame(Edict* used, Edict* user) {
    auto use = game_link().entity_api.get<EntitySlot::Use>();
    ASSERT_NE(use, nullptr);
    use(used, user);
  }
  Edict* Human(float x, float y, float z) {
    Edict* h = E().ConnectHuman("Human", "10.0.9.1");
    if (h == nullptr) return nullptr;
    h->v.origin[0] = x;
    h->v.origin[1] = y;
    h->v.origin[2] = z;
    h->v.health = 100.0f;
    h->v.solid = 3;
    return h;
  }
  void Walk() { WalkToTheGoal(); }
  // Runs frames until the condition holds, turning the bot to where it walks after each.
  template <class F>
  bool WalkUntil(Bot* b, F condition, double seconds) {
    return TickUntil(
        [&] {
          Face(*b);
          return condition();
        },
        seconds);
  }
};

// ---- the brushes on their own ----

TEST_F(MovingBrushes, ADoorSlidesOpenWhenUsedWaitsAndClosesBlockingWhileClosedOrMoving) {
  LayMap(kPlainDoorMap);
  Edict* door = Laid("func_door");
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(Blocks(door, 200, 400)) << "closed";
  const int before = fake_->use_calls;
  UseThroughGame(door, nullptr);
  EXPECT_EQ(fake_->use_calls, before + 1);
  Ticks(20, 0.01);  // 0.2 s: 20 units up, its lower edge still below the line
  EXPECT_TRUE(Blocks(door, 200, 400)) << "moving";
  EXPECT_NEAR(door->v.velocity[2], 100.0f, 1e-3f);
  EXPECT_NEAR(door->v.absmin[2], 20.0f, 1.5f);
  Ticks(110, 0.01);  // 1.3 s in all: open at 124 units after 1.24 s
  EXPECT_FALSE(Blocks(door, 200, 400)) << "open";
  EXPECT_EQ(door->v.velocity[2], 0.0f);
  EXPECT_NEAR(door->v.origin[2], 124.0f, 1e-3f);
  Ticks(320, 0.01);  // 4.5 s: it waited 3 s and is on its way down
  EXPECT_LT(door->v.velocity[2], 0.0f);
  Ticks(160, 0.01);
  EXPECT_TRUE(Blocks(door, 200, 400)) << "closed again";
  EXPECT_NEAR(door->v.origin[2], 0.0f, 1e-3f);
}

TEST_F(MovingBrushes, AClosingDoorThatMeetsAPlayerOpensAgain) {
  LayMap(kPlainDoorMap);
  Edict* door = Laid("func_door");
  ASSERT_NE(door, nullptr);
  UseThroughGame(door, nullptr);
  Ticks(430, 0.01);  // open, waited, and closing: its lower edge near 100 units up
  ASSERT_LT(door->v.velocity[2], 0.0f);
  Edict* h = Human(308, 0, 36);  // steps into the doorway; his head reaches 72
  ASSERT_NE(h, nullptr);
  Ticks(60, 0.01);
  EXPECT_GT(door->v.absmin[2], 72.0f) << "never came down onto him";
  EXPECT_GE(door->v.velocity[2], 0.0f) << "going up or open again";
}

TEST_F(MovingBrushes, ANamedDoorOpensOnlyThroughItsButton) {
  LayMap(kButtonDoorMap);
  Edict* door = Laid("func_door");
  Edict* button = Laid("func_button");
  ASSERT_NE(door, nullptr);
  ASSERT_NE(button, nullptr);
  Edict* h = Human(200, 0, 36);
  ASSERT_NE(h, nullptr);
  UseThroughGame(door, h);
  Ticks(50, 0.01);
  EXPECT_EQ(door->v.origin[2], 0.0f) << "a player's use of a named door does nothing";
  UseThroughGame(button, h);
  Ticks(150, 0.01);
  EXPECT_NEAR(door->v.origin[2], 124.0f, 1e-3f) << "the button fired its target";
}

TEST_F(MovingBrushes, AButtonNamingNothingAndAnEntityMarkedForRemovalDoNothing) {
  LayMap(
      "box -400 -400 -16 1000 400 0\n"
      "brush func_button 0 100 40 10 120 60 target=nowhere\n"
      "brush func_door 300 -48 0 316 48 128\n");
  Edict* button = Laid("func_button");
  Edict* door = Laid("func_door");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(door, nullptr);
  UseThroughGame(button, nullptr);
  Ticks(10, 0.01);
  EXPECT_EQ(door->v.origin[2], 0.0f);
  // Marked for removal halfway up: it stays where it is and a use is ignored.
  UseThroughGame(door, nullptr);
  Ticks(50, 0.01);
  const float at = door->v.origin[2];
  EXPECT_GT(at, 0.0f);
  door->v.flags |= kFlagKillMe;
  UseThroughGame(door, nullptr);
  Ticks(50, 0.01);
  EXPECT_EQ(door->v.origin[2], at);
  EXPECT_EQ(door->v.velocity[2], 0.0f);
}

TEST_F(MovingBrushes, APlatRisesAtItsSpeedCarryingWhoStandsOnItAndComesBackDown) {
  LayMap(kPlatMap);
  Edict* plat = Laid("func_plat");
  ASSERT_NE(plat, nullptr);
  Edict* rider = Human(264, 0, 36);
  ASSERT_NE(rider, nullptr);
  rider->v.groundentity = plat;
  Edict* beside = Human(264, 40, 40);  // half sunk into it, not standing on it: lifted onto its top
  ASSERT_NE(beside, nullptr);
  UseThroughGame(plat, nullptr);
  Ticks(100, 0.01);  // 1 s at 80 units a second
  EXPECT_NEAR(plat->v.origin[2], 80.0f, 1.0f);
  EXPECT_NEAR(plat->v.velocity[2], 80.0f, 1e-3f);
  EXPECT_NEAR(plat->v.absmax[2], 80.0f, 1.0f);
  EXPECT_NEAR(rider->v.origin[2], 116.0f, 1.0f) << "carried";
  EXPECT_NEAR(beside->v.origin[2], 116.0f, 1.0f);
  EXPECT_EQ(beside->v.groundentity, plat);
  Ticks(120, 0.01);
  EXPECT_NEAR(plat->v.origin[2], 160.0f, 1e-3f);
  EXPECT_EQ(plat->v.velocity[2], 0.0f);
  EXPECT_NEAR(rider->v.origin[2], 196.0f, 1.0f) << "level with the upper floor";
  UseThroughGame(plat, nullptr);  // already there: a use sends it back at once
  Ticks(10, 0.01);
  EXPECT_LT(plat->v.velocity[2], 0.0f);
  Ticks(300, 0.01);
  EXPECT_NEAR(plat->v.origin[2], 0.0f, 1e-3f);
  EXPECT_NEAR(rider->v.origin[2], 36.0f, 1.0f);
}

// ---- bots ----

TEST_F(MovingBrushes, ABotOpensADoorThroughItsButtonAndReachesTheRoomBehind) {
  LayMap(kButtonDoorMap);
  Lay(DoorGraph());
  game().map_flags |= MapDoors | MapButtons;  // as the level's entity scan finds them
  GameState::instance().UpdateInterestingEntities();
  Edict* door = Laid("func_door");
  Edict* button = Laid("func_button");
  ASSERT_NE(door, nullptr);
  ASSERT_NE(button, nullptr);
  Bot* b = Placed("Opener", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  b->cooperation = 0.0f;
  b->spawnWeaponPending = false;
  Walk();
  g_walk.goal = 3;
  b->tasks.clear();
  b->GetCurrentTask();
  const int before = fake_->use_calls;
  bool arrived = WalkUntil(
      b, [] { return g_walk.arrived; }, 20.0);
  EXPECT_TRUE(arrived) << "stopped at " << b->origin().x << " " << b->origin().y;
  EXPECT_GT(b->origin().x, 316.0f) << "behind the wall";
  EXPECT_GT(fake_->use_calls, before);
  EXPECT_GE(E().brushes.Find(button)->activations, 1) << "the button was used";
}

TEST_F(MovingBrushes, ABotUsesAPlainDoorAndPasses) {
  LayMap(kPlainDoorMap);
  Lay(DoorGraph());
  game().map_flags |= MapDoors | MapButtons;  // as the level's entity scan finds them
  GameState::instance().UpdateInterestingEntities();
  Edict* door = Laid("func_door");
  ASSERT_NE(door, nullptr);
  Bot* b = Placed("Opener", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  b->cooperation = 0.0f;
  b->spawnWeaponPending = false;
  Walk();
  g_walk.goal = 3;
  b->tasks.clear();
  b->GetCurrentTask();
  bool arrived = WalkUntil(
      b, [] { return g_walk.arrived; }, 20.0);
  EXPECT_TRUE(arrived) << "stopped at " << b->origin().x << " " << b->origin().y;
  EXPECT_GE(E().brushes.Find(door)->activations, 1) << "the door was used";
}

TEST_F(MovingBrushes, ABotRidesThePlatUpAndGoesOnAlongItsPath) {
  LayMap(kPlatMap);
  Lay(PlatGraph());
  game().map_flags |= MapButtons;
  GameState::instance().UpdateInterestingEntities();
  Edict* plat = Laid("func_plat");
  ASSERT_NE(plat, nullptr);
  Bot* b = Placed("Rider", -100, 0, 36);
  ASSERT_NE(b, nullptr);
  b->cooperation = 0.0f;
  b->spawnWeaponPending = false;
  Walk();
  g_walk.goal = kPlatGoal;
  b->tasks.clear();
  b->GetCurrentTask();
  Edict* button = Laid("func_button");
  ASSERT_NE(button, nullptr);
  bool rode = WalkUntil(
      b, [&] { return b->liftState == 6; }, 20.0);  // Riding
  EXPECT_GE(E().brushes.Find(button)->activations, 1) << "the lift's button was used";
  EXPECT_EQ(b->entityVars->groundentity, plat);
  EXPECT_TRUE(rode) << "lift state " << b->liftState << " at " << b->origin().x << " " << b->origin().z;
  bool arrived = WalkUntil(
      b, [] { return g_walk.arrived; }, 20.0);
  EXPECT_TRUE(arrived) << "stopped at " << b->origin().x << " " << b->origin().z << ", lift state " << b->liftState;
  EXPECT_GT(b->origin().z, 150.0f) << "on the upper floor";
}

// The follower's task, the test's own: it walks the leader's path, so that its own lift handling takes it onto the
// plat the leader pulled it in to, and stops once it is off the plat at the top (a teammate on the last node would
// stop the leader short of it).
bool g_followerArrived = false;
void FollowAlong(Bot& b) {
  if (b.origin().x > 340.0f && b.origin().z > 150.0f) g_followerArrived = true;
  if (g_followerArrived) {
    b.forwardSpeed = 0.0f;
    return;
  }
  Graph& g = graph();
  if (b.currentNode == -1) b.SetCurrentNode(g.FindNearestNode(b.origin(), 9999999.0f, -1));
  if (b.path.empty() && b.currentNode != g_walk.goal) b.FindPath(b.currentNode, g_walk.goal, kPathFast);
  b.Navigate();
}

TEST_F(MovingBrushes, ABotWaitsForItsFollowerOnThePlatAndBothRideUp) {
  LayMap(kPlatMap);
  Lay(PlatGraph());
  game().map_flags |= MapButtons;
  GameState::instance().UpdateInterestingEntities();
  Edict* plat = Laid("func_plat");
  ASSERT_NE(plat, nullptr);
  Bot* leader = Placed("Leader", -100, 0, 36);
  Bot* follower = Placed("Follower", -300, 0, 36);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(follower, nullptr);
  for (Bot* b : {leader, follower}) {
    b->cooperation = 0.0f;
    b->spawnWeaponPending = false;
    b->tasks.clear();
    b->GetCurrentTask();
  }
  Walk();
  TaskHandler follow = ReplaceTaskHandler(kTaskFollowUser, &FollowAlong);
  g_followerArrived = false;
  g_walk.goal = kPlatGoal;
  follower->StartTask(kTaskFollowUser, 50.0f, -1, 0.0f, true);
  follower->followUser = leader->entity;
  ClientTable::instance().Refresh();
  bool started = false, aboardAtStart = false, bothAboard = false;
  bool rode = TickUntil(
      [&] {
        Face(*leader);
        Face(*follower);
        if (!started && plat->v.origin[2] > 0.0f) {
          started = true;
          aboardAtStart = follower->entityVars->groundentity == plat;
        }
        bothAboard = bothAboard || (leader->liftState == 6 && follower->entityVars->groundentity == plat);
        return leader->liftState == 6 && plat->v.origin[2] > 40.0f;
      },
      20.0);
  EXPECT_TRUE(rode) << "leader's lift state " << leader->liftState;
  EXPECT_TRUE(aboardAtStart) << "the lift left only with the follower on it";
  EXPECT_TRUE(bothAboard) << "the follower rides too";
  // At the top the follower walks on to the upper floor.
  bool off = TickUntil(
      [&] {
        Face(*leader);
        Face(*follower);
        return g_followerArrived;
      },
      10.0);
  EXPECT_TRUE(off) << "follower at " << follower->origin().x << " " << follower->origin().z;
  ReplaceTaskHandler(kTaskFollowUser, follow);
}

}  // namespace
}  // namespace bot::test
