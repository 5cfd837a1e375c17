// Obstacles on the way: movement buttons, falls, stuck detection and its remedies, teammate avoidance, doors and
// lifts, one think step at a time in the box world.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// Puts a bot through single steps of its obstacle handling in a world of boxes and checks what
// each step leaves behind: the button word, speeds, timers, current node, path and tasks. A test
// starts with one bot standing on a wide floor slab, adds walls, brush entities, other players or
// a small node graph, sets the bot's fields by hand and calls the method under test directly. The
// tests move time themselves through Advance, so timers run out just where a check needs it. Trace
// results are cached, hence the cache clears after the world changes, and the client table is
// refreshed after players are placed or altered. Convars are shared state, so the tear-down puts
// them back.
class Obstacles : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    // The slab's top lies at z 0, so an origin at z 36 is a player standing on it. It reaches 4000
    // units each way, which leaves room to park bots out of reach of a test.
    E().world.Add(Box{{-4000, -4000, -16}, {4000, 4000, 0}});
    b_ = Placed("Mover", 0, 0, 36);
    ASSERT_NE(b_, nullptr);
    // The eyes sit 17 units above the origin, at z 53 for a standing bot. The maximum speed
    // matches the 250 that the tests use as full forward speed.
    b_->entity->v.view_ofs[2] = 17.0f;
    b_->entity->v.maxspeed = 250.0f;
    TraceCache::instance().Clear();
  }
  // Runs even when a test stops at a failed ASSERT, so a convar changed halfway through cannot
  // leak into the next test.
  void TearDown() override {
    cv("dont_shoot").set(0.0f);
    cv("has_team_semiclip").set(0.0f);
    cv("shoots_thru_walls").Revert();
    NavigationTest::TearDown();
  }
  int Word() const { return b_->buttons.value(); }
  // Clears the pressed bits and also ends the timed holds. A hold left running from an earlier
  // SetInputFlags could press its button again and pass for the result of the next call.
  void ClearWord() {
    *b_->buttons.word = 0;
    for (auto& h : b_->buttons.holds) h.expiry = -1.0f;
  }
  // A solid brush entity of the class, its box in world coordinates.
  Edict* Brush(const char* classname, const Box& box) {
    Edict* e = Make(classname);
    e->v.solid = 4;
    // The box is written to the entity's own bounds as well as to the traced world, so code that
    // reads either one finds the door or lift in the same place.
    for (int i = 0; i < 3; ++i) {
      e->v.absmin[i] = box.mins[i];
      e->v.absmax[i] = box.maxs[i];
    }
    // The owner is set on a copy, which leaves the caller's box as it was and ties the traced box
    // to its entity.
    Box owned = box;
    owned.owner = e;
    E().world.AddEntity(e, owned, EntityKind::Player);
    TraceCache::instance().Clear();
    return e;
  }
  // A null argument leaves that field alone, so a button can be given a target without getting a
  // name of its own.
  void Name(Edict* e, const char* targetname, const char* target = nullptr) {
    if (targetname != nullptr) e->v.targetname = E().strings.Alloc(targetname);
    if (target != nullptr) e->v.target = E().strings.Alloc(target);
  }
  // Bots are made for the fixture's first graph: a test that lays a bigger one gives the bot's planner and path the
  // room its creation would have given them, and lifts the search throttle for the call under test. Graphs this
  // small go to the shortest-path service, as the first search on one would decide.
  static void FitToGraph(Bot* b) {
    PathPlanner::instance().useShortestPath = true;
    const int32_t n = graph().node_count();
    b->planner = AStarPlanner(n);
    // Both walks get one slot per node of the graph, then cursor and length go to 0. The walk is
    // empty although its storage is full size.
    for (PathWalk* walk : {&b->path, &b->scratchPath}) {
      walk->nodes.resize(static_cast<size_t>(n));
      for (int32_t& v : walk->nodes) v = 0;
      walk->cursor = walk->length = 0;
    }
    b->nodeValues.resize(static_cast<size_t>(n));
    b->pathSearchDeadline.clear();
  }
  // Moves the test's clock and the engine's time together. Time written to the engine alone would
  // be lost at the next call, which copies clock_ over it.
  void Advance(double dt) {
    clock_ += dt;
    E().globals()->time = static_cast<float>(clock_);
  }
  Bot* b_ = nullptr;
};

// ---- movement buttons ----

TEST_F(Obstacles, SpeedsBecomeTheMovementButtonsTheGameExpects) {
  struct Case {
    const char* name;
    float forward, side;
    bool ladder, dontShoot;
    int expected;  // of forward, back, left, right, attack
  };
  const Case cases[] = {
      {"forward and right", 250, 100, false, false, kButtonForward | kButtonMoveRight | kButtonAttack},
      {"back and left", -250, -100, false, false, kButtonBack | kButtonMoveLeft | kButtonAttack},
      {"standing", 0, 0, false, false, kButtonAttack},
      {"no strafe on a ladder", 250, 100, true, false, kButtonForward | kButtonAttack},
      {"never fires with tn_dont_shoot", -250, 0, false, true, kButtonBack},
  };
  // Only these five bits are compared, so another button in the word does not upset a case.
  const int mask = kButtonForward | kButtonBack | kButtonMoveLeft | kButtonMoveRight | kButtonAttack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWord();
    b_->entity->v.movetype = c.ladder ? kMoveFly : kMoveWalk;
    cv("dont_shoot").set(c.dontShoot ? 1.0f : 0.0f);
    b_->forwardSpeed = c.forward;
    b_->sideSpeed = c.side;
    // Attack is requested before each case, so the row with dont_shoot shows that the convar wins
    // over a shot already asked for.
    b_->SetInputFlags(kButtonAttack, 1.0f);
    b_->ApplyMovementButtons();
    EXPECT_EQ(Word() & mask, c.expected);
    // The side speed itself has to be zeroed on a ladder, beyond leaving out the strafe button.
    if (c.ladder) {
      EXPECT_EQ(b_->sideSpeed, 0.0f);
    }
  }
}

TEST_F(Obstacles, AJumpIsACrouchJumpForItsFirstPartOfASecond) {
  ClearWord();
  // The press starts the 0.85 s window. The word is cleared before each check, so a duck bit found
  // there comes from that call; the checks at 0, 0.8 and 0.9 s lie on both sides of the limit.
  b_->SetInputFlags(kButtonJump, 0.0f);
  b_->entity->v.flags &= ~kFlagOnGround;
  b_->ApplyMovementButtons();
  EXPECT_NE(Word() & kButtonDuck, 0);
  ClearWord();
  Advance(0.8);
  b_->ApplyMovementButtons();
  EXPECT_NE(Word() & kButtonDuck, 0) << "still within 0.85 s of the jump";
  ClearWord();
  Advance(0.1);
  b_->ApplyMovementButtons();
  EXPECT_EQ(Word() & kButtonDuck, 0);
  // On the ground there is nothing to tuck.
  ClearWord();
  // A fresh press opens the window again, so it is the ground flag alone that keeps the duck away
  // here.
  b_->SetInputFlags(kButtonJump, 0.0f);
  b_->entity->v.flags |= kFlagOnGround;
  b_->ApplyMovementButtons();
  EXPECT_EQ(Word() & kButtonDuck, 0);
}

TEST_F(Obstacles, ASwimmerDivesAndRisesByThePitchBeyondSixtyDegrees) {
  Lay({{0, 0, 36, 0, 0, {1}}, {200, 0, 36, 0, 0, {0}}});
  b_->entity->v.waterlevel = 3;
  b_->destination = tstd::Vec3D(200, 0, 36);
  // Positive pitch looks down: 70 dives with duck, -70 rises with jump, and 30 is within the limit
  // of 60 and presses neither.
  for (float pitch : {70.0f, -70.0f, 30.0f}) {
    SCOPED_TRACE(pitch);
    ClearWord();
    b_->moveAngles = tstd::Vec3D(pitch, 0, 0);
    b_->UpdateSpecialMovement();
    EXPECT_EQ((Word() & kButtonDuck) != 0, pitch > 60.0f);
    EXPECT_EQ((Word() & kButtonJump) != 0, pitch < -60.0f);
  }
}

// ---- falls ----

TEST_F(Obstacles, AFallFarBelowThePathTargetDropsAnUnreachableNode) {
  // The target node on a ledge 150 units up with no way back up.
  Lay({{0, 0, 186, 0, 0, {1}}, {200, 0, 186, 0, 0, {0}}, {0, 400, 36, 0, 0, {}}});
  // The top at z 150 puts a standing origin at 186, the height of the first two nodes. The third
  // node, on the floor, has no links, so no route leads from it to the ledge.
  E().world.Add(Box{{-100, -100, 0}, {300, 100, 150}});
  Put(b_, 0, 0, 186);
  GivePath(b_, {1});
  b_->pathOrigin = tstd::Vec3D(200, 0, 186);
  b_->CheckFall();
  EXPECT_FALSE(b_->falling);
  // Off the ledge and down.
  Put(b_, 0, 200, 36);
  b_->entity->v.flags &= ~kFlagOnGround;
  // The bot is now in the air, 150 units below its target (186 - 36) and falling at 400, which
  // marks the fall. Landing takes a second call, and that one ends the fall and judges the target
  // node.
  b_->entity->v.fall_velocity = 400.0f;
  b_->CheckFall();
  EXPECT_TRUE(b_->falling);
  b_->entity->v.flags |= kFlagOnGround;
  b_->CheckFall();
  EXPECT_FALSE(b_->falling);
  EXPECT_NE(b_->currentNode, 1) << "the node up on the ledge is given up";
  EXPECT_FALSE(b_->fallCheckTimer.passed());
}

// ---- stuck detection ----

TEST_F(Obstacles, ASuddenStopIsStuckAtOnceAndSlowPushingAfterThreeQuartersOfASecond) {
  tstd::Vec3D east(1, 0, 0);
  // The distance is squared: 1 means one unit moved although the bot was going at 200, which is a
  // sudden stop. The value 100 used further down means ten units and keeps this rule out of the
  // way.
  b_->recentMoveDistSq = 1.0f;
  b_->lastForwardSpeed = 200.0f;
  EXPECT_TRUE(b_->IsStuck(east));
  EXPECT_FALSE(b_->unstuckMoveTimer.passed());
  EXPECT_TRUE(b_->stuckMarked);

  // Pushing forward at 30 units/s: stuck after 0.75 s of think steps, not before.
  b_->unstuckMoveTimer.clear();
  b_->stuckMarked = false;
  b_->recentMoveDistSq = 100.0f;
  b_->lastForwardSpeed = 30.0f;
  b_->slowTime = 0.0f;
  b_->smoothedSpeed = 30.0f;
  // The slow time grows by one think interval a call, so the limit of 0.75 s is reached on call 15
  // (15 x 0.05).
  b_->thinkInterval = 0.05f;
  b_->forwardSpeed = 250.0f;
  b_->entity->v.velocity[0] = 30.0f;
  // The loop leaves on the first true result without counting it, hence the steps + 1 below. The
  // cap of 100 ends the loop if the bot never counts as stuck.
  int steps = 0;
  while (!b_->IsStuck(east) && steps < 100) ++steps;
  EXPECT_EQ(steps + 1, 15) << "15 steps of 0.05 s";
  // Climbing a ladder has no horizontal speed and never counts as slow pushing.
  b_->slowTime = 0.0f;
  b_->smoothedSpeed = 0.0f;
  b_->entity->v.velocity[0] = 0.0f;
  b_->entity->v.velocity[2] = 200.0f;
  b_->entity->v.movetype = kMoveFly;
  // Forty steps are 2 s, well past the 0.75 s limit, so a ladder climb that was counted as slow
  // pushing would show up here.
  for (int i = 0; i < 40; ++i) ASSERT_FALSE(b_->IsStuck(east)) << i;
  b_->entity->v.movetype = kMoveWalk;
  b_->entity->v.velocity[2] = 0.0f;
  // Walking at speed never counts.
  b_->slowTime = 0.0f;
  b_->smoothedSpeed = 250.0f;
  b_->entity->v.velocity[0] = 250.0f;
  for (int i = 0; i < 40; ++i) ASSERT_FALSE(b_->IsStuck(east));
}

TEST_F(Obstacles, ACrateInTheWayIsStuckOnlyAfterItsGraceTime) {
  Edict* crate = Brush("func_wall", Box{{20, -20, 0}, {60, 20, 40}});
  ASSERT_NE(crate, nullptr);
  tstd::Vec3D east(1, 0, 0);
  // Ten units moved and no forward push rule out both the sudden stop and the slow pushing, which
  // leaves the crate ahead as the reason.
  b_->recentMoveDistSq = 100.0f;
  b_->forwardSpeed = 0.0f;
  // The first call only starts the grace timer. At 0.1 s it is still running, and at 0.25 s it has
  // run out and the crate counts as stuck.
  EXPECT_FALSE(b_->IsStuck(east));
  EXPECT_FALSE(b_->stuckCheck.passed());
  Advance(0.1);
  EXPECT_FALSE(b_->IsStuck(east));
  Advance(0.15);
  EXPECT_TRUE(b_->IsStuck(east));
}

TEST_F(Obstacles, ABreakableInTheWayIsShotAfterTheRoundStartInsteadOfCountingAsStuck) {
  Edict* crate = MakeBreakable();
  Box box{{20, -20, 0}, {60, 20, 40}};
  box.owner = crate;
  E().world.AddEntity(crate, box, EntityKind::Player);
  TraceCache::instance().Clear();
  Breakables& known = Breakables::instance();
  // The list of breakables is a singleton, so the crate is entered by hand and the list is emptied
  // at the end to keep it from other tests.
  known.present = true;
  known.known.insert(game().EntityIndex(crate));
  b_->tasks.clear();
  // The result is dropped: the call is made for what it does to a task list that was just emptied.
  b_->GetCurrentTask();
  b_->recentMoveDistSq = 100.0f;
  // Within the round's first seconds the crate is only an obstacle.
  b_->roundStartTime.start();
  EXPECT_FALSE(b_->IsStuck(tstd::Vec3D(1, 0, 0)));
  EXPECT_NE(b_->GetCurrentTask().kind, kTaskShootBreakable);
  Advance(6.0);
  // Six seconds are more than the grace time, and a timer that has run out would count as stuck.
  // Clearing it leaves the breakable as the only thing that decides this call.
  b_->stuckCheck.clear();
  EXPECT_FALSE(b_->IsStuck(tstd::Vec3D(1, 0, 0)));
  EXPECT_EQ(b_->GetCurrentTask().kind, kTaskShootBreakable);
  EXPECT_EQ(b_->breakable, crate);
  // Going for the breakable must not start the grace timer, or the bot would count as stuck while
  // it is shooting.
  EXPECT_TRUE(tstd::is_unset_time(b_->stuckCheck.time));
  known.known.clear();
  known.present = false;
}

TEST_F(Obstacles, RemediesAreOrderedByScoreWithOneStrafeAndADurationFromTheSpread) {
  struct Case {
    const char* name;
    float jump, left, right, duck;
    // The numbers are the ids given with the scores: 0 jump, 1 left, 2 right, 3 duck. 4 stands for
    // None and takes the place of the lower-ranked strafe. In the first case 10, 5, 3, 0 sort to
    // 0, 2, 3, 1, and the left strafe in last place becomes 4.
    int order[4];
    // By the sums beside the cases, w is the best score divided by the larger of 1 and best +
    // worst + 1. A clear winner gets a short try: w of 0.909 or more gives 0.3 s, 0.45 to 0.727
    // gives 0.625 s, and 0.33 gives 0.8 s.
    float duration;
  };
  const Case cases[] = {
      // w = 10 / (10 + 0 + 1) = 0.909
      {"one clear winner", 10, 0, 5, 3, {0, 2, 3, 4}, 0.3f},
      // w = 6 / max(1, 6 - 1000 + 1) = 6
      {"both lanes blocked put the strafes last", 6, -1000, -1000, 5, {0, 3, 1, 4}, 0.3f},
      // w = 20 / (20 + 15 + 1) = 0.556; the second strafe keeps its place as None
      {"close scores", 18, 20, 17, 15, {1, 0, 4, 3}, 0.625f},
      // w = 1 / max(1, 1 - 12 + 1) = 1
      {"a negative last score", 1, 0, 0, -12, {0, 1, 4, 3}, 0.3f},
      // w = 5 / 11 = 0.45, a stable sort keeps the table order
      {"all even", 5, 5, 5, 5, {0, 1, 4, 3}, 0.625f},
      // w = 1 / 3 = 0.33
      {"all low", 1, 1, 1, 1, {0, 1, 4, 3}, 0.8f},
      // w = 8 / (8 + 2 + 1) = 0.727
      {"one strafe ahead", 2, 8, 3, 4, {1, 3, 4, 0}, 0.625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StuckScore scores[4] = {{0, c.jump}, {1, c.left}, {2, c.right}, {3, c.duck}};
    int32_t order[4];
    EXPECT_FLOAT_EQ(Bot::OrderStuckRemedies(scores, order), c.duration);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], c.order[i]) << i;
  }
}

TEST_F(Obstacles, StrafeLanesBlockedOnBothSidesScoreMinusAThousand) {
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  b_->forwardSpeed = 250.0f;
  b_->destination = tstd::Vec3D(300, 0, 36);
  StuckScore scores[4];
  // Scored on open ground first, so the -1000 further down can be put down to the walls and not to
  // the way the bot was set up.
  b_->ScoreStuckRemedies(tstd::Vec3D(1, 0, 0), scores);
  EXPECT_GT(scores[1].score, -1000.0f);
  E().world.Add(Box{{-200, 80, 0}, {400, 200, 200}});
  E().world.Add(Box{{-200, -200, 0}, {400, -80, 200}});
  // The same lanes were traced a moment ago on open ground; without the clear those results could
  // be used again and the walls missed.
  TraceCache::instance().Clear();
  b_->ScoreStuckRemedies(tstd::Vec3D(1, 0, 0), scores);
  EXPECT_EQ(scores[1].score, -1000.0f);
  EXPECT_EQ(scores[2].score, -1000.0f);
}

TEST_F(Obstacles, WhenEveryRemedyFailedTheBotBacksOffToAlternateSides) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0}}});
  GivePath(b_, {0, 1});
  b_->tasks.clear();
  b_->GetCurrentTask();
  // Half the forward speed of 250, to one side in the first round and to the other in the second.
  const float sides[2] = {-125.0f, 125.0f};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Sets up the end of the list by hand: the last remedy is None (4), and its timer of zero has
    // run out after the 0.01 s advance, so HandleStuck has nothing left to try.
    b_->stuckState = 5;
    b_->remedyIndex = 3;
    b_->remedyOrder[3] = 4;
    b_->remedyTimer.set(0.0f);
    Advance(0.01);
    b_->navigationTimeout.clear();
    b_->forwardSpeed = 250.0f;
    b_->recentMoveDistSq = 0.0f;
    b_->lastForwardSpeed = 250.0f;
    b_->HandleStuck(tstd::Vec3D(1, 0, 0));
    EXPECT_EQ(b_->forwardSpeed, -250.0f);
    EXPECT_EQ(b_->sideSpeed, sides[round]);
    // The state drops from 5 to 4, which is why each round has to set it to 5 again.
    EXPECT_EQ(b_->stuckState, 4);
  }
}

// ---- teammate avoidance ----

TEST_F(Obstacles, ATeammateIsAvoidedWithinTheDifficultysRadiusAndIgnoredBeyondIt) {
  // A human of the team (who outranks every bot) stands ahead of the bot at the distance: 72 units for difficulty
  // 4, 88 for 2, 104 for 0.
  Edict* lead = E().ConnectHuman("Lead", "10.0.0.4");
  lead->v.health = 100.0f;
  lead->v.solid = 3;
  lead->v.movetype = kMoveWalk;
  SetTeam(lead, 0);
  struct Case {
    int difficulty;
    float distance;
    bool avoided;
  };
  // Each radius is bracketed two units to either side: 70 and 74 around 72, 86 and 90 around 88,
  // 102 and 106 around 104. The last row shows that 74 units, ignored at difficulty 4, is avoided
  // at 0.
  const Case cases[] = {{4, 70, true},  {4, 74, false},  {2, 86, true}, {2, 90, false},
                        {0, 102, true}, {0, 106, false}, {0, 74, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " at " << c.distance);
    b_->difficulty = c.difficulty;
    // The outcome of the case before is wiped, since a teammate still remembered from it could
    // hide a wrong answer.
    b_->blockingTeammate = nullptr;
    b_->gaveUpSidestep = false;
    lead->v.origin[0] = c.distance;
    lead->v.origin[1] = 0.0f;
    lead->v.origin[2] = 36.0f;
    ClientTable::instance().Refresh();
    SetTeam(lead, 0);
    b_->moveAngles = tstd::Vec3D(0, 0, 0);
    b_->forwardSpeed = 250.0f;
    b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
    EXPECT_EQ(b_->blockingTeammate, c.avoided ? lead : nullptr);
  }
}

TEST_F(Obstacles, BotsBlockedByTheSameTeammateHoldForTimesOfTheirOwn) {
  // In a corridor too narrow to sidestep, each of four bots in turn meets the human ahead of it: standing 40 units
  // off, or coming at it from 56. Their holds differ by client index, so two bots never re-decide in step.
  E().world.Add(Box{{-200, 30, 0}, {400, 200, 200}});
  // With walls at y 30 and -30, a player 32 wide has 14 units left on either side, so neither
  // sidestep is open.
  E().world.Add(Box{{-200, -200, 0}, {400, -30, 200}});
  std::vector<Bot*> bots = {b_};
  for (int i = 1; i < 4; ++i)
    bots.push_back(Placed(("Queue" + std::to_string(i)).c_str(), 3000, 3000.0f + 200 * i, 36));
  for (Bot* b : bots) ASSERT_NE(b, nullptr);
  Edict* lead = E().ConnectHuman("Lead", "10.0.0.4");
  lead->v.health = 100.0f;
  lead->v.solid = 3;
  lead->v.movetype = kMoveWalk;
  std::set<float> holds;
  for (Bot* b : bots) {
    SCOPED_TRACE(b->index);
    // The bot whose turn it is goes to the origin and the others are parked some 3000 units off,
    // which leaves the human as the only teammate near it.
    for (Bot* other : bots)
      Put(other, other == b ? 0.0f : 3000.0f, other == b ? 0.0f : 3000.0f + 200 * other->index, 36);
    for (bool coming : {false, true}) {
      lead->v.origin[0] = coming ? 56.0f : 40.0f;
      lead->v.origin[1] = 0.0f;
      lead->v.origin[2] = 36.0f;
      // The speed along x tells the two cases apart: -100 brings him towards the bot, which backs
      // away, and 0 leaves him standing, so that the bot waits.
      lead->v.velocity[0] = coming ? -100.0f : 0.0f;
      ClientTable::instance().Refresh();
      SetTeam(lead, 0);
      // Hold and back-off timers from the previous pass would still be running, and the call would
      // carry on with them instead of deciding afresh.
      b->sidestepTimer.clear();
      b->backOffWindow.clear();
      b->backOffTimer.clear();
      b->moveAngles = tstd::Vec3D(0, 0, 0);
      b->forwardSpeed = 250.0f;
      TraceCache::instance().Clear();
      b->AvoidTeammates(tstd::Vec3D(1, 0, 0));
      ASSERT_TRUE(b->avoidingTeammate) << "both sides blocked";
      EXPECT_EQ(b->forwardSpeed, coming ? -250.0f : 0.0f) << (coming ? "backs away" : "waits");
      // A client index of 1 gives step 2: a wait of 0.45 + 0.2 = 0.65 s, or a back-off of 0.35 +
      // 0.1 = 0.45 s. Four indices in a row give the four steps 0 to 3.
      const float step = static_cast<float>((b->index + 1) % 4);
      EXPECT_NEAR(b->sidestepTimer.remaining(), coming ? 0.35f + 0.05f * step : 0.45f + 0.1f * step, 1e-3f);
      // Rounded to hundredths of a second, so that float noise cannot make two equal holds count
      // as different ones in the set.
      if (!coming) holds.insert(std::round(b->sidestepTimer.remaining() * 100.0f));
    }
  }
  EXPECT_EQ(holds.size(), 4u) << "four bots, four hold times";
  lead->v.velocity[0] = 0.0f;
}

TEST_F(Obstacles, ATeammateInFrontIsSidesteppedButNotWithTeamSemiclip) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0}}});
  Bot* mate = Placed("Mate", 50, 0, 36);
  ASSERT_NE(mate, nullptr);
  GivePath(b_, {0, 1});
  b_->difficulty = 4;
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  b_->forwardSpeed = 250.0f;
  b_->sideSpeed = 0.0f;
  ClientTable::instance().Refresh();
  // Only teammates of rank at or above this bot's are avoided; make the mate the higher one when needed.
  if (roster().GetBotPriority(mate->entity) < roster().GetBotPriority(b_->entity)) std::swap(b_, mate);
  // A swap leaves each bot standing in the other's place, and the new b_ lacks the angles and
  // speed set above, so these are given again.
  Put(b_, 0, 0, 36);
  Put(mate, 50, 0, 36);
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  b_->forwardSpeed = 250.0f;
  // The layout is the same for both calls and only the convar differs, so the sidestep in the
  // second call is due to it alone.
  cv("has_team_semiclip").set(1.0f);
  b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(b_->blockingTeammate, nullptr);
  EXPECT_EQ(b_->sideSpeed, 0.0f);
  cv("has_team_semiclip").set(0.0f);
  b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(b_->blockingTeammate, mate->entity);
  // Both sides are open, so the test asks only that the bot steps aside and not which way.
  EXPECT_NE(b_->sideSpeed, 0.0f);
  EXPECT_FALSE(b_->sidestepTimer.passed());
  // The teammate leaves: nothing is read through him and the state falls back.
  mate->entity->v.deadflag = 2;
  mate->entity->v.health = 0.0f;
  ClientTable::instance().Refresh();
  b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(b_->blockingTeammate, nullptr);
}

TEST_F(Obstacles, BothSidesBlockedTheBotHoldsTwoSecondsThenBacksOffHalfASecond) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0}}});
  E().world.Add(Box{{-200, 30, 0}, {400, 200, 200}});
  E().world.Add(Box{{-200, -200, 0}, {400, -30, 200}});
  Bot* mate = Placed("Mate", 40, 0, 36);
  ASSERT_NE(mate, nullptr);
  ClientTable::instance().Refresh();
  if (roster().GetBotPriority(mate->entity) < roster().GetBotPriority(b_->entity)) std::swap(b_, mate);
  Put(b_, 0, 0, 36);
  Put(mate, 40, 0, 36);
  GivePath(b_, {0, 1});
  TraceCache::instance().Clear();
  // AvoidTeammates overwrites the forward speed, so each step starts again from 250. A 0 or -250
  // left from the step before would otherwise pass for a new decision.
  auto step = [&] {
    b_->moveAngles = tstd::Vec3D(0, 0, 0);
    b_->forwardSpeed = 250.0f;
    TraceCache::instance().Clear();
    b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  };
  step();
  EXPECT_TRUE(b_->avoidingTeammate);
  EXPECT_EQ(b_->forwardSpeed, 0.0f);
  EXPECT_EQ(b_->sideSpeed, 0.0f);
  Advance(1.9);
  step();
  EXPECT_EQ(b_->forwardSpeed, 0.0f) << "still within the two seconds";
  // The bot is now 2.1 s into the block and starts to back off until 2.6 s. The step at 2.5 s
  // therefore still goes back, and the one at 2.7 s waits in a new window.
  Advance(0.2);
  step();
  EXPECT_EQ(b_->forwardSpeed, -250.0f);
  Advance(0.4);
  step();
  EXPECT_EQ(b_->forwardSpeed, -250.0f) << "the back-off lasts half a second";
  Advance(0.2);
  step();
  EXPECT_EQ(b_->forwardSpeed, 0.0f) << "a new window";
}

TEST_F(Obstacles, ATeammateSwayingJustPastFortyEightUnitsDoesNotRestartTheWait) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0}}});
  E().world.Add(Box{{-200, 30, 0}, {400, 200, 200}});
  E().world.Add(Box{{-200, -200, 0}, {400, -30, 200}});
  Bot* mate = Placed("Mate", 40, 0, 36);
  ASSERT_NE(mate, nullptr);
  ClientTable::instance().Refresh();
  if (roster().GetBotPriority(mate->entity) < roster().GetBotPriority(b_->entity)) std::swap(b_, mate);
  Put(b_, 0, 0, 36);
  GivePath(b_, {0, 1});
  auto step = [&](float mateX) {
    Put(mate, mateX, 0, 36);
    b_->moveAngles = tstd::Vec3D(0, 0, 0);
    b_->forwardSpeed = 250.0f;
    TraceCache::instance().Clear();
    b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  };
  step(40);
  EXPECT_EQ(b_->forwardSpeed, 0.0f);
  // He sways out to 56 units (still within 64) and back; the two seconds run on.
  Advance(1.0);
  step(56);
  Advance(1.1);
  // 2.1 s have gone by since the first block. Had the step out to 56 units restarted the wait,
  // only 1.1 s would count and the bot would still stand.
  step(40);
  EXPECT_EQ(b_->forwardSpeed, -250.0f) << "backs off after two seconds in all";
  // Gone past 64 units (still within the avoidance radius) the wait starts over.
  Advance(0.6);
  step(40);
  Advance(0.5);
  step(66);
  Advance(0.5);
  step(40);
  // This makes 2.6 s since the wait began but only 1.6 s since he came back from 66 units. Without
  // the restart the bot would be backing off by now.
  Advance(1.6);
  step(40);
  EXPECT_EQ(b_->forwardSpeed, 0.0f) << "a new window since he came back";
}

TEST_F(Obstacles, AHigherRankedBotPushesAPausingTeammateOffItsNodeAndTakesOverAGoalWhenStuck) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0, 2}}, {600, 0, 36, 0, 0, {1}}});
  Bot* mate = Placed("Mate", 30, 0, 36);
  ASSERT_NE(mate, nullptr);
  ClientTable::instance().Refresh();
  // b_ ranks above the teammate (both idle: the client index decides).
  if (roster().GetBotPriority(mate->entity) > roster().GetBotPriority(b_->entity)) std::swap(b_, mate);
  Put(b_, 0, 0, 36);
  Put(mate, 30, 0, 36);
  b_->SetCurrentNode(0);
  mate->SetCurrentNode(0);
  // The pause would last ten seconds, so finding it gone after one call means that the other bot
  // ended it.
  mate->StartTask(kTaskPause, 36.0f, -1, E().globals()->time + 10.0f, false);
  ASSERT_EQ(mate->GetCurrentTask().kind, kTaskPause);
  b_->moveAngles = tstd::Vec3D(0, 0, 0);
  TraceCache::instance().Clear();
  b_->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(mate->GetCurrentTask().kind, kTaskNormal) << "the lower-ranked bot dropped its pause";
  EXPECT_EQ(b_->blockingTeammate, nullptr) << "a lower-ranked teammate is not avoided";

  // The other way round: the lower-ranked bot, stuck, avoids b_ and takes over b_'s goal.
  b_->GetCurrentTask().data = 2;
  b_->goalNode = 2;
  b_->unstuckMoveTimer.clear();
  // A running unstuck timer marks the teammate as stuck, while b_ has just had its own cleared.
  // His task has no goal yet (-1), so the 2 found later can only be taken over from b_.
  mate->unstuckMoveTimer.set(0.5f);
  mate->GetCurrentTask().data = -1;
  mate->moveAngles = tstd::Vec3D(0, 0, 0);
  FitToGraph(mate);
  TraceCache::instance().Clear();
  mate->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(mate->blockingTeammate, b_->entity);
  EXPECT_EQ(mate->GetCurrentTask().data, 2);
  EXPECT_EQ(mate->goalNode, 2);
  EXPECT_EQ(mate->goalSwapCount, 1);
  ASSERT_FALSE(PathOf(mate).empty());
  EXPECT_EQ(PathOf(mate).back(), 2);
  // Not again within the second.
  Advance(0.5);
  // The half second has used up the stuck timer, so it is set again. Otherwise the unchanged count
  // might only mean that the bot was no longer stuck.
  mate->unstuckMoveTimer.set(0.5f);
  mate->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(mate->goalSwapCount, 1);
  // 1.1 s after the first takeover the one-second limit is over, and the count goes to 2.
  Advance(0.6);
  mate->unstuckMoveTimer.set(0.5f);
  mate->AvoidTeammates(tstd::Vec3D(1, 0, 0));
  EXPECT_EQ(mate->goalSwapCount, 2);
}

// ---- doors ----

TEST_F(Obstacles, APlainDoorIsUsedByTheBotAtMostEveryOneAndAHalfSeconds) {
  // With this flag set the bot presses its use button on the door; with it cleared, as in the next
  // test, the use goes through a direct call into the game.
  game().flags.set(GameFlag::Fornax3D);
  // The near face is at x 30, 14 units ahead of the bot's front, and the path target at x 200 lies
  // beyond the door, so the door blocks the way there.
  Edict* door = Brush("func_door", Box{{30, -64, 0}, {38, 64, 128}});
  b_->pathOrigin = tstd::Vec3D(200, 0, 36);
  ClearWord();
  b_->HandleDoors();
  EXPECT_NE(Word() & kButtonUse, 0);
  EXPECT_FALSE(b_->useTimer.passed());
  EXPECT_FALSE(b_->doorUseTimer.passed());
  ClearWord();
  Advance(1.0);
  b_->HandleDoors();
  EXPECT_EQ(Word() & kButtonUse, 0);
  // 1.6 s after the first use, just past the limit of 1.5 s; the check at 1.0 s was still inside
  // it.
  Advance(0.6);
  b_->HandleDoors();
  EXPECT_NE(Word() & kButtonUse, 0);
  (void)door;
}

TEST_F(Obstacles, WithoutTheFornaxFlagTheDoorIsUsedThroughTheGameAndANamedDoorWithoutAButtonToo) {
  game().flags.clear(GameFlag::Fornax3D);
  Edict* door = Brush("func_door", Box{{30, -64, 0}, {38, 64, 128}});
  Name(door, "ghost");  // nothing targets it
  b_->pathOrigin = tstd::Vec3D(200, 0, 36);
  // The counter is compared with its value from before the call, so uses counted earlier do not
  // matter.
  const int before = fake_->use_calls;
  ClearWord();
  b_->HandleDoors();
  EXPECT_EQ(fake_->use_calls, before + 1) << "the game's use of the door";
  EXPECT_EQ(fake_->last_used, door);
  EXPECT_EQ(fake_->last_user, b_->entity) << "the bot as activator";
  EXPECT_EQ(Word() & kButtonUse, 0);
  EXPECT_EQ(b_->pickupItem, nullptr);
}

TEST_F(Obstacles, ADoorWithANamedButtonSendsTheBotToTheButton) {
  game().flags.set(GameFlag::Fornax3D);
  Edict* door = Brush("func_door", Box{{30, -64, 0}, {38, 64, 128}});
  Name(door, "gate");
  Edict* button = Make("func_button");
  Name(button, nullptr, "gate");
  // The button is about 141 units from the bot (100 to the back, 100 to the side, 4 up), well
  // within the limit of 500. Moved to x -600 later on, it is about 608 away and no longer worth
  // the walk.
  button->v.origin[0] = -100;
  button->v.origin[1] = 100;
  button->v.origin[2] = 40;
  b_->pathOrigin = tstd::Vec3D(200, 0, 36);
  ClearWord();
  b_->HandleDoors();
  EXPECT_EQ(b_->pickupItem, button);
  EXPECT_EQ(b_->pickupType, 5);
  EXPECT_EQ(Word() & kButtonUse, 0) << "the button, not the door";
  // Beyond 500 units the door itself is used.
  b_->pickupItem = nullptr;
  button->v.origin[0] = -600;
  b_->HandleDoors();
  EXPECT_EQ(b_->pickupItem, nullptr);
  EXPECT_NE(Word() & kButtonUse, 0);
}

TEST_F(Obstacles, ADoorThatStaysShutIsGivenUpAfterFourChecks) {
  Lay({{-200, 0, 36, 0, 0, {1}}, {0, 0, 36, 0, 0, {0, 2}}, {200, 0, 36, 0, 0, {1}}});
  GivePath(b_, {0, 1, 2});
  b_->SetCurrentNode(1);
  Brush("func_door", Box{{30, -64, 0}, {38, 64, 128}});
  b_->pathOrigin = tstd::Vec3D(200, 0, 36);
  for (int check = 1; check <= 3; ++check) {
    // The wait between two checks is skipped by hand, so each pass of the loop is one full check
    // of the shut door.
    b_->doorWaitTimer.clear();
    b_->HandleDoors();
    EXPECT_EQ(b_->doorAttempts, check);
  }
  EXPECT_EQ(b_->currentNode, 1);
  // The fourth check gives up: the count starts again from 0, the bot returns to node 0, and two
  // timers keep it off the door for 0.5 s and 3 s.
  b_->doorWaitTimer.clear();
  b_->HandleDoors();
  EXPECT_EQ(b_->doorAttempts, 0);
  EXPECT_EQ(b_->currentNode, 0) << "back to the previous node";
  EXPECT_NEAR(b_->doorBackoffTimer.remaining(), 0.5f, 1e-3f);
  EXPECT_NEAR(b_->doorUseTimer.remaining(), 3.0f, 1e-3f);
}

TEST_F(Obstacles, AnEnemyBehindTheDoorOnTheSecondCheckBecomesTheEnemy) {
  Brush("func_door", Box{{30, -64, 0}, {38, 64, 128}});
  // A rifle that goes through the 8-unit door, and a difficulty whose wall-shot roll never fails.
  b_->difficulty = 4;
  b_->currentWeapon = 28;
  // A precondition of the test: with a weapon that cannot shoot through the door, the checks below
  // would say nothing about the enemy behind it.
  ASSERT_GT(config().FindWeaponInfo(28).penetration, 0);
  cv("shoots_thru_walls").set(1.0f);
  b_->pathOrigin = tstd::Vec3D(200, 0, 36);
  // He stands on the other team with his near side at x 64, clear of the door's far face at x 38
  // and on the line to the path target.
  Bot* other = Placed("Behind", 80, 0, 36, 1);
  ASSERT_NE(other, nullptr);
  SetTeam(other->entity, 1);
  ClientTable::instance().Refresh();
  b_->doorWaitTimer.clear();
  b_->HandleDoors();
  EXPECT_EQ(b_->enemy, nullptr) << "the first check only notes him";
  EXPECT_EQ(b_->doorBlockerKind, 2);
  // The enemy is already noted from the first check, so the convar is all that holds the bot back
  // here. Once it is off, the next check takes him as the enemy.
  cv("ignore_enemies").set(1.0f);
  b_->doorWaitTimer.clear();
  b_->HandleDoors();
  EXPECT_EQ(b_->enemy, nullptr) << "tn_ignore_enemies on";
  cv("ignore_enemies").set(0.0f);
  b_->doorWaitTimer.clear();
  b_->HandleDoors();
  EXPECT_EQ(b_->enemy, other->entity);
  EXPECT_EQ(b_->doorAttempts, 0);
  EXPECT_NE(b_->aimFlags & kAimEnemy, 0u);
}

// ---- lifts ----

TEST_F(Obstacles, ALiftThatNeverComesTimesOutAndClearsThePathButARideIsExtended) {
  Lay({{-200, 0, 36, 0, 0, {1}}, {0, 0, 36, Lift, 0, {0, 2}}, {200, 0, 36, 0, 0, {1}}});
  GivePath(b_, {0, 1, 2});
  b_->SetCurrentNode(1);
  b_->liftState = 1;
  // A timer of zero has run out after the small advance, so the call sees a lift that is overdue
  // without the test waiting for it.
  b_->liftTimer.set(0.0f);
  Advance(0.01);
  EXPECT_FALSE(b_->CheckLiftTimeout());
  EXPECT_EQ(b_->liftState, 0);
  EXPECT_TRUE(b_->path.empty());
  EXPECT_EQ(b_->currentNode, 0);
  EXPECT_TRUE(b_->terrainCheck);
  // Riding, still on the lift: five seconds more.
  Edict* plat = Brush("func_plat", Box{{-40, -40, -8}, {40, 40, 0}});
  // The bot stands on the very entity it holds as its lift. With the timer run out as before, that
  // turns giving up into five more seconds, and the state stays at 6.
  b_->entity->v.groundentity = plat;
  b_->liftEntity = plat;
  b_->liftState = 6;
  b_->liftTimer.set(0.0f);
  Advance(0.01);
  EXPECT_TRUE(b_->CheckLiftTimeout());
  EXPECT_EQ(b_->liftState, 6);
  EXPECT_NEAR(b_->liftTimer.remaining(), 5.0f, 1e-3f);
}

TEST_F(Obstacles, ALiftMarkedForRemovalOrFreedEndsTheLiftHandling) {
  Lay({{-200, 0, 36, 0, 0, {1}}, {0, 0, 36, Lift, 0, {0, 2}}, {200, 0, 36, 0, 0, {1}}});
  GivePath(b_, {0, 1, 2});
  Edict* plat = Brush("func_plat", Box{{300, -40, -8}, {380, 40, 0}});
  b_->liftEntity = plat;
  b_->liftState = 5;
  b_->liftTimer.set(10.0f);
  // The entity still exists but is marked for removal, so the bot has to let go of its pointer
  // now, before the engine frees the entity.
  plat->v.flags |= kFlagKillMe;
  EXPECT_TRUE(b_->HandleLift());
  EXPECT_NE(b_->liftEntity, plat);
  EXPECT_NE(b_->liftState, 5);
}

TEST_F(Obstacles, AFallFromADepartingLiftReplansTowardsTheNodeTwoBack) {
  // A high floor (0), the lift's two nodes up there (1, 2), and the floor below (3) the bot falls to.
  Lay({{-200, 0, 236, 0, 0, {1}},
       {0, 0, 236, Lift, 0, {0, 2}},
       {100, 0, 236, Lift, 0, {1, 3}},
       {100, 0, 36, 0, 0, {2}}});
  // The lift is 900 units away and plays no part as ground: there is only the floor below for the
  // bot to land on.
  Edict* plat = Brush("func_plat", Box{{900, -40, -8}, {980, 40, 0}});
  FitToGraph(b_);
  // Walking the nodes in order fills the history with the newest first, 1 and then 0. The entry at
  // index 1 is the node two back, which is where the new path has to end.
  b_->SetCurrentNode(0);
  b_->SetCurrentNode(1);
  b_->SetCurrentNode(2);
  ASSERT_EQ(b_->previousNodes[0], 1);
  ASSERT_EQ(b_->previousNodes[1], 0);
  b_->path.clear();
  b_->path.push(2);
  b_->path.push(3);
  // At z 80 the bot is 156 units below the place where it waited for the lift (236) and near the
  // floor node at 36; its speed of -300 is well beyond the limit of 100.
  Put(b_, 90, 0, 80);
  b_->entity->v.flags &= ~kFlagOnGround;
  b_->entity->v.velocity[2] = -300.0f;
  b_->liftEntity = plat;
  b_->liftState = 3;
  b_->liftTimer.set(5.0f);
  b_->liftWaitOrigin = tstd::Vec3D(100, 0, 236);
  TraceCache::instance().Clear();
  EXPECT_FALSE(b_->HandleLift());
  EXPECT_EQ(b_->liftState, 0);
  EXPECT_EQ(b_->liftEntity, nullptr);
  EXPECT_EQ(b_->currentNode, 3) << "the node where it lands";
  ASSERT_FALSE(PathOf(b_).empty());
  EXPECT_EQ(PathOf(b_).back(), 0) << "back towards where it came from";
  // Falling slower than 100 units a second is no fall.
  b_->SetCurrentNode(0);
  b_->SetCurrentNode(1);
  b_->SetCurrentNode(2);
  // The first call dropped the lift and reset the state, so both are put back. The height is the
  // same as before and only the speed differs.
  b_->liftEntity = plat;
  b_->liftState = 3;
  b_->entity->v.velocity[2] = -90.0f;
  TraceCache::instance().Clear();
  EXPECT_TRUE(b_->HandleLift());
  EXPECT_EQ(b_->liftState, 3);
}

TEST_F(Obstacles, AtTheLiftABotWithAFollowerPullsHimInAndWaitsForHim) {
  Lay({{-200, 0, 36, 0, 0, {1}}, {0, 0, 36, Lift, 0, {0, 2}}, {0, 0, 236, Lift, 0, {1}}});
  Edict* plat = Brush("func_plat", Box{{-40, -40, -8}, {40, 40, 0}});
  GivePath(b_, {0, 1, 2});
  b_->SetCurrentNode(1);
  b_->pathOrigin = tstd::Vec3D(0, 0, 36);
  b_->entity->v.groundentity = plat;
  Bot* follower = Placed("Follower", -150, 0, 36);
  ASSERT_NE(follower, nullptr);
  follower->StartTask(kTaskFollowUser, 50.0f, -1, 0.0f, true);
  follower->followUser = b_->entity;
  ClientTable::instance().Refresh();
  b_->liftState = 3;
  b_->liftEntity = plat;
  b_->liftWaitOrigin = tstd::Vec3D(0, 0, 36);
  EXPECT_TRUE(b_->HandleLift());
  EXPECT_EQ(b_->liftState, 4) << "waiting for followers";
  EXPECT_NEAR(b_->liftTimer.remaining(), 8.0f, 1e-3f);
  // The call also changes the other bot: the follower gets the same lift and the state the leader
  // started from, so he handles the lift on his own account.
  EXPECT_EQ(follower->liftState, 3);
  EXPECT_EQ(follower->liftEntity, plat);
  // Still on his way: the bot keeps waiting.
  Advance(1.0);
  EXPECT_TRUE(b_->HandleLift());
  EXPECT_EQ(b_->liftState, 4);
  // Aboard: the bot goes on to the button.
  Put(follower, 10, 10, 36);
  // Nothing simulates his landing here, so his position and the entity he stands on are both set
  // by hand to bring him aboard.
  follower->entity->v.groundentity = plat;
  EXPECT_TRUE(b_->HandleLift());
  EXPECT_EQ(b_->liftState, 5);
}

TEST_F(Obstacles, AFollowerWhoNeverComesIsWaitedForEightSeconds) {
  Lay({{-200, 0, 36, 0, 0, {1}}, {0, 0, 36, Lift, 0, {0, 2}}, {0, 0, 236, Lift, 0, {1}}});
  Edict* plat = Brush("func_plat", Box{{-40, -40, -8}, {40, 40, 0}});
  GivePath(b_, {0, 1, 2});
  b_->SetCurrentNode(1);
  b_->pathOrigin = tstd::Vec3D(0, 0, 36);
  b_->entity->v.groundentity = plat;
  Bot* follower = Placed("Follower", -150, 0, 36);
  ASSERT_NE(follower, nullptr);
  follower->StartTask(kTaskFollowUser, 50.0f, -1, 0.0f, true);
  follower->followUser = b_->entity;
  ClientTable::instance().Refresh();
  b_->liftState = 3;
  b_->liftEntity = plat;
  b_->liftWaitOrigin = tstd::Vec3D(0, 0, 36);
  // This call starts the wait of eight seconds. At 7.9 s the bot is still in state 4, and at 8.1 s
  // it moves on to state 5, the same state as when the follower had come aboard.
  b_->HandleLift();
  Advance(7.9);
  b_->HandleLift();
  EXPECT_EQ(b_->liftState, 4);
  Advance(0.2);
  b_->HandleLift();
  EXPECT_EQ(b_->liftState, 5);
}

}  // namespace
}  // namespace bot::test
