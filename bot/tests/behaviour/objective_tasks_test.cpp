// The waiting and objective task handlers, checked through what the game sees: speeds, buttons, the radio, the
// game's Use, the sprayer's sound and decal message, and the bomb queries they lean on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// Most tests here lay a few nodes, place a bot on them, put one task on top of Normal with Top and
// call that task's handler directly, without running a frame. They then read the bot's fields, its
// top task and what reached the engine. Time moves when a test calls SetNow, so waits and timeouts
// are exact. The game's Use entry is swapped for a recorder during each test. The round state and
// map flags are shared by the whole process, so TearDown clears them.
struct UseCall {
  Edict* used;
  Edict* user;
};
// Kept at namespace scope because the entity table takes a plain function pointer, which cannot
// carry the fixture along.
std::vector<UseCall> g_uses;
// Records the call and does nothing else: no defuse starts in the scripted game, so a test sees
// just what the handler asked for.
void RecordUse(Edict* used, Edict* user) { g_uses.push_back({used, user}); }

class ObjectiveTasks : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    g_uses.clear();
    // The old entry must be read before it is replaced; the other way round, TearDown would put
    // RecordUse back and it would stay in the table for later tests.
    savedUse_ = game_link().entity_api.get<EntitySlot::Use>();
    game_link().entity_api.set<EntitySlot::Use>(&RecordUse);
  }
  void TearDown() override {
    game_link().entity_api.set<EntitySlot::Use>(savedUse_);
    // A bomb left planted, or a map flag left set, would change how bots decide in whichever test
    // runs next.
    GameState::instance().ForgetBomb();
    game().map_flags = 0;
    NavigationTest::TearDown();
  }
  // The top task of kind with an end time; the stack is Normal, then it.
  static void Top(Bot* b, int32_t kind, float time = 0.0f, int32_t data = -1) {
    // The qualified name picks the Lay that takes a bot and its tasks; the plain Lay used in the
    // tests takes nodes.
    BehaviourTest::Lay(*b, {{kTaskNormal, 35.0f, true}, {kind, 50.0f, true, data}});
    // The stack was just rebuilt with two entries, so index 1 is the task under test. What time
    // means depends on the kind: an end for Pause and Camp, a start for DoubleJump.
    b->tasks[1].time = time;
  }
  // Gives -1 for an empty stack, where length() - 1 would index outside it.
  static int32_t TopKind(Bot* b) { return b->tasks.empty() ? -1 : b->tasks[b->tasks.length() - 1].kind; }
  float Now() const { return static_cast<float>(clock_); }
  // Moves the fixture's clock and the engine's time together, since Now reads the first and code
  // under test can read the second. No frame runs, so nothing thinks in between.
  void SetNow(double t) {
    clock_ = t;
    E().globals()->time = static_cast<float>(t);
  }
  // The bomb lies planted at the point, left seconds before it blows.
  void Plant(const tstd::Vec3D& at, float left) {
    game().map_flags |= MapBomb;
    // The fuse length goes into the engine's variable and into the one cv returns, so that both
    // agree with the 45 s used below.
    SetVariable("mp_c4timer", 45.0f);
    cv("mp_c4timer").set(45.0f);
    GameState& s = GameState::instance();
    s.bomb_planted = true;
    s.bomb_position = at;
    // With left = 11 the plant lies 34 s in the past, and 45 - 34 leaves 11 s. Only the round
    // state is filled in: a test that needs the bomb's entity makes it and sets bomb_entity
    // itself.
    s.plant_time = Now() - (45.0f - left);
  }
  void (*savedUse_)(Edict*, Edict*) = nullptr;
};

// View 300 gives (300 - 500) x 0.5 = -100. View 0 gives -250, held to the maxspeed of 150. View
// 800 lies beyond the 500 units, so the bot neither moves nor takes over its aim.
TEST_F(ObjectiveTasks, PauseBacksAwayFromANearWallAndEndsWhenHit) {
  Lay({{0, 0, 36}});
  struct Case {
    float view, maxspeed;
    float forward;
  };
  // Difficulty 4 makes the roll certain: -|(view - 500) x 0.5|, never faster than the bot may run.
  const Case cases[] = {{300.0f, 250.0f, -100.0f}, {0.0f, 150.0f, -150.0f}, {800.0f, 250.0f, 0.0f}};
  Bot* b = Placed("Pauser", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    b->difficulty = 4;
    b->aimFlags = 0;
    b->viewDistance = c.view;
    b->entity->v.maxspeed = c.maxspeed;
    // -1 stands for not hit and the 2 set further down for a hit. The bot is reused, so each case
    // has to put this back before its first call.
    b->damageBits = -1;
    Top(b, kTaskPause, Now() + 5.0f);
    b->TaskPause();
    EXPECT_FLOAT_EQ(b->forwardSpeed, c.forward);
    EXPECT_EQ((b->aimFlags & kAimOverride) != 0, c.forward != 0.0f);
    EXPECT_EQ(TopKind(b), kTaskPause);
    b->damageBits = 2;
    b->TaskPause();
    EXPECT_EQ(TopKind(b), kTaskNormal);
  }
}

// The first call starts the wait with the user 100 units off. At 2.5 s the bot still follows; at
// 2.5 + 0.6 = 3.1 s it has passed three seconds, queues the radio message and drops the task.
TEST_F(ObjectiveTasks, FollowerCloseToItsUserForThreeSecondsLetsItTakePoint) {
  Lay({{0, 0, 36, 0, 0, {1}}, {200, 0, 36, 0, 0, {0}}});
  Bot* b = Placed("Follower", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  Edict* human = E().ConnectHuman("Leader", "10.0.0.7");
  SetTeam(human, 1);
  human->v.health = 100.0f;
  human->v.deadflag = 0;
  human->v.origin[0] = 100.0f;
  human->v.origin[2] = 36.0f;
  human->v.maxspeed = 250.0f;
  // Refreshed after the human's fields are set by hand, so that the client table holds the team,
  // health and place given above.
  ClientTable::instance().Refresh();
  b->followUser = human;
  b->aliveTeammates = 1;  // the user: a bot alone on its team has nobody to say anything to
  b->SetCurrentNode(0);
  Top(b, kTaskFollowUser);
  // Starts from a non-zero speed, so the zero checked next must come from the handler.
  b->forwardSpeed = 250.0f;
  b->TaskFollowUser();
  EXPECT_FLOAT_EQ(b->forwardSpeed, 0.0f);
  EXPECT_EQ(b->followUser, human);
  SetNow(clock_ + 2.5);
  b->TaskFollowUser();
  EXPECT_EQ(b->followUser, human);
  SetNow(clock_ + 0.6);
  b->TaskFollowUser();
  EXPECT_EQ(b->followUser, nullptr);
  EXPECT_EQ(b->queuedRadio, 2);
  EXPECT_EQ(TopKind(b), kTaskNormal);
  // A user gone from the server ends the following at once.
  b->followUser = human;
  Top(b, kTaskFollowUser);
  // The user is marked dead while its edict stays in place; a single call ends the task, with no
  // three second wait.
  human->v.deadflag = 2;
  human->v.health = 0.0f;
  b->TaskFollowUser();
  EXPECT_EQ(b->followUser, nullptr);
  EXPECT_EQ(TopKind(b), kTaskNormal);
}

TEST_F(ObjectiveTasks, CampAlternatesItsTwoCampAngles) {
  Lay({{0, 0, 36, Camp}});
  graph().nodes[0].campStart = tstd::Vec3D(0, 0, 0);
  graph().nodes[0].campEnd = tstd::Vec3D(0, 90, 0);
  cv("camping_allowed").set(1.0f);
  Bot* b = Placed("Camper", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  b->entity->v.weapons = 1 << 22;
  b->currentWeapon = 22;
  b->currentWeaponType = kWeaponRifle;
  b->SetCurrentNode(0);
  b->pathOrigin = tstd::Vec3D(0, 0, 36);
  b->damageBits = -1;
  Top(b, kTaskCamp, Now() + 30.0f);
  std::vector<tstd::Vec3D> looks;
  for (int i = 0; i < 3; ++i) {
    // Clearing the timer makes a new look due on every call; otherwise the three calls at the same
    // time would not have to turn the view.
    b->campLookTimer.clear();
    b->forwardSpeed = 100.0f;
    b->TaskCamp();
    ASSERT_EQ(TopKind(b), kTaskCamp);
    EXPECT_FLOAT_EQ(b->forwardSpeed, 0.0f);
    looks.push_back(b->taskLookAt - b->pathOrigin);
  }
  // Looks are taken relative to pathOrigin and lie 500 units out: yaw 0 gives (500, 0) and yaw 90
  // gives (0, 500). The third look is back at the first angle.
  EXPECT_NEAR(looks[0].x, 500.0f, 0.5f);
  EXPECT_NEAR(looks[1].y, 500.0f, 0.5f);
  EXPECT_NEAR(looks[2].x, 500.0f, 0.5f);
  // Past its end time the task ends.
  SetNow(clock_ + 31.0);
  b->TaskCamp();
  EXPECT_EQ(TopKind(b), kTaskNormal);
}

// A counter-terrorist far from a planted bomb nobody handles leaves its camp for it, unless the camp is the one
// that waits out the blast after its escape.
TEST_F(ObjectiveTasks, TheCampAfterAnEscapeHoldsFarFromTheBomb) {
  Lay({{0, 0, 36}});
  cv("camping_allowed").set(1.0f);
  game().map_flags |= MapBomb;
  Bot* b = Placed("Waiter", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  b->entity->v.weapons = 1 << 22;
  b->currentWeapon = 22;
  b->currentWeaponType = kWeaponRifle;
  b->SetCurrentNode(0);
  b->damageBits = -1;
  b->aliveTeammates = 2;
  b->aliveEnemies = 2;
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  state.bomb_position = tstd::Vec3D(1700, 0, 0);
  state.plant_time = Now();
  // Both passes share the same bomb, place and time, so the different outcome rests on
  // escapingBomb alone. Top relays the stack each time because the first pass ends the camp.
  for (bool escaped : {false, true}) {
    SCOPED_TRACE(escaped);
    b->escapingBomb = escaped;
    Top(b, kTaskCamp, Now() + 10.0f);
    b->TaskCamp();
    EXPECT_EQ(TopKind(b), escaped ? kTaskCamp : kTaskNormal);
  }
  state.ForgetBomb();
  b->escapingBomb = false;
}

TEST_F(ObjectiveTasks, DefuseGoesOnOnlyWhenTheTimeLeftSuffices) {
  Lay({{0, 0, 36}});
  struct Case {
    const char* name;
    bool kit;
    float left;
    bool proceeds;
  };
  // Each pair brackets a limit: without a kit it lies from 11 s up to below 13 s, with one from 6
  // s up to below 7 s. The limits are thus above the 10 s and 5 s a defuse itself takes.
  const Case cases[] = {
      {"no kit, 11 s", false, 11.0f, false},
      {"no kit, 13 s", false, 13.0f, true},
      {"kit, 7 s", true, 7.0f, true},
      {"kit, 6 s", true, 6.0f, false},
  };
  Bot* b = Placed("Defuser", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edict* bomb = Make("grenade", "models/w_c4.mdl");
    bomb->v.origin[0] = 40.0f;
    bomb->v.origin[2] = 36.0f;
    Plant(tstd::Vec3D(40, 0, 36), c.left);
    // Plant does not set the entity, and each case makes a new one, so it has to be pointed at the
    // current bomb.
    GameState::instance().bomb_entity = bomb;
    b->hasDefuser = c.kit;
    // The timer and the recorded uses would otherwise carry over from the case before, and the
    // count of one Use would not belong to this call.
    b->defuseTimer.clear();
    b->pickupItem = bomb;
    b->pickupType = 3;
    Top(b, kTaskDefuseBomb);
    g_uses.clear();
    b->TaskDefuseBomb();
    if (c.proceeds) {
      EXPECT_EQ(TopKind(b), kTaskDefuseBomb);
      // Going on means both things at once: the use button is held and the game's Use is called
      // directly, once, with the bomb and the bot.
      EXPECT_NE(b->buttons.value() & kButtonUse, 0);
      ASSERT_EQ(g_uses.size(), 1u);
      EXPECT_EQ(g_uses[0].used, bomb);
      EXPECT_EQ(g_uses[0].user, b->entity);
    } else {
      EXPECT_EQ(TopKind(b), kTaskNormal);
      EXPECT_EQ(b->pickupItem, nullptr);
      EXPECT_TRUE(g_uses.empty());
    }
  }
}

TEST_F(ObjectiveTasks, TheBombGoneMidDefuseEndsTheTaskAndPostsTheTeam) {
  Lay({{0, 0, 36}, {400, 0, 36}, {800, 0, 36}});
  Bot* b = Placed("Defuser", 0, 0, 36, 1);
  Bot* mate = Placed("Mate", 800, 0, 36, 1);
  ASSERT_TRUE(b != nullptr && mate != nullptr);
  Edict* bomb = Make("grenade", "models/w_c4.mdl");
  Plant(tstd::Vec3D(40, 0, 36), 20.0f);
  b->pickupItem = bomb;
  b->pickupType = 3;
  Top(b, kTaskDefuseBomb);
  // The mate's old tasks are dropped first, so Camp and MoveTo in the string checked below come
  // from the other bot's handler.
  mate->tasks.clear();
  mate->GetCurrentTask();
  // The game freed the bomb's entity and the round state forgot where it was.
  E().edicts.Free(bomb);
  GameState::instance().bomb_position = tstd::Vec3D();
  b->TaskDefuseBomb();
  EXPECT_EQ(TopKind(b), kTaskNormal);
  EXPECT_EQ(b->pickupItem, nullptr);
  EXPECT_EQ(b->pickupType, 0);
  // The test itself zeroed only the position; the flag was still set before the call, so the
  // handler is what cleared it.
  EXPECT_FALSE(GameState::instance().bomb_planted);
  // Read from the bottom of the stack: MoveTo is on top and runs first, and Camp is left for when
  // it is done.
  EXPECT_EQ(KindsOf(*mate), "Normal Camp MoveTo");
}

TEST_F(ObjectiveTasks, EscapeTakesTheNearestNodeBeyondTheBlastAndCampsThere) {
  // Nodes 500, 2100 and 2600 units from the bomb at the origin: only the last two lie beyond any radius drawn.
  Lay({{0, 0, 36, 0, 0, {1}}, {500, 0, 36, 0, 0, {0, 2}}, {2100, 0, 36, 0, 0, {1, 3}}, {2600, 0, 36, 0, 0, {2}}});
  Bot* b = Placed("Runner", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  Plant(tstd::Vec3D(0, 0, 36), 10.0f);
  b->SetCurrentNode(0);
  Top(b, kTaskEscapeFromBomb);
  b->TaskEscapeFromBomb();
  EXPECT_TRUE(b->escapingBomb);
  // Node 1 is closer to the bot but inside the blast. Of nodes 2 and 3, the nearer one is taken,
  // and its index is stored both in the task and as the previous goal.
  EXPECT_EQ(b->GetCurrentTask().data, 2);
  EXPECT_EQ(b->previousGoal, 2);
  // Arrived: a 10 s camp.
  Put(b, 2100, 0, 36);
  b->SetCurrentNode(2);
  // Position, current node and a path of just that node are set to agree, which is what makes this
  // an arrival.
  GivePath(b, {2});
  b->TaskEscapeFromBomb();
  ASSERT_EQ(TopKind(b), kTaskCamp);
  EXPECT_NEAR(b->GetCurrentTask().time, Now() + 10.0f, 0.01f);
  // Once the bomb is gone the task ends by itself.
  GameState::instance().bomb_planted = false;
  Top(b, kTaskEscapeFromBomb);
  b->TaskEscapeFromBomb();
  EXPECT_EQ(TopKind(b), kTaskNormal);
}

TEST_F(ObjectiveTasks, DoubleJumpGivesUpOnTimeAndOnItsPartner) {
  Lay({{0, 0, 36, 0, 0, {1}}, {500, 0, 36, 0, 0, {0}}});
  Edict* human = E().ConnectHuman("Jumper", "10.0.0.8");
  SetTeam(human, 0);
  human->v.health = 100.0f;
  human->v.origin[0] = 500.0f;
  ClientTable::instance().Refresh();
  struct Case {
    const char* name;
    int32_t startNode;
    float maxspeed;
    float since;  // seconds since the task's time
    bool givesUp;
  };
  // With a start node the allowance grows by 500 / speed; a frozen bot divides by 1, not by 0.
  const Case cases[] = {
      {"no start node yet, 10 s", -1, 250.0f, 10.0f, false}, {"no start node yet, 12 s", -1, 250.0f, 12.0f, true},
      {"start node, 12 s", 0, 250.0f, 12.0f, false},         {"start node, 14 s", 0, 250.0f, 14.0f, true},
      {"frozen bot, 100 s", 0, 0.0f, 100.0f, false},
  };
  Bot* b = Placed("Helper", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  // Without a start node 10 s is allowed and 12 s is not. With one, 500 / 250 adds 2 s, so 12 s
  // passes and 14 s does not. At speed 0 the division by 1 adds 500 s, and 100 s is far from the
  // end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Giving up clears the partner, the ready flag and the start node, so each case sets them all
    // again.
    b->helpUser = human;
    b->doubleJumpOrigin = tstd::Vec3D(500, 0, 36);
    b->doubleJumpStartNode = c.startNode;
    b->doubleJumpReady = true;
    b->entity->v.maxspeed = c.maxspeed;
    b->SetCurrentNode(1);
    // For this task the time is a start, so it is put into the past by the seconds that should
    // have gone by.
    Top(b, kTaskDoubleJump, Now() - c.since);
    b->TaskDoubleJump();
    EXPECT_EQ(TopKind(b) == kTaskNormal, c.givesUp);
    EXPECT_EQ(b->helpUser == nullptr, c.givesUp);
    if (c.givesUp) {
      EXPECT_FALSE(b->doubleJumpReady);
      EXPECT_EQ(b->doubleJumpStartNode, -1);
    }
  }
  // ResetNavigation clears the same state.
  b->helpUser = human;
  b->doubleJumpStartNode = 1;
  b->doubleJumpReady = true;
  b->doubleJumpOrigin = tstd::Vec3D(500, 0, 36);
  Top(b, kTaskDoubleJump, Now());
  b->ResetNavigation();
  EXPECT_EQ(TopKind(b), kTaskNormal);
  EXPECT_EQ(b->helpUser, nullptr);
  EXPECT_EQ(b->doubleJumpStartNode, -1);
  EXPECT_FALSE(b->doubleJumpReady);
  EXPECT_FLOAT_EQ(b->doubleJumpOrigin.length_sq(), 0.0f);
}

TEST_F(ObjectiveTasks, SprayPaintSendsTheDecalOfWhatItHits) {
  // Seen from the origin, yaw -45 meets x = 60 at y = -60, on the world's wall, and yaw 45 meets
  // it at y = 60, on the func_wall. Turning the bot thus chooses what is hit.
  LayMap(
      "box -500 -500 -16 500 500 0 tex=floor\n"
      "box 60 -300 0 80 -20 200 tex=wall\n"
      "brush func_wall 60 20 0 80 300 200\n");
  Lay({{0, 0, 36}});
  struct Case {
    const char* name;
    float yaw;
    int32_t logo;
    int type;
    int decal;
    bool index;
  };
  // A logo above 255 does not fit the message's byte, so it goes out under another type with 256
  // taken off: 300 becomes 44 and 260 becomes 4. Low logos are sent as they are.
  const Case cases[] = {
      {"world, high logo", -45.0f, 300, 117, 44, false},
      {"world, low logo", -45.0f, 20, 116, 20, false},
      {"brush entity, low logo", 45.0f, 30, 104, 30, true},
      {"brush entity, high logo", 45.0f, 260, 118, 4, true},
  };
  const int te = E().messages.Number("TempEntity") > 0 ? E().messages.Number("TempEntity") : 23;
  Bot* b = Placed("Sprayer", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->logoIndex = c.logo;
    b->entity->v.view_ofs[2] = 17.0f;
    b->entity->v.v_angle[0] = 0.0f;
    b->entity->v.v_angle[1] = c.yaw;
    b->sprayTimer.clear();
    Top(b, kTaskSpraypaint, Now() + 0.3f);
    // Marks are taken right before the call, so the sounds and messages counted are this case's
    // own.
    const size_t mark = E().log.Mark();
    const size_t before = E().messages.OfType(te).size();
    b->TaskSpraypaint();
    const std::vector<std::string> sounds = E().log.Args("EmitSound", mark);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("2, \"player/sprayer.wav\", 1, 0.8, 0, 100"), std::string::npos) << sounds[0];
    const std::vector<Message> sent = E().messages.OfType(te);
    ASSERT_EQ(sent.size(), before + 1);
    const Message& m = sent.back();
    EXPECT_EQ(m.Int(0), c.type);
    EXPECT_EQ(m.Int(4), c.decal);
    // The type, three values and the decal make five fields; a hit on a brush entity adds that
    // entity's index as a sixth.
    EXPECT_EQ(m.fields.size(), c.index ? 6u : 5u);
    if (c.index) {
      EXPECT_EQ(m.Int(5), E().edicts.IndexOf(laid_.entities.back()));
    }
    // It was cleared before the call, so the handler has armed it again and the next spray has to
    // wait.
    EXPECT_FALSE(b->sprayTimer.passed());
  }
}

TEST_F(ObjectiveTasks, BombQueriesAnswerByTimeDistanceAndTeammates) {
  Lay({{0, 0, 36}, {600, 0, 36}});
  Bot* b = Placed("Asker", 600, 0, 36, 1);
  Bot* mate = Placed("Mate", 100, 0, 36, 1);
  ASSERT_TRUE(b != nullptr && mate != nullptr);
  b->SetCurrentNode(1);
  b->pathOrigin = tstd::Vec3D(600, 0, 36);
  mate->tasks.clear();
  // Not planted: nothing to run from, nothing handled, nothing heard.
  game().map_flags |= MapBomb;
  EXPECT_FALSE(b->ShouldEscapeFromBomb());
  EXPECT_FALSE(b->IsBombHandledByTeammate(tstd::Vec3D(0, 0, 36)));
  EXPECT_FLOAT_EQ(b->GetHeardBombOrigin().length_sq(), 0.0f);
  struct Case {
    float left;
    bool kit;
    bool escapes;
  };
  // 600 units at 250 u/s is a run of 2.4 s: without a kit below 10.4 s, with one below 6.4 s.
  const Case cases[] = {
      {14.0f, false, false}, {10.0f, false, true}, {11.0f, false, false}, {6.0f, true, true}, {7.0f, true, false}};
  // The limits are the 2.4 s run plus 8 s without a kit or 4 s with one; the cases at 10 and 11 s
  // and at 6 and 7 s lie on either side of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Plant(tstd::Vec3D(0, 0, 36), c.left);
    b->hasDefuser = c.kit;
    EXPECT_EQ(b->ShouldEscapeFromBomb(), c.escapes);
  }
  // A defusing teammate 100 units off handles the bomb; it is heard within 1536 units.
  Plant(tstd::Vec3D(0, 0, 36), 30.0f);
  // The mate already stands 100 units from the bomb but has no tasks: being near is not enough, it
  // must be defusing.
  EXPECT_FALSE(b->IsBombHandledByTeammate(tstd::Vec3D(0, 0, 36)));
  Top(mate, kTaskDefuseBomb);
  EXPECT_TRUE(b->IsBombHandledByTeammate(tstd::Vec3D(0, 0, 36)));
  // Asked by the defuser itself the answer is no, because a bot does not count as its own
  // teammate.
  EXPECT_FALSE(mate->IsBombHandledByTeammate(tstd::Vec3D(0, 0, 36)));
  // The asker is 600 units away and gets the bomb's own position; a zero vector, as before the
  // plant, means nothing is heard.
  EXPECT_FLOAT_EQ((b->GetHeardBombOrigin() - tstd::Vec3D(0, 0, 36)).length_sq(), 0.0f);
  // A terrorist near the bomb with little time left runs at once.
  mate->team = 0;
  Plant(tstd::Vec3D(0, 0, 36), 12.0f);
  mate->SetCurrentNode(0);
  EXPECT_TRUE(mate->ShouldEscapeFromBomb());
}

}  // namespace
}  // namespace bot::test
