// The think cycle: the frame's timers, the life branch, freeze time, the movement checks and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/convar.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "support/counting_allocator_test.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

using ThinkCycle = BehaviourTest;

TEST_F(ThinkCycle, FourBotsSendACommandEveryThirdFrameAtAHundredFrames) {
  std::vector<Bot*> bots;
  for (const char* name : {"A", "B", "C", "D"}) bots.push_back(ReadyBot(name));
  E().log.Mute("TraceLine");
  E().log.Mute("TraceHull");
  Frame(0.01);  // every timer starts within one period of now
  size_t mark = E().log.Mark();
  Frames(1000, 0.01);
  for (Bot* b : bots) {
    // A 0.025 s timer looked at every 10 ms falls due on every third frame: 1000 / 3 commands, not 400.
    EXPECT_NEAR(Commands(b, mark), 333, 1) << b->index;
    EXPECT_FLOAT_EQ(b->msecValue, 30.0f);
    EXPECT_EQ(b->starvedFrames, 0);
    EXPECT_NEAR(b->thinkInterval, 0.03f, 1e-4f);
  }
  // A two-second stall: one late command, and the think interval held at 0.25 s.
  Frame(2.0);
  for (Bot* b : bots) {
    EXPECT_EQ(b->starvedFrames, 1);
    EXPECT_FLOAT_EQ(b->msecValue, 255.0f);
    EXPECT_FLOAT_EQ(b->thinkInterval, 0.25f);
  }
  Frames(30, 0.01);
  for (Bot* b : bots) EXPECT_EQ(b->starvedFrames, 1);
}

TEST_F(ThinkCycle, ASteadyThinkAllocatesNothing) {
  Bot* b = ReadyBot("Steady");
  E().log.Mute("TraceLine");
  E().log.Mute("TraceHull");
  E().log.Mute("RunPlayerMove");
  Frames(100, 0.01);
  size_t thinks = 0;
  {
    tstd::testing_support::CountingAllocator counting;
    for (int i = 0; i < 400; ++i) {
      float before = b->lastUpdateTime;
      Frame(0.01);
      thinks += b->lastUpdateTime != before ? 1 : 0;
    }
    EXPECT_EQ(tstd::testing_support::CountingAllocator::allocations, 0u);
  }
  EXPECT_GT(thinks, 100u);
}

TEST_F(ThinkCycle, TheLifeBranchDecidesWhoThinks) {
  struct Case {
    const char* name;
    std::function<void(Bot&)> scene;
    bool thinks;
  };
  const std::vector<Case> cases = {
      {"a ready bot thinks", [](Bot&) {}, true},
      {"a joining bot answers menus", [](Bot& b) { b.joinPending = true; }, false},
      {"a dead bot only votes", [](Bot& b) { b.entity->v.deadflag = 2; }, false},
      {"nothing before buying is done", [](Bot& b) { b.buyingDone = false; }, false},
      {"nothing while the plug-in interface forbids it", [](Bot& b) { b.thinkAllowed = false; }, false},
      {"nothing in freeze time", [](Bot& b) { b.entity->v.maxspeed = 1.0f; }, false},
      {"planting thinks in freeze time",
       [](Bot& b) {
         b.entity->v.maxspeed = 1.0f;
         b.StartTask(kTaskPlantBomb, 89.0f, -1, 0.0f, true);
       },
       true},
      {"nothing while bots are frozen by the console", [](Bot&) { cv("freeze_bots").set(1.0f); }, false},
      {"nothing while the graph has unsaved changes", [](Bot&) { graph().changed = true; }, false},
  };
  Bot* b = ReadyBot("Life");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->joinPending = false;
    b->buyingDone = b->thinkAllowed = true;
    b->entity->v.deadflag = 0;
    b->entity->v.maxspeed = 250.0f;
    Lay(*b, {{kTaskNormal, 35, true}});
    cv("freeze_bots").set(0.0f);
    graph().changed = false;
    c.scene(*b);
    b->forwardSpeed = b->sideSpeed = 123.0f;
    Advance(0.05f);
    b->Update();
    EXPECT_EQ(b->thinkThisFrame, c.thinks);
    // A thinking bot walks at its maximum speed; one that does not think sends no movement, except in freeze
    // time, where the speeds of the last think stand (the engine holds the bot anyway).
    if (c.thinks) EXPECT_EQ(b->forwardSpeed, b->entity->v.maxspeed);
    else if (b->entity->v.maxspeed >= 10.0f) EXPECT_EQ(b->forwardSpeed, 0.0f);
    else EXPECT_EQ(b->forwardSpeed, 123.0f);
  }
  cv("freeze_bots").set(0.0f);
  graph().changed = false;
}

TEST_F(ThinkCycle, AFrozenEntityOnlyHasItsInputCleared) {
  Bot* b = ReadyBot("Frozen");
  Frame(0.05);
  b->entity->v.flags |= kFlagFrozen;
  *b->buttons.word = kButtonAttack | kButtonJump;
  b->SetInputFlags(kButtonDuck, 2.0f);
  b->entity->v.velocity[0] = 200.0f;
  b->secondaryPressPending = true;
  float updated = b->lastUpdateTime;
  size_t mark = E().log.Mark();
  Frames(10, 0.01);
  EXPECT_EQ(*b->buttons.word, 0);
  EXPECT_TRUE(tstd::is_unset_time(b->buttons.holds[2].expiry));
  EXPECT_EQ(b->entity->v.velocity[0], 0.0f);
  EXPECT_FALSE(b->secondaryPressPending);
  EXPECT_EQ(b->lastButtons, 0);
  EXPECT_EQ(b->lastUpdateTime, updated);
  EXPECT_EQ(Commands(b, mark), 0);
  // An inactive bot is skipped whole: not even its input is touched.
  b->entity->v.flags &= ~kFlagFrozen;
  b->active = false;
  *b->buttons.word = kButtonUse;
  Frames(10, 0.01);
  EXPECT_EQ(*b->buttons.word, kButtonUse);
  EXPECT_EQ(Commands(b, mark), 0);
}

TEST_F(ThinkCycle, TheCommandWalksAlongTheMoveAnglesExceptInAnAttack) {
  Bot* b = ReadyBot("Walker");
  b->entity->v.v_angle[1] = 10.0f;
  b->forwardSpeed = 100.0f;
  b->moveAngles = tstd::Vec3D(0, 90, 0);
  Advance(0.03f);
  size_t mark = E().log.Mark();
  b->RunPlayerMove();
  b->StartTask(kTaskAttack, 90.0f, -1, 0.0f, false);
  b->RunPlayerMove();
  b->CompleteTask(kTaskAttack);
  b->unstuckMoveTimer.set(0.5f);
  b->RunPlayerMove();
  std::vector<std::string> calls = E().log.Args("RunPlayerMove", mark);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[0].find("(0 90 0)"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("(0 10 0)"), std::string::npos) << calls[1];
  EXPECT_NE(calls[2].find("(0 10 0)"), std::string::npos) << calls[2];
}

TEST_F(ThinkCycle, TheDeathmatchSpeedFixTakesTheServersMaximum) {
  Bot* b = ReadyBot("Fast");
  game().flags.set(GameFlag::Deathmatch);
  E().cvars.Define("sv_maxspeed", "320");
  b->entity->v.maxspeed = 1.0f;
  b->Update();
  EXPECT_FLOAT_EQ(b->entity->v.maxspeed, 320.0f);
  // Only with Normal on top.
  b->entity->v.maxspeed = 1.0f;
  b->StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
  b->Update();
  EXPECT_FLOAT_EQ(b->entity->v.maxspeed, 1.0f);
  game().flags.assign(0);
}

TEST_F(ThinkCycle, ATeleportTakesTheNearestNodeAndStandingStillRestartsTheNodeTime) {
  Graph& g = graph();
  g.nodes[0].origin = tstd::Vec3D(0, 0, 0);
  g.nodes[1].origin = tstd::Vec3D(600, 0, 0);
  g.nodes[2].origin = tstd::Vec3D(1200, 0, 0);
  Bot* b = ReadyBot("Jumper");
  // Normal keeps the path this time, so that only the teleport can drop it; it walks nowhere, so it asks for no
  // movement checks either.
  TaskHandler normal = ReplaceTaskHandler(kTaskNormal, [](Bot& bot) { bot.movementChecks = false; });
  Lay(*b, {{kTaskNormal, 35, true}});
  Frames(30, 0.01);  // the first check takes the spawn point
  b->SetCurrentNode(0);
  b->goalNode = 2;
  b->path.push(1);
  b->unstuckMoveTimer.set(1.0f);
  b->entity->v.origin[0] = 610.0f;
  Frames(30, 0.01);
  EXPECT_EQ(b->currentNode, 1);
  EXPECT_EQ(b->previousNodes[0], 0);
  EXPECT_EQ(b->goalNode, -1);
  EXPECT_TRUE(b->path.empty());
  EXPECT_TRUE(b->unstuckMoveTimer.passed());
  // Moving keeps the node time; five seconds still start it again.
  float started = b->nodeTime.stamp;
  b->entity->v.velocity[0] = 100.0f;
  // The speed is set by hand while the origin stays put: keep the stuck recovery out of it.
  b->useCooldown.set(100.0f);
  Frames(600, 0.01);
  EXPECT_FLOAT_EQ(b->nodeTime.stamp, started);
  b->entity->v.velocity[0] = 0.0f;
  float still = static_cast<float>(clock_);
  Frames(490, 0.01);
  EXPECT_FLOAT_EQ(b->nodeTime.stamp, started);
  Frames(20, 0.01);
  EXPECT_NEAR(b->nodeTime.stamp, still + 5.0f, 0.05f);
  ReplaceTaskHandler(kTaskNormal, normal);
}

TEST_F(ThinkCycle, BadEntitiesEndTheirThinkWithoutMovement) {
  Bot* b = ReadyBot("Broken");
  b->entity->v.origin[0] = std::numeric_limits<float>::quiet_NaN();
  b->forwardSpeed = b->sideSpeed = 50.0f;
  Advance(0.05f);
  b->Update();
  EXPECT_TRUE(b->thinkThisFrame);
  EXPECT_EQ(b->forwardSpeed, 0.0f);
  EXPECT_EQ(b->sideSpeed, 0.0f);
  EXPECT_TRUE(b->moveAngles.empty());
  // A freed entity: no team, dead.
  b->entity->v.origin[0] = 0.0f;
  b->entity->free = 1;
  Advance(0.05f);
  b->Update();
  EXPECT_EQ(b->team, 3);
  EXPECT_FALSE(b->alive);
  EXPECT_FALSE(b->thinkThisFrame);
  b->entity->free = 0;
}

TEST_F(ThinkCycle, FreezeTimeLooksJumpsAndGreetsEvenWithNobodyInSight) {
  Bot* b = ReadyBot("Waiter");
  b->entity->v.maxspeed = 1.0f;
  b->greetPending = true;
  b->lookAt = tstd::Vec3D(1, 2, 3);
  b->Update();
  // Nobody visible: the look stays, the greeting goes and the next look is 1.25 to 3 s away.
  EXPECT_FALSE(b->thinkThisFrame);
  EXPECT_FALSE(b->greetPending);
  EXPECT_TRUE(b->lookAt.equals(tstd::Vec3D(1, 2, 3)));
  float wait = b->freezeLookTimer.time - tstd::engine_time();
  EXPECT_GE(wait, 1.25f);
  EXPECT_LE(wait, 3.0f);
  // An enemy in sight: the bot looks at its eyes and, having bought, takes it as its enemy.
  Edict* human = E().ConnectHuman("Target", "10.0.0.3");
  SetTeam(human, 1);
  human->v.health = 100.0f;
  human->v.origin[0] = 300.0f;
  human->v.view_ofs[2] = 17.0f;
  ClientTable::instance().Refresh();
  b->freezeLookTimer.clear();
  b->Update();
  EXPECT_TRUE(b->lookAt.equals(tstd::Vec3D(300, 0, 17)));
  EXPECT_EQ(b->enemy, human);
  // About 15 % of the looks jump (the jump itself waits a second or more between two).
  b->random.seed(52);
  int jumps = 0;
  const int looks = 2000;
  for (int i = 0; i < looks; ++i) {
    Advance(5.0f);
    b->freezeLookTimer.clear();
    *b->buttons.word = 0;
    b->Update();
    jumps += (*b->buttons.word & kButtonJump) != 0 ? 1 : 0;
  }
  EXPECT_NEAR(jumps, looks * 15 / 100, looks / 25);
}

}  // namespace
}  // namespace bot::test
