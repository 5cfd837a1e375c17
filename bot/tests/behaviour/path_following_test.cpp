// Path following one step at a time: the arrival radius, jump links, the knife before a long jump, ladders,
// teammates on the way and the walkable-segment test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/convar.h"
#include "engine/game_flags.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

class PathFollowing : public NavigationTest {
 protected:
  // On the gap graph, a bot standing on node 1 bound for node 3 reaches it; the way on to node 2 is the jump link.
  static void StepOntoTheJumpLink(Bot& b) {
    b.tasks.clear();
    b.GetCurrentTask().data = 3;
    GivePath(&b, {0, 1, 2, 3});
    b.SetCurrentNode(1);
    b.path.cursor = 1;
    b.Navigate();
  }
};

// The node under test (1) at the origin between node 0 to the west and node 2 to the east.
std::vector<HandNode> Three(int32_t flags, float radius, float prevZ = 36, float nextZ = 36, int32_t nextFlags = 0) {
  return {{-200, 0, prevZ, 0, 0, {1}}, {0, 0, 36, flags, radius, {0, 2}}, {200, 0, nextZ, nextFlags, 0, {1}}};
}

TEST_F(PathFollowing, TheArrivalRadiusFollowsTheNodeTheStanceAndTheLinkIn) {
  struct Case {
    const char* name;
    std::vector<HandNode> nodes;
    std::function<void(Bot&)> setup;
    float reached;    // a stationary bot this far west of the node has arrived
    float short_of;   // and this far has not
    float dz = 0.0f;  // the offset is vertical instead (the bot below the node)
  };
  const Case cases[] = {
      {"plain node of radius 20", Three(0, 20), nullptr, 47, 49},
      {"plain node of radius 100", Three(0, 100), nullptr, 99, 101},
      {"crouch node", Three(Crouch, 0), nullptr, 5, 7},
      {"goal node", Three(Goal, 100), nullptr, 24, 26},
      {"goal node on a hostage map", Three(Goal, 0), [](Bot&) { game().map_flags = MapHostage; }, 95, 97},
      {"ducking bot", Three(0, 100), [](Bot& b) { b.entity->v.flags |= kFlagDucking; }, 24, 26},
      {"lift node", Three(Lift, 0), nullptr, 89, 91},
      {"ladder node, next one not a ladder", Three(Ladder, 0), nullptr, 47, 49},
      {"ladder node between two ladder nodes", Three(Ladder, 0, -64, 136, Ladder), nullptr, 71, 73},
      {"ladder node, next a ladder, height outside", Three(Ladder, 0, 36, 136, Ladder), nullptr, 14, 16},
      {"ladder node at the end of the path", Three(Ladder, 0),
       [](Bot& b) {
         b.path.length = 2;
         b.GetCurrentTask().data = 1;
       },
       14, 16},
      {"jump link in, rising", Three(0, 0),
       [](Bot& b) {
         b.currentLinkFlags = static_cast<uint16_t>(LinkFlag::Jump);
         b.jumpDone = true;
         b.entity->v.velocity[2] = 20.0f;
       },
       7, 9, 1.0f},
      {"debug goal", Three(0, 100), [](Bot&) { cv("debug_goal").set(1.0f); }, 0, 1},
      {"door given up on", Three(0, 100), [](Bot& b) { b.doorBackoffTimer.set(5.0f); }, 47, 49},
      {"node picked by position", Three(0, 100), [](Bot& b) { b.nodeApproachTimer.set(5.0f); }, 0, 1},
  };
  Lay(Three(0, 0));
  Bot* b = Placed("Arriver", -50, 0, 36);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    for (bool inside : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inside ? ", inside" : ", short of it"));
      game().map_flags = 0;
      cv("debug_goal").set(-1.0f);
      Lay(c.nodes);
      float offset = inside ? c.reached : c.short_of;
      if (c.dz != 0.0f) Put(b, 0, 0, 36 - offset);
      else Put(b, -offset, 0, 36);
      b->entity->v.flags &= ~kFlagDucking;
      b->doorBackoffTimer.clear();
      b->nodeApproachTimer.clear();
      b->currentLinkFlags = 0;
      b->tasks.clear();
      b->GetCurrentTask().data = 2;
      GivePath(b, {0, 1, 2});
      b->SetCurrentNode(1);
      b->path.cursor = 1;
      if (c.setup) c.setup(*b);
      bool arrived = b->Navigate() || b->currentNode != 1;
      EXPECT_EQ(arrived, inside);
    }
  }
  cv("debug_goal").set(-1.0f);
  game().map_flags = 0;
}

TEST_F(PathFollowing, ANodeWithAFlaggedLinkIsReachedOnlyByPassingItOrStandingOnIt) {
  std::vector<HandNode> nodes = Three(0, 100);
  nodes[1].links = {0, JumpTo(2)};
  Lay(nodes);
  Bot* b = Placed("Passer", -10, 0, 36);
  auto step = [&](float x, float vx) {
    Put(b, x, 0, 36);
    b->entity->v.velocity[0] = vx;
    b->tasks.clear();
    b->GetCurrentTask().data = 2;
    GivePath(b, {0, 1, 2});
    b->SetCurrentNode(1);
    b->path.cursor = 1;
    b->Navigate();
    return b->currentNode == 2;
  };
  EXPECT_FALSE(step(-10, 0)) << "standing 10 units off";
  EXPECT_FALSE(step(-10, 250)) << "still coming";
  EXPECT_TRUE(step(10, 250)) << "just passed it";
  EXPECT_FALSE(step(40, 250)) << "passed it too far away";
  EXPECT_TRUE(step(0, 0)) << "exactly on it";
}

TEST_F(PathFollowing, AJumpLinkLaunchesWithTheStoredOrAComputedVelocity) {
  struct Case {
    const char* name;
    tstd::Vec3D stored;
    bool analysed;
    float gravity;
    tstd::Vec3D before;  // the bot's velocity before the jump
    tstd::Vec3D after;
    bool jumpKept;  // the link still counts as a jump after the take-off
  };
  // Take-off at x 84 for the landing at 164: t = (268 + 268) / 800 s, so 80 / t across.
  const float across = 80.0f / (536.0f / 800.0f);
  const Case cases[] = {
      {"stored velocity", {300, 0, 20}, false, 800, {}, {300, 0, 20}, true},
      {"stored velocity, analysed graph", {300, 0, 20}, true, 800, {}, {300, 0, 20}, false},
      {"computed launch on an analysed graph", {}, true, 800, {50, 10, 5}, {across, 0, 0}, false},
      {"no gravity: the run-up speeds up", {}, true, 0, {100, 0, 50}, {105, 0, 0}, false},
      {"unanalysed graph: only the jump button", {}, false, 800, {100, 0, 0}, {100, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(GapNodes(), c.stored);
    graph().header.options = c.analysed ? 0x80 : 0;
    SetVariable("sv_gravity", c.gravity);
    Bot* b = Placed(("Jumper" + std::to_string(&c - cases)).c_str(), 84, 0, 36);
    ASSERT_NE(b, nullptr);
    StepOntoTheJumpLink(*b);
    ASSERT_EQ(b->currentNode, 2);
    ASSERT_NE(b->currentLinkFlags & 1, 0);
    b->entity->v.velocity[0] = c.before.x;
    b->entity->v.velocity[1] = c.before.y;
    b->entity->v.velocity[2] = c.before.z;
    *b->buttons.word = 0;
    b->Navigate();
    EXPECT_NE(*b->buttons.word & kButtonJump, 0);
    EXPECT_TRUE(b->jumpDone);
    EXPECT_NEAR(b->entity->v.velocity[0], c.after.x, 0.05f);
    EXPECT_NEAR(b->entity->v.velocity[1], c.after.y, 0.05f);
    EXPECT_NEAR(b->entity->v.velocity[2], c.after.z, 0.05f);
    EXPECT_EQ((b->currentLinkFlags & 1) != 0, c.jumpKept);
    EXPECT_TRUE(b->jumpVelocity.empty());
    // Once done, the next step does not jump again.
    *b->buttons.word = 0;
    b->Navigate();
    EXPECT_EQ(*b->buttons.word & kButtonJump, 0);
    roster().ResetForLevel();
  }
  SetVariable("sv_gravity", 800.0f);
}

TEST_F(PathFollowing, ATaskStartedDuringTheStepLeavesTheStepReadingTheTaskItBeganWith) {
  // The long jump's pause is started while the deque is full: the push moves the deque, and the arrival still reads
  // the task the step began with, or that task as the start updated it in place.
  struct Case {
    const char* name;
    bool pauseOnTop;  // the top is already a pause, which the start updates in place
    bool reached;     // the arrival counts the top's node as the task's
    size_t grownBy;
    int32_t nodeAfter;  // the node after the step: passing node 2 goes on to node 3
  };
  const Case cases[] = {
      {"the pause pushed over a full deque", false, true, 1, 2},
      {"the pause on top updated in place", true, false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(GapNodes(), {300, 0, 20});
    Bot* b = Placed(("Leaper" + std::to_string(&c - cases)).c_str(), 84, 0, 36);
    ASSERT_NE(b, nullptr);
    StepOntoTheJumpLink(*b);
    ASSERT_EQ(b->currentNode, 2);
    ASSERT_FALSE(b->jumpDone);
    // Fill the deque to its capacity, weaker than the pause so that nothing is pruned; the top's node is node 2.
    b->tasks.clear();
    b->tasks.reserve(8);
    const int32_t kinds[] = {kTaskNormal, kTaskMoveTo, kTaskFollowUser, kTaskPickupItem,
                             kTaskCamp,   kTaskHunt,   kTaskSeekCover,  kTaskHide};
    for (int32_t kind : kinds) {
      if (b->tasks.length() + 1 == b->tasks.capacity()) break;
      b->tasks.push_back(Task{nullptr, kind, 10.0f + static_cast<float>(b->tasks.length()), 3, 0.0f, true});
    }
    b->tasks.push_back(Task{nullptr, c.pauseOnTop ? kTaskPause : kTaskBlind, 20.0f, 2, 0.0f, true});
    ASSERT_EQ(b->tasks.length(), b->tasks.capacity());
    const size_t before = b->tasks.length();
    b->goalNode = -1;
    b->longJumpPending = true;
    Put(b, 164, 0, 36);
    *b->buttons.word = 0;
    EXPECT_EQ(b->Navigate(), c.reached);
    EXPECT_NE(*b->buttons.word & kButtonJump, 0);
    EXPECT_EQ(b->currentNode, c.nodeAfter);
    EXPECT_EQ(b->tasks.length(), before + c.grownBy);
    EXPECT_EQ(b->GetCurrentTask().kind, kTaskPause);
    EXPECT_EQ(b->GetCurrentTask().data, -1);
    roster().ResetForLevel();
  }
}

TEST_F(PathFollowing, ALongJumpAheadSwitchesToTheKnifeFirst) {
  struct Case {
    const char* name;
    float landing;  // x of the node beyond the jump from node 1 at x 84
    int32_t weaponType, weapon;
    bool knife;
  };
  const Case cases[] = {
      {"long jump with a rifle", 84 + 160, kWeaponRifle, 22, true},
      {"short jump with a rifle", 84 + 100, kWeaponRifle, 22, false},
      {"long jump with a pistol", 84 + 160, kWeaponPistol, 16, false},
      {"long jump with the scout", 84 + 160, kWeaponSniper, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HandNode> nodes = GapNodes();
    nodes[2].x = c.landing;
    Lay(nodes);
    Bot* b = Placed(("Knifer" + std::to_string(&c - cases)).c_str(), 0, 0, 36);
    ASSERT_NE(b, nullptr);
    b->currentWeaponType = c.weaponType;
    b->currentWeapon = c.weapon;
    b->tasks.clear();
    b->GetCurrentTask().data = 3;
    GivePath(b, {0, 1, 2, 3});
    int before = fake_->command_count;
    b->Navigate();  // on node 0: on to node 1, whose next leg is the jump
    ASSERT_EQ(b->currentNode, 1);
    bool sent = false;
    for (int i = before; i < fake_->command_count && i < 256; ++i)
      sent = sent || std::string(fake_->commands[i]).find("weapon_knife") != std::string::npos;
    EXPECT_EQ(sent, c.knife);
    EXPECT_EQ(b->knifeForJump, c.knife);
    if (c.knife) {
      EXPECT_GT(b->afterJumpTimer.remaining(), 1e6f);
    }
    roster().ResetForLevel();
  }
}

TEST_F(PathFollowing, ABotBlockedOnALadderRetreatsAndOneAboutToClimbWaits) {
  Lay(LadderNodes());
  Bot* climber = Placed("Climber", 80, 0, 60);
  Bot* mate = Placed("Mate", 80, 0, 136);
  ASSERT_TRUE(climber != nullptr && mate != nullptr);
  E().world.AddEntity(mate->entity, Box{{64, -16, 100}, {96, 16, 172}}, EntityKind::Player);
  // The climber is above node 1 heading for 2, where the teammate hangs 76 units higher.
  climber->tasks.clear();
  climber->GetCurrentTask().data = 4;
  GivePath(climber, {0, 1, 2, 3, 4});
  climber->SetCurrentNode(1);
  climber->SetCurrentNode(2);
  climber->path.cursor = 2;
  climber->entity->v.movetype = kMoveFly;
  climber->Navigate();
  Task& top = climber->GetCurrentTask();
  EXPECT_EQ(top.kind, kTaskMoveTo);
  EXPECT_FLOAT_EQ(top.desire, 89.0f);
  EXPECT_EQ(top.data, 0) << "the last node that is no ladder node";
  EXPECT_EQ(climber->currentNode, 1);
  // Already retreating: the node stays.
  climber->SetCurrentNode(2);
  climber->Navigate();
  EXPECT_EQ(climber->currentNode, 2);
  // A teammate level with the climber is no reason to retreat.
  climber->tasks.clear();
  Put(mate, 80, 0, 46);
  E().world.Clear();
  E().world.AddEntity(mate->entity, Box{{64, -16, 10}, {96, 16, 82}}, EntityKind::Player);
  Put(climber, 80, 0, 36);
  climber->entity->v.movetype = kMoveFly;
  climber->GetCurrentTask().data = 4;
  climber->SetCurrentNode(2);
  climber->Navigate();
  EXPECT_EQ(climber->GetCurrentTask().kind, kTaskNormal);

  // A bot about to enter node 1 while the teammate climbs with node 1 as its node waits three seconds.
  E().world.Clear();
  Put(mate, 80, 0, 100);
  mate->entity->v.movetype = kMoveFly;
  mate->currentNode = 1;
  Put(climber, 0, 0, 36);
  climber->tasks.clear();
  climber->GetCurrentTask().data = 4;
  GivePath(climber, {0, 1, 2, 3, 4});
  climber->Navigate();
  EXPECT_EQ(climber->GetCurrentTask().kind, kTaskPause);
  EXPECT_NEAR(climber->GetCurrentTask().time - E().globals()->time, 3.0f, 1e-3f);
  EXPECT_EQ(climber->currentNode, 0);
}

TEST_F(PathFollowing, ATeammateOnTheLastNodeEndsTheWalkOneStepEarly) {
  Lay(CorridorNodes());
  Bot* b = Placed("Walker", 0, 0, 36);
  Bot* mate = Placed("Sitter", 256, 0, 36);
  ASSERT_TRUE(b != nullptr && mate != nullptr);
  b->tasks.clear();
  b->GetCurrentTask().data = 2;
  GivePath(b, {0, 1, 2});
  b->SetCurrentNode(1);
  b->path.cursor = 1;
  EXPECT_TRUE(b->Navigate()) << "node 2 is taken: this is as far as it goes";
  Put(mate, 256, 300, 36);
  b->SetCurrentNode(1);
  EXPECT_FALSE(b->Navigate());
}

TEST_F(PathFollowing, AnOccupiedNodeAheadIsWalkedAroundByACommonNeighbour) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int next;
  };
  const Case cases[] = {
      {"detour by node 3", nullptr, 3},
      {"the neighbour is a camp node", [] { graph().nodes[3].flags = Camp; }, 1},
      {"no way back from the neighbour", [] { graph().nodes[3].links[0].index = -1; }, 1},
      {"the neighbour cannot see on", [] { SetVisibility(3, 2, 3); }, 1},
      {"the neighbour lies too high", [] { graph().nodes[3].origin.z = 136; }, 1},
  };
  // 0 -> 1 -> 2 along x, and 3 beside 1 linking 0 and 2.
  std::vector<HandNode> nodes = {{0, 0, 36, 0, 0, {1, 3}},
                                 {128, 0, 36, 0, 0, {0, 2}},
                                 {256, 0, 36, 0, 0, {1, 3, 4}},
                                 {128, 100, 36, 0, 0, {0, 2}},
                                 {384, 0, 36, 0, 0, {2}}};
  Lay(nodes);
  Bot* b = Placed("Dodger", 0, 0, 36);
  Bot* mate = Placed("Blocker", 128, 0, 36);
  ASSERT_TRUE(b != nullptr && mate != nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(nodes);
    if (c.change) c.change();
    b->tasks.clear();
    b->GetCurrentTask().data = 4;
    GivePath(b, {0, 1, 2, 4});
    b->Navigate();
    EXPECT_EQ(b->currentNode, c.next);
    EXPECT_EQ(PathOf(b), (std::vector<int>{c.next, 2, 4}));
  }
}

TEST_F(PathFollowing, ASegmentIsClimbableWhenNoSampleDropsMoreThanAStep) {
  LayMap(
      "box -400 -400 -16 800 400 0 tex=floor\n"
      "box 100 -200 0 800 200 16 tex=step16\n"
      "box 300 -200 16 800 200 40 tex=step24\n");
  Bot* b = Placed("Stepper", -300, 0, 36);
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* name;
    tstd::Vec3D from, to;
    float stepsize;
    bool climbable;
  };
  const float inf = INFINITY;
  const Case cases[] = {
      {"flat floor", {-300, 0, 36}, {0, 0, 36}, 18, true},
      {"down a 16-unit step", {200, 0, 52}, {0, 0, 36}, 18, true},
      {"down a 24-unit step", {400, 0, 76}, {200, 0, 52}, 18, false},
      {"down the same step with a larger step size", {400, 0, 76}, {200, 0, 52}, 30, true},
      {"up both steps", {0, 0, 36}, {400, 0, 76}, 18, true},
      {"no step size", {-300, 0, 36}, {0, 0, 36}, 0, false},
      {"straight up a little", {0, 0, 36}, {0, 0, 50}, 18, true},
      {"straight up too much", {0, 0, 36}, {0, 0, 60}, 18, false},
      {"a point that is not a number", {NAN, 0, 36}, {0, 0, 36}, 18, false},
      {"a point at infinity", {0, 0, 36}, {inf, 0, 36}, 18, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVariable("sv_stepsize", c.stepsize);
    EXPECT_EQ(b->IsClimbable(c.from, c.to), c.climbable);
  }
  SetVariable("sv_stepsize", 18.0f);
}

}  // namespace
}  // namespace bot::test
