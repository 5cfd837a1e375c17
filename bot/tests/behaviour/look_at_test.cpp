// The look-at choice: the aim flags' priority, the grenade lob, aim readiness at the enemy, predictions, heard
// sounds, and the walking look (path, danger nodes, ladders), on small graphs laid by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

// The fixture gives a bot of team 0 standing at (0, 0, 36) on an empty graph. A test adds its
// nodes, calls Seal once they are all there, sets aim flags and their source points, and then
// reads lookAt after ChooseLookAt.
class LookAtTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = ReadyBot("Looker", 0);
    ASSERT_NE(bot_, nullptr);
    graph().nodes.clear();
    Place(0, 0, 36);
    EntityVars& v = bot_->entity->v;
    // The eyes are at 36 + 17 = 53, the height that many expected look points below share.
    v.view_ofs[2] = 17.0f;
    v.flags |= kFlagOnGround;
    v.movetype = kMoveWalk;
    bot_->difficulty = 3;
    bot_->team = 0;
    bot_->dangerLookAllowed = true;
    bot_->movementChecks = true;
    // Off here so that danger looks stay out of the other tests; DangerLookTest turns it on.
    roster().behaviourRoundFlag = false;
  }
  void TearDown() override {
    roster().behaviourRoundFlag = false;
    // The visibility table is a singleton, so the one made by Seal is emptied again.
    Vistable& vis = Vistable::instance();
    vis.data.clear();
    vis.nodeCount = 0;
    vis.rowBytes = 0;
    BehaviourTest::TearDown();
    practice().Reset();
  }

  int AddNode(float x, float y, float z, int flags = 0, float radius = 32.0f) {
    Node n{};
    // The number is the node's place in the array, so it must be read before the push.
    n.number = graph().node_count();
    n.origin = tstd::Vec3D(x, y, z);
    n.flags = flags;
    n.radius = radius;
    // Zero would be a valid link to node 0, so unused links are marked with -1.
    for (Link& l : n.links) l.index = -1;
    graph().nodes.push(n);
    return n.number;
  }
  // Every node sees every other; the practice store sized to the graph.
  void Seal() {
    Vistable& vis = Vistable::instance();
    int n = graph().node_count();
    vis.nodeCount = n;
    // Each pair of nodes takes two bits, four pairs to a byte, rounded up: seven nodes need (7 +
    // 3) / 4 = 2 bytes a row.
    vis.rowBytes = (n + 3) / 4;
    vis.data.clear();
    // Zero bits mean seen, so a cleared table lets every node see every other. Calling Seal again
    // therefore undoes any Hide.
    for (int64_t i = 0; i < vis.rowBytes * n; ++i) vis.data.push(0);
    vis.rebuilding = false;
    practice().Reset();
  }
  // One direction of the visibility table: seen at neither height.
  static void Hide(int from, int to) {
    Vistable& vis = Vistable::instance();
    // Two bits are set for the pair. To hide node 5 from node 0, byte 5 / 4 = 1 of row 0 is used
    // and the mask is 3 << 2 = 12. The way back from 5 to 0 stays visible.
    vis.data[static_cast<size_t>(from * vis.rowBytes + to / 4)] |= static_cast<uint8_t>(3 << ((to % 4) * 2));
  }
  void Place(float x, float y, float z) {
    bot_->entity->v.origin[0] = x;
    bot_->entity->v.origin[1] = y;
    bot_->entity->v.origin[2] = z;
  }
  void Face(Edict* e, float yaw) {
    e->v.v_angle[0] = 0.0f;
    e->v.v_angle[1] = yaw;
  }
  // The same eye height as the bot's, so a level look between the two has no pitch.
  Edict* MakePlayer(float x, float y, float z) {
    Edict* e = Make("player");
    e->free = 0;
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    e->v.view_ofs[2] = 17.0f;
    e->v.health = 100.0f;
    e->v.movetype = kMoveWalk;
    return e;
  }
  // A living enemy in the client table at the point.
  void EnemyAt(Edict* e, const tstd::Vec3D& where, int slot = 20) {
    // Slot 20 is fixed by default, so that tests can make the enemy vanish by clearing the flags
    // of that entry.
    ClientEntry& entry = ClientTable::instance().entry(slot);
    entry.entity = e;
    entry.flags = kClientUsed | kClientAlive;
    // Team 1 against the bot's team 0 makes the entry an enemy.
    entry.team = entry.compare_team = 1;
    entry.origin = where;
  }
  void ExpectAt(const tstd::Vec3D& point, float x, float y, float z) {
    EXPECT_NEAR(point.x, x, 0.05f);
    EXPECT_NEAR(point.y, y, 0.05f);
    EXPECT_NEAR(point.z, z, 0.05f);
  }

  Bot* bot_ = nullptr;
};

TEST_F(LookAtTest, TheFlagsInTheirOrder) {
  // All four nodes share one spot and differ in their flags alone, so a changed look cannot come
  // from the position.
  int plain = AddNode(0, 0, 36);
  int ladder = AddNode(0, 0, 36, Ladder);
  int narrow_crouch = AddNode(0, 0, 36, NarrowPlace | Crouch);
  int narrow = AddNode(0, 0, 36, NarrowPlace);
  Seal();
  Edict* enemy = MakePlayer(500, 0, 36);
  // Each source has a point of its own, so the resulting look shows which one won.
  const tstd::Vec3D task(10, 20, 30), grenade(50, 0, 36), aim(500, 0, 50), flash(0, 300, 40), entity(0, -300, 40),
      last(-300, 0, 36), destination(128, 0, 36);
  struct Case {
    const char* name;
    uint32_t flags;
    std::function<void(Bot&)> setup;
    tstd::Vec3D expected;
    // The value dangerLookAllowed should have afterwards. It turns false in the rows where the
    // movement itself needs the eyes and the last or predicted enemy is dropped.
    bool danger_allowed;
  } cases[] = {
      {"override beats enemy", kAimOverride | kAimEnemy, nullptr, task, true},
      {"grenade beats enemy and flash", kAimGrenade | kAimEnemy | kAimFlash, nullptr, grenade, true},
      {"enemy beats flash and entity", kAimEnemy | kAimFlash | kAimEntity, nullptr, aim, true},
      {"flash beats entity", kAimFlash | kAimEntity, nullptr, flash, true},
      {"flash while blind falls to entity", kAimFlash | kAimEntity, [](Bot& b) { b.blindTimer.set(2.0f); }, entity,
       true},
      {"flash with a plug-in look falls to entity", kAimFlash | kAimEntity,
       [](Bot& b) { b.apiLookAt = tstd::Vec3D(1, 1, 1); }, entity, true},
      {"flash while blind falls to last", kAimFlash | kAimLast, [](Bot& b) { b.blindTimer.set(2.0f); }, last, true},
      {"entity beats last", kAimEntity | kAimLast, nullptr, entity, true},
      {"last beats predict and camp", kAimLast | kAimPredict | kAimCamp, nullptr, last, true},
      {"on a ladder last is dropped", kAimLast | kAimCamp, [](Bot& b) { b.entity->v.movetype = kMoveFly; }, task,
       false},
      {"in water last is dropped", kAimLast | kAimCamp, [](Bot& b) { b.entity->v.waterlevel = 2; }, task, false},
      {"knee deep it is kept", kAimLast | kAimCamp, [](Bot& b) { b.entity->v.waterlevel = 1; }, last, true},
      {"on a jump link last is dropped", kAimLast | kAimCamp,
       [](Bot& b) { b.currentLinkFlags = static_cast<uint16_t>(LinkFlag::Jump); }, task, false},
      {"on a ladder node last is dropped", kAimLast | kAimCamp, [&](Bot& b) { b.SetCurrentNode(ladder); }, task, false},
      {"on a narrow crouch node last is dropped", kAimLast | kAimCamp, [&](Bot& b) { b.SetCurrentNode(narrow_crouch); },
       task, false},
      {"on a narrow node standing it is kept", kAimLast | kAimCamp, [&](Bot& b) { b.SetCurrentNode(narrow); }, last,
       true},
      {"on a narrow node ducking it is dropped", kAimLast | kAimCamp,
       [&](Bot& b) {
         b.SetCurrentNode(narrow);
         // The node is the same as in the row above; the held duck button alone makes the narrow
         // place count.
         b.SetInputFlags(kButtonDuck, 1.0f);
       },
       task, false},
      {"on a ladder predict is dropped", kAimPredict | kAimCamp, [](Bot& b) { b.entity->v.movetype = kMoveFly; }, task,
       false},
      {"an entity of interest keeps last on a ladder", kAimEntity | kAimLast,
       [](Bot& b) { b.entity->v.movetype = kMoveFly; }, entity, true},
      {"a zero override falls back to the destination", kAimOverride, [](Bot& b) { b.taskLookAt = tstd::Vec3D(); },
       destination, true},
      {"an enemy gone falls back to the destination", kAimEnemy, [](Bot& b) { b.enemy = nullptr; }, destination, true},
      {"no flag at all", 0, nullptr, destination, true},
  };
  // Each row starts from one full default state, and its setup then changes a single thing. The
  // setup therefore has to run after all the assignments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bot& b = *bot_;
    b.SetCurrentNode(plain);
    b.entity->v.movetype = kMoveWalk;
    b.entity->v.waterlevel = 0;
    b.currentLinkFlags = 0;
    // -1 has every bit set, so this releases all buttons, among them the duck held by an earlier
    // row.
    b.ReleaseButton(-1);
    b.blindTimer.clear();
    // A zero vector stands for no look requested by a plug-in.
    b.apiLookAt = tstd::Vec3D();
    b.aimFlags = c.flags;
    b.taskLookAt = task;
    b.throwTarget = grenade;
    b.enemy = enemy;
    b.enemyAimPoint = aim;
    b.flashLookAt = flash;
    b.entityLookAt = entity;
    // Type 2 is looked at without any raise, as the next test shows, so the entity's point can be
    // compared unchanged.
    b.pickupType = 2;
    b.lastEnemy = enemy;
    b.lastEnemyOrigin = last;
    b.destination = destination;
    // Cleared so that the look of the row before cannot pass for this one's.
    b.lookAt = tstd::Vec3D();
    b.dangerLookAllowed = true;
    if (c.setup) c.setup(b);
    b.ChooseLookAt();
    ExpectAt(b.lookAt, c.expected.x, c.expected.y, c.expected.z);
    EXPECT_EQ(b.dangerLookAllowed, c.danger_allowed);
  }
}

TEST_F(LookAtTest, EntitiesOfInterestAreLookedAtAboveTheirPointByItemType) {
  AddNode(0, 0, 36);
  Seal();
  struct Case {
    int type;
    // The point itself is at 40. Type 1 adds 72 and type 4 adds 48, while types 2 and 9 add
    // nothing.
    float z;
  } cases[] = {{1, 112}, {4, 88}, {2, 40}, {9, 40}};
  for (const Case& c : cases) {
    bot_->aimFlags = kAimEntity;
    bot_->entityLookAt = tstd::Vec3D(100, 0, 40);
    bot_->pickupType = c.type;
    bot_->ChooseLookAt();
    EXPECT_NEAR(bot_->lookAt.z, c.z, 0.01f) << c.type;
  }
}

TEST_F(LookAtTest, AGrenadeThrowLooksAboveItsTargetByDistance) {
  AddNode(0, 0, 36);
  Seal();
  struct Case {
    tstd::Vec3D target;
    // Expected height above the target. The rows fit a lob angle rising evenly from 0 at 800 units
    // to 37 degrees at 1200, so 1000 gives 18.5. The row 99 units away would be raised by 70 / 8 =
    // 8.75 if the near rule did not stop it.
    float raise;
  } cases[] = {
      {{50, 0, 36}, 0.0f},         // closer than 100: the target itself
      {{70, 0, 106}, 0.0f},        // 99 away with the height
      {{600, 0, 136}, 12.5f},      // a quarter of the height difference, halved
      {{1200, 0, 36}, 452.13f},    // 0.5 x tan(37 degrees) x 1200
      {{2000, 0, 36}, 452.13f},    // the distance is taken at most 1200
      {{800, 0, 36}, 0.0f},        // the lob starts at 800
      {{1000, 0, 36}, 167.30f},    // 0.5 x tan(18.5 degrees) x 1000
      {{1200, 0, -364}, 402.13f},  // 400 below: -50, then the lob of sqrt(1200^2 + 400^2) capped at 1200
  };
  for (const Case& c : cases) {
    bot_->aimFlags = kAimGrenade;
    bot_->throwTarget = c.target;
    bot_->ChooseLookAt();
    // The raise is purely vertical, so the horizontal aim must stay on the target.
    EXPECT_NEAR(bot_->lookAt.x, c.target.x, 0.01f);
    EXPECT_NEAR(bot_->lookAt.z - c.target.z, c.raise, 0.1f) << c.target.x << " " << c.target.z;
  }
}

TEST_F(LookAtTest, AimReadinessAtTheEnemy) {
  AddNode(0, 0, 36);
  Seal();
  struct Case {
    const char* name;
    int weapon_type;
    float distance;
    float bot_yaw;    // 0 faces the enemy
    float enemy_yaw;  // 180 faces the bot
    // Whether the delay before the bot reacts to an enemy is over; until then it may not be ready,
    // however well it aims.
    bool reaction_passed;
    // The pairs bracket the rules. At 70 units a knife or sniper rifle is ready in any direction,
    // but at 100 it is not. At 500, an error of 10 degrees passes for a rifle if the enemy faces
    // the bot, and fails if the enemy is turned away.
    bool on_target;
  } cases[] = {
      {"a knife at 70 looking away", kWeaponMelee, 70, 180, 0, true, true},
      {"the same before the reaction delay", kWeaponMelee, 70, 180, 0, false, false},
      {"a knife at 100 facing it is not close enough", kWeaponMelee, 100, 0, 0, true, false},
      {"a rifle at 70 looking away", kWeaponRifle, 70, 180, 0, true, false},
      {"a rifle at 70 within 30 degrees", kWeaponRifle, 70, 30, 0, true, true},
      {"a sniper at 70 looking away is close enough", kWeaponSniper, 70, 180, 0, true, true},
      {"a sniper at 100 looking away", kWeaponSniper, 100, 180, 0, true, false},
      {"a rifle at 500 dead on, the enemy turned away", kWeaponRifle, 500, 0, 0, true, true},
      {"a rifle at 500 10 degrees off, the enemy facing the bot", kWeaponRifle, 500, 10, 180, true, true},
      {"a rifle at 500 10 degrees off, the enemy turned away", kWeaponRifle, 500, 10, 0, true, false},
      {"a knife at 500 10 degrees off", kWeaponMelee, 500, 10, 0, true, true},
      {"a rifle at 500 30 degrees off", kWeaponRifle, 500, 30, 180, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edict* enemy = MakePlayer(c.distance, 0, 36);
    // The enemy stands along positive x, so yaw 0 points the bot at it and yaw 180 points the
    // enemy back at the bot.
    Face(enemy, c.enemy_yaw);
    Face(bot_->entity, c.bot_yaw);
    bot_->aimFlags = kAimEnemy;
    bot_->enemy = enemy;
    bot_->enemyAimPoint = tstd::Vec3D(c.distance, 0, 53);
    bot_->currentWeaponType = c.weapon_type;
    // Reset so that readiness has to be earned again in each row.
    bot_->aimOnTarget = false;
    // A cleared timer counts as a delay that has passed, while 0.5 s leaves it running.
    if (c.reaction_passed) bot_->enemyReaction.clear();
    else bot_->enemyReaction.set(0.5f);
    bot_->ChooseLookAt();
    // The look goes to the enemy's aim point in every row; readiness is judged separately from it.
    ExpectAt(bot_->lookAt, c.distance, 0, 53);
    EXPECT_EQ(bot_->aimOnTarget, c.on_target);
  }
}

TEST_F(LookAtTest, APredictionIsUsedOnlyForANodeThatCanBeReached) {
  int current = AddNode(0, 0, 36);
  int previous = AddNode(-100, 0, 36);
  int far_ok = AddNode(500, 0, 36);
  int near = AddNode(90, 0, 36);
  int too_far = AddNode(2100, 0, 36);
  int hidden = AddNode(0, 500, 36);
  int walled = AddNode(0, -500, 36);
  Seal();
  // The table alone hides this node, with no wall in the way. The next line does the opposite: a
  // real wall before a node that the table calls visible, so each test of sight is checked by
  // itself.
  Hide(current, hidden);
  E().world.Add(Box{{-50, -210, 0}, {50, -200, 200}});
  // The enemy is about 141 units from the node at x = 500, near enough for the prediction to make
  // sense.
  Edict* enemy = MakePlayer(400, -100, 36);
  struct Case {
    const char* name;
    int node;
    std::function<void(Bot&)> setup;
    bool usable;
  } cases[] = {
      {"500 away", far_ok, nullptr, true},
      {"90 away", near, nullptr, false},
      {"2100 away", too_far, nullptr, false},
      {"not seen from the current node", hidden, nullptr, false},
      {"behind a wall", walled, nullptr, false},
      {"the current node", current, nullptr, false},
      {"too many hops", far_ok, [](Bot& b) { b.predictHops = 22; }, false},
      {"no enemy near it", far_ok, [](Bot&) { ClientTable::instance().entry(20).flags = 0; }, false},
      {"the enemy ran farther than it could", far_ok,
       [](Bot& b) {
         b.predictActive = true;
         b.predictTime = tstd::engine_time() - 1.0f;  // 480 units a second at most
         b.predictEnemyOrigin = tstd::Vec3D(400, -100, 36);
         // From y = -100 to 500 are 600 units in one second, more than the 480 allowed.
         b.lastEnemyOrigin = tstd::Vec3D(400, 500, 36);
       },
       false},
      {"the enemy within its run", far_ok,
       [](Bot& b) {
         b.predictActive = true;
         b.predictTime = tstd::engine_time() - 1.0f;
         b.predictEnemyOrigin = tstd::Vec3D(400, -100, 36);
         // Here the run is 400 units in the same second, within the 480.
         b.lastEnemyOrigin = tstd::Vec3D(400, 300, 36);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Advance(0.5f);  // past the trace memo
    // Stepping through the previous node first leaves the same node history for each row.
    bot_->SetCurrentNode(previous);
    bot_->SetCurrentNode(current);
    EnemyAt(enemy, tstd::Vec3D(400, -100, 36));
    bot_->aimFlags = kAimPredict;
    bot_->predictNode = c.node;
    bot_->predictHops = 3;
    // The state of an earlier prediction is wiped, since a held look or a running recheck would
    // otherwise answer for this row.
    bot_->predictActive = false;
    bot_->predictRecheck.clear();
    bot_->predictEnemy = nullptr;
    bot_->predictLookAt = tstd::Vec3D();
    bot_->lastEnemy = enemy;
    bot_->lastEnemyOrigin = tstd::Vec3D(400, -100, 36);
    bot_->destination = tstd::Vec3D(64, 0, 36);
    bot_->lookAt = tstd::Vec3D();
    if (c.setup) c.setup(*bot_);
    bot_->ChooseLookAt();
    if (c.usable) {
      const tstd::Vec3D& o = graph().node(c.node).origin;
      ExpectAt(bot_->lookAt, o.x, o.y, 53.0f);  // at the bot's eye height
      // A usable prediction keeps its flag, remembers its enemy and is not examined again for 0.75
      // s.
      EXPECT_NE(bot_->aimFlags & kAimPredict, 0u);
      EXPECT_EQ(bot_->predictEnemy, enemy);
      EXPECT_NEAR(bot_->predictRecheck.remaining(), 0.75f, 0.01f);
    } else {
      ExpectAt(bot_->lookAt, 64, 0, 36);  // nothing to look at: the destination
      // A failed one loses its flag too, so it no longer takes part in the choice.
      EXPECT_EQ(bot_->aimFlags & kAimPredict, 0u);
      EXPECT_EQ(bot_->predictEnemy, nullptr);
    }
  }
  // A node the visibility table hides is forgotten with its hop count.
  bot_->predictActive = false;
  // Both are passed by reference and overwritten. The hop count ends far above the 22 that was
  // already too many.
  int node = hidden, hops = 3;
  EXPECT_FALSE(bot_->IsPredictNodeUsable(node, hops));
  EXPECT_EQ(node, -1);
  EXPECT_EQ(hops, 9999999);
}

TEST_F(LookAtTest, AFailedPredictionIsKeptUntilItsRecheckEndedHalfASecondAgo) {
  int current = AddNode(0, 0, 36);
  int previous = AddNode(-100, 0, 36);
  int node = AddNode(500, 0, 36);
  Seal();
  Edict* enemy = MakePlayer(900, 0, 36);
  bot_->SetCurrentNode(previous);
  bot_->SetCurrentNode(current);
  bot_->lastEnemy = enemy;
  // The enemy is 400 units beyond the predicted node and straight behind it.
  bot_->lastEnemyOrigin = tstd::Vec3D(900, 0, 36);
  EnemyAt(enemy, tstd::Vec3D(900, 0, 36));
  bot_->aimFlags = kAimPredict;
  bot_->predictNode = node;
  bot_->predictHops = 3;
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 500, 0, 53);
  // The enemy is gone from the table: the node is no longer usable, yet the look stays while the 0.75 s recheck
  // runs and for half a second after it.
  ClientTable::instance().entry(20).flags = 0;
  struct Step {
    float advance;
    bool kept;
  } steps[] = {{0.5f, true}, {0.2f, true}, {0.5f, true}, {0.1f, false}};  // at 0.5, 0.7, 1.2 and 1.3 s
  // The look may last 0.75 + 0.5 = 1.25 s from the first choice. The step at 1.2 s is the last
  // inside and the one at 1.3 s the first outside.
  for (const Step& step : steps) {
    Advance(step.advance);
    // Wiped before each step, so a kept look has to be written again and cannot be a leftover.
    bot_->lookAt = tstd::Vec3D();
    bot_->destination = tstd::Vec3D(64, 0, 36);
    bot_->ChooseLookAt();
    EXPECT_EQ((bot_->aimFlags & kAimPredict) != 0, step.kept);
    if (step.kept) ExpectAt(bot_->lookAt, 500, 0, 53);
    else ExpectAt(bot_->lookAt, 64, 0, 36);
  }
  // Once the time is over the stored point and the enemy go as well, so nothing remains to bring
  // the look back.
  EXPECT_TRUE(bot_->predictLookAt.empty());
  EXPECT_EQ(bot_->predictEnemy, nullptr);
}

TEST_F(LookAtTest, HeardSoundsAreLookedAtFromDifficultyTwoOn) {
  AddNode(0, 0, 36);
  Seal();
  for (int difficulty = 0; difficulty <= 4; ++difficulty) {
    SCOPED_TRACE(difficulty);
    // The rule holds both for a camping bot and for a walking one, whose looks are otherwise
    // chosen from different points.
    for (uint32_t flags : {kAimCamp, kAimNav}) {
      bot_->difficulty = difficulty;
      bot_->aimFlags = flags;
      bot_->taskLookAt = tstd::Vec3D(10, 20, 30);
      bot_->destination = tstd::Vec3D(64, 0, 36);
      bot_->heardSoundOrigin = tstd::Vec3D(300, 300, 36);
      bot_->heardSoundMemory.set(5.0f);
      bot_->ChooseLookAt();
      // The look is at the sound's place but at height 53, not at the sound's own 36.
      bool heard = bot_->lookAt.equals(tstd::Vec3D(300, 300, 53));
      EXPECT_EQ(heard, difficulty >= 2) << flags;
    }
  }
  // Not with an enemy in view, a forgotten sound or none at all.
  struct Case {
    const char* name;
    std::function<void(Bot&)> setup;
  } cases[] = {
      {"an enemy", [&](Bot& b) { b.enemy = MakePlayer(100, 0, 36); }},
      {"forgotten", [](Bot& b) { b.heardSoundMemory.clear(); }},
      {"no sound", [](Bot& b) { b.heardSoundOrigin = tstd::Vec3D(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bot_->difficulty = 4;
    bot_->aimFlags = kAimCamp;
    // The first row sets an enemy, so it is taken away again before each setup.
    bot_->enemy = nullptr;
    bot_->heardSoundOrigin = tstd::Vec3D(300, 300, 36);
    bot_->heardSoundMemory.set(5.0f);
    c.setup(*bot_);
    bot_->ChooseLookAt();
    // Without a usable sound the camp look returns to taskLookAt, which still holds the value set
    // in the loop above.
    ExpectAt(bot_->lookAt, 10, 20, 30);
  }
}

// A straight corridor of plain nodes 128 apart, the bot at the first one walking to it.
class PathLookTest : public LookAtTest {
 protected:
  void SetUp() override {
    LookAtTest::SetUp();
    for (int i = 0; i < 4; ++i) AddNode(128.0f * i, 0, 36);
    // The table is sized to the node count, so it can be built only after the four nodes are in.
    Seal();
    bot_->SetCurrentNode(0);
    Walk({0, 1, 2, 3});
  }
  void Walk(std::initializer_list<int> nodes) {
    // The path is filled by hand, since the nodes made by AddNode have no links to plan over.
    bot_->path.clear();
    for (int n : nodes) bot_->path.push(n);
    // The bot starts on the first node of its path, so the destination is where it stands and the
    // path look has to come from the nodes ahead.
    bot_->pathOrigin = graph().node(*nodes.begin()).origin;
    bot_->destination = bot_->pathOrigin;
    bot_->aimFlags = kAimNav;
    // An empty point and node -1 release any look locked earlier.
    bot_->pathLookAt = tstd::Vec3D();
    bot_->pathLookNode = -1;
  }
};

TEST_F(PathLookTest, AWalkingBotLooksAlongItsPathAtEyeHeight) {
  struct Case {
    const char* name;
    std::function<void(Bot&)> setup;
    tstd::Vec3D expected;
    // Whether the look is tied to node 0 afterwards. Looks along the path are, looks at the
    // destination are not.
    bool locked;
  } cases[] = {
      {"two nodes ahead", nullptr, {256, 0, 53}, true},
      {"the next one when the one after is hidden", [](Bot&) { Hide(2, 0); }, {128, 0, 53}, true},
      {"the next one with two nodes left",
       [](Bot& b) {
         b.path.clear();
         b.path.push(0);
         b.path.push(1);
       },
       {128, 0, 53},
       true},
      {"the destination on a crouch node", [](Bot& b) { graph().nodes[0].flags = Crouch; }, {0, 0, 53}, false},
      {"the destination before a crouch node", [](Bot& b) { graph().nodes[1].flags = Crouch; }, {0, 0, 53}, false},
      {"the destination while ducking",
       [](Bot& b) {
         b.entity->v.flags |= kFlagDucking;
         // Ducking lowers the eyes to 36 + 12 = 48, and the expected look sinks with them.
         b.entity->v.view_ofs[2] = 12.0f;
       },
       {0, 0, 48},
       false},
      {"the destination in the air", [](Bot& b) { b.entity->v.flags &= ~kFlagOnGround; }, {0, 0, 53}, false},
      {"the destination before a step up", [](Bot& b) { graph().nodes[1].origin.z = 46; }, {0, 0, 53}, false},
      {"the destination on a small node", [](Bot& b) { graph().nodes[0].radius = 8; }, {0, 0, 53}, false},
      {"the destination without movement checks", [](Bot& b) { b.movementChecks = false; }, {0, 0, 53}, false},
      {"the destination when it lies far, at eye height",
       [](Bot& b) { b.destination = tstd::Vec3D(400, 300, 100); },
       {400, 300, 53},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows change flags, radius and height of the shared nodes, so all three are restored. Seal
    // then undoes any hidden pair.
    for (int i = 0; i < 4; ++i) {
      graph().nodes[static_cast<size_t>(i)].flags = 0;
      graph().nodes[static_cast<size_t>(i)].radius = 32;
      graph().nodes[static_cast<size_t>(i)].origin = tstd::Vec3D(128.0f * i, 0, 36);
    }
    Seal();
    // Walk copies the first node's origin into the destination, so it must follow the restoring of
    // the nodes.
    Walk({0, 1, 2, 3});
    bot_->SetCurrentNode(0);
    bot_->entity->v.flags = (bot_->entity->v.flags | kFlagOnGround) & ~kFlagDucking;
    bot_->entity->v.view_ofs[2] = 17.0f;
    bot_->movementChecks = true;
    Advance(1.0f);  // past any vertical hold
    if (c.setup) c.setup(*bot_);
    bot_->ChooseLookAt();
    ExpectAt(bot_->lookAt, c.expected.x, c.expected.y, c.expected.z);
    // The lock is checked as well as the point, because it decides whether the look survives the
    // next choice.
    EXPECT_EQ(bot_->pathLookNode == 0, c.locked);
  }
}

TEST_F(PathLookTest, ALockedLookHoldsWhileTheNodeStaysTheSame) {
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 256, 0, 53);
  // On the same node the path look stays although its conditions no longer hold.
  bot_->movementChecks = false;
  // With this off a fresh choice would give the destination, as the table above shows, so the
  // unchanged look proves the lock.
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 256, 0, 53);
  // A new node: the look is the destination again.
  bot_->SetCurrentNode(1);
  // The checks are still off, so on the new node no path look forms and the bot looks at node 1,
  // at eye height.
  bot_->destination = graph().node(1).origin;
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 128, 0, 53);
}

TEST_F(PathLookTest, LaddersAndJumpsTurnTheLookUpAndDown) {
  // The ladder rises 200 units at y = 50, and its exit lies 40 units further on at the height of
  // the top.
  int bottom = AddNode(0, 50, 36, Ladder);
  int top = AddNode(0, 50, 236, Ladder);
  int exit = AddNode(0, 90, 236);
  Seal();
  struct Case {
    const char* name;
    std::function<void(Bot&)> setup;
    tstd::Vec3D expected;
  } cases[] = {
      {"at the foot, the next ladder node above",
       [&](Bot& b) {
         // The bot is at the foot with the top next on its path, so the look goes to the top plus
         // eye height: 236 + 17 = 253.
         b.SetCurrentNode(bottom);
         b.path.clear();
         for (int n : {bottom, top, exit}) b.path.push(n);
         b.pathOrigin = b.destination = tstd::Vec3D(0, 50, 36);
       },
       {0, 50, 253}},
      {"leaving the ladder upwards",
       [&](Bot& b) {
         b.entity->v.movetype = kMoveFly;
         // Setting the top first and the exit after it makes the top the previous node, which is
         // how the bot is known to be leaving a ladder.
         b.SetCurrentNode(top);
         b.SetCurrentNode(exit);
         b.path.clear();
         b.path.push(exit);
         b.ladderUp = true;
         b.pathOrigin = b.destination = tstd::Vec3D(0, 90, 236);
       },
       {0, 90, 252}},
      {"leaving the ladder downwards: ahead and below",
       [&](Bot& b) {
         b.entity->v.movetype = kMoveFly;
         b.SetCurrentNode(top);
         b.SetCurrentNode(exit);
         b.path.clear();
         b.path.push(exit);
         // The nodes are the same as in the row before; the climbing direction alone turns the
         // look down.
         b.ladderUp = false;
         // Yaw 90 points along positive y, so the expected point (0, 48, 12) is 48 units ahead of
         // the bot and 24 below its origin.
         b.moveAngles = tstd::Vec3D(0, 90, 0);
         b.pathOrigin = b.destination = tstd::Vec3D(0, 90, 236);
       },
       {0, 48, 12}},
      {"rising fast: the destination without eye height", [](Bot& b) { b.entity->v.velocity[2] = 40.0f; }, {0, 0, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk({0, 1, 2, 3});
    bot_->SetCurrentNode(0);
    bot_->entity->v.movetype = kMoveWalk;
    bot_->entity->v.velocity[2] = 0.0f;
    bot_->dangerLookAllowed = true;
    // Lets the hold of an earlier climb run out before the next row.
    Advance(1.0f);
    c.setup(*bot_);
    bot_->ChooseLookAt();
    ExpectAt(bot_->lookAt, c.expected.x, c.expected.y, c.expected.z);
  }
  // The vertical look holds for 0.2 s after the climb: the destination keeps its own height.
  Walk({0, 1, 2, 3});
  bot_->SetCurrentNode(0);
  bot_->dangerLookAllowed = true;
  bot_->entity->v.velocity[2] = 40.0f;
  // A height of 100 tells the two rules apart: the look is 100 + 17 = 117 while the hold lasts,
  // where a plain far destination would be looked at from eye height, at 53.
  bot_->destination = tstd::Vec3D(0, 0, 100);
  bot_->ChooseLookAt();
  // The climb is over, so from here the hold alone keeps the vertical look.
  bot_->entity->v.velocity[2] = 0.0f;
  Advance(0.1f);
  bot_->pathLookAt = tstd::Vec3D();
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 0, 0, 117);
  // 0.3 s have now passed since the climb, more than the hold of 0.2 s, so the look along the path
  // is back.
  Advance(0.2f);
  bot_->destination = bot_->pathOrigin;
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 256, 0, 53);
}

// A corridor with a danger node 600 units down it, its damage half the team's highest.
class DangerLookTest : public PathLookTest {
 protected:
  void SetUp() override {
    PathLookTest::SetUp();
    // Three places for the danger: 600 units down the corridor, about 204 units away, and a crouch
    // node as distant as the first. The last two serve as refusals.
    danger_ = AddNode(600, 0, 36);
    close_ = AddNode(200, 40, 36);
    crouch_ = AddNode(600, 100, 36, Crouch);
    // Seal also resets the practice store, so the damage and the danger node have to be written
    // after it.
    Seal();
    Practice& p = practice();
    p.highestDamage[0] = 1000;
    p.SetDamage(0, 0, danger_, 500);
    SetDanger(danger_);
    roster().behaviourRoundFlag = true;
    bot_->aliveEnemies = 1;
    // Cleared timers mean that no enemy was seen lately, no danger look is running and a new one
    // may be picked at once.
    bot_->enemySeenTime.clear();
    bot_->dangerLookTimer.clear();
    bot_->dangerRepickTimer.clear();
  }
  void SetDanger(int node) {
    // The entry is found by row times node count plus column, both zero here, and the bot stands
    // on node 0.
    practice().diagonal[static_cast<size_t>(0 * practice().nodeCount + 0)].dangerIndex = static_cast<uint16_t>(node);
  }
  int danger_ = -1, close_ = -1, crouch_ = -1;
};

TEST_F(DangerLookTest, TheDangerNodeIsWatchedForTheTimeOfItsFormula) {
  // A copy of the generator gives the test the same two draws in the same order, without moving
  // the bot's own.
  tstd::Random draws = bot_->random;
  float r1 = draws.get_float(0.0f, 1.0f);
  float r2 = draws.get_float(0.0f, 1.0f);
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 600, 0, 53);
  EXPECT_NE(bot_->aimFlags & kAimDanger, 0u);
  EXPECT_EQ(bot_->dangerLookNode, danger_);
  // m = (600 - 240) / 1808, l = 500 / 1000.
  float watch = (r1 * 0.25f + 0.9f) * (0.5f * 2.0f + (360.0f / 1808.0f) * 1.4f + 2.2f);
  // The sum is 1.0 + 0.279 + 2.2 = 3.479, and the factor runs from 0.9 to 1.15, so a watch lasts
  // between about 3.1 and 4.0 s depending on the draw.
  EXPECT_NEAR(bot_->dangerLookTimer.remaining(), watch, 0.001f);
  // The next danger look may come 2 to 4 s after the watch ends, as the second draw decides.
  EXPECT_NEAR(bot_->dangerRepickTimer.remaining(), r2 * 2.0f + 2.0f + watch, 0.001f);
  // Kept while it runs, without new draws.
  uint64_t state = bot_->random.state(0);
  Advance(watch * 0.5f);
  bot_->lookAt = tstd::Vec3D();
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 600, 0, 53);
  // An unchanged generator state shows that the running look was kept and not picked anew.
  EXPECT_EQ(bot_->random.state(0), state);
  // Once watched long enough the walk looks along the path again until the re-pick time.
  Advance(watch * 0.5f + 0.01f);
  // The stored path look is emptied, so that the expected point has to be worked out again from
  // the path.
  bot_->pathLookAt = tstd::Vec3D();
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 256, 0, 53);
  // Together with the watch and the extra 0.01 s this lies just past the re-pick time.
  Advance(r2 * 2.0f + 2.0f);
  bot_->ChooseLookAt();
  ExpectAt(bot_->lookAt, 600, 0, 53);
}

TEST_F(DangerLookTest, TheDamageShareIsOfTheTeamsHighestAndAtLeastOne) {
  // No damage recorded at all would mean a division by zero, which the lower limit of one
  // prevents. 500 / 1 is then cut to a share of 1.
  practice().highestDamage[0] = 0;
  tstd::Random draws = bot_->random;
  float r1 = draws.get_float(0.0f, 1.0f);
  bot_->ChooseLookAt();
  // l = clamp(500 / max(1, 0)) = 1.
  float watch = (r1 * 0.25f + 0.9f) * (1.0f * 2.0f + (360.0f / 1808.0f) * 1.4f + 2.2f);
  // The share now adds 2.0 in place of 1.0, so the watch is longer than in the test before for the
  // same draw.
  EXPECT_NEAR(bot_->dangerLookTimer.remaining(), watch, 0.001f);
}

TEST_F(DangerLookTest, NoDangerLookWhenItIsNotCalledFor) {
  struct Case {
    const char* name;
    std::function<void(Bot&)> setup;
  } cases[] = {
      {"nobody has spotted an enemy", [](Bot&) { roster().behaviourRoundFlag = false; }},
      {"no enemy alive", [](Bot& b) { b.aliveEnemies = 0; }},
      {"an enemy seen 3 s ago",
       [this](Bot& b) {
         // The time of the last sighting is started and the clock moved on by 3 s, which is still
         // too recent for a danger look.
         b.enemySeenTime.start();
         Advance(3.0f);
       }},
      {"danger looks not allowed", [](Bot& b) { b.dangerLookAllowed = false; }},
      {"the danger node 200 away", [this](Bot&) { SetDanger(close_); }},
      {"a crouch danger node", [this](Bot&) { SetDanger(crouch_); }},
      {"the danger node unseen", [this](Bot&) { Hide(danger_, 0); }},
      {"the re-pick time runs", [](Bot& b) { b.dangerRepickTimer.set(1.0f); }},
      {"a bot of no team", [](Bot& b) { b.team = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seal brings back full visibility but empties the practice store, so danger and damage are
    // entered again after it.
    Seal();
    SetDanger(danger_);
    practice().SetDamage(0, 0, danger_, 500);
    roster().behaviourRoundFlag = true;
    bot_->aliveEnemies = 1;
    bot_->enemySeenTime.clear();
    // The bot's team is not put back here, so the row that changes it has to stay last in the
    // table.
    bot_->dangerLookAllowed = true;
    bot_->dangerLookTimer.clear();
    bot_->dangerRepickTimer.clear();
    Walk({0, 1, 2, 3});
    c.setup(*bot_);
    // The state is taken after the setup, so that just the draws of the choice itself are
    // compared.
    uint64_t state = bot_->random.state(0);
    bot_->ChooseLookAt();
    EXPECT_EQ(bot_->aimFlags & kAimDanger, 0u);
    EXPECT_FALSE(bot_->lookAt.equals(tstd::Vec3D(600, 0, 53)));
    // A refused danger look must not use up a draw, or the bot's later seeded decisions would
    // shift.
    EXPECT_EQ(bot_->random.state(0), state);
  }
}

}  // namespace
}  // namespace bot::test
