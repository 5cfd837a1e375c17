// Grenade throws: the direct and lobbed trajectories, the gravity they trust, the throw decision's conditions, and
// the velocity handed to the bot's own grenade, on an open floor of the box world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

constexpr uint32_t kHeBit = 1u << 4, kSmokeBit = 1u << 9, kFlashBit = 1u << 25, kAk = 1u << 28;

class GrenadeThrow : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\n");
    b_ = ReadyBot("Thrower");
    ASSERT_NE(b_, nullptr);
    b_->team = 0;
    b_->alive = true;
    Place(b_->entity, 0, 0, 36);
    b_->entity->v.view_ofs[2] = 17.0f;
    b_->entity->v.flags |= kFlagOnGround;
    b_->entity->v.absmax[2] = 72.0f;
    Gravity("800");
    if (E().cvars.Find("mp_friendlyfire") == nullptr) E().cvars.Define("mp_friendlyfire", "0");
    game().ForgetEngineAnswers();
    graph().nodes.clear();
    ClientTable::instance().Clear();
  }
  void TearDown() override {
    ClientTable::instance().Clear();
    Gravity("800");
    ScriptedGameTest::TearDown();
  }
  void Cvar(const char* name, const char* text) { E().cvars.SetText(E().cvars.Find(name), text); }
  void Gravity(const char* text) { Cvar("sv_gravity", text); }
  static void Place(Edict* e, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void ExpectVec(const tstd::Vec3D& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 0.05f);
    EXPECT_NEAR(v.y, y, 0.05f);
    EXPECT_NEAR(v.z, z, 0.05f);
  }
  // A living enemy of the other team standing at the point, seen two seconds ago, heard now.
  Edict* Enemy(float x, float y) {
    Edict* e = Make("player");
    e->free = 0;
    Place(e, x, y, 36);
    e->v.health = 100.0f;
    e->v.movetype = kMoveWalk;
    e->v.flags |= kFlagOnGround;
    e->v.view_ofs[2] = 17.0f;
    Entry(e, 1, tstd::Vec3D(x, y, 36), 20);
    b_->lastEnemy = e;
    b_->lastEnemyOrigin = tstd::Vec3D(x, y, 36);
    b_->enemySeenTime.stamp = tstd::engine_time() - 2.0f;
    b_->senseFlags = kSenseHear;
    return e;
  }
  static void Entry(Edict* e, int team, const tstd::Vec3D& where, int slot) {
    ClientEntry& entry = ClientTable::instance().entry(slot);
    entry.entity = e;
    entry.flags = kClientUsed | kClientAlive;
    entry.team = entry.compare_team = team;
    entry.origin = where;
  }
  void Nodes(std::initializer_list<tstd::Vec3D> at) {
    graph().nodes.clear();
    int i = 0;
    for (const tstd::Vec3D& p : at) graph().nodes.push(MakeNode(i++, p.x, p.y, p.z));
    graph().FillBuckets();
    graph().InitNodeLists();
  }
  // Up to ten checks, the timer let go each time: the throw decision may skip on its roll.
  bool Decides() {
    for (int i = 0; i < 10; ++i) {
      b_->grenadeCheckTimer.clear();
      b_->CheckGrenadeThrow();
      if (!b_->tasks.empty() && b_->GetCurrentTask().kind >= kTaskThrowExplosive &&
          b_->GetCurrentTask().kind <= kTaskThrowSmoke)
        return true;
    }
    return false;
  }
  Bot* b_ = nullptr;
};

TEST_F(GrenadeThrow, DirectThrowAndLobVelocities) {
  const tstd::Vec3D start(0, 0, 60);
  // g = 0.55 x 800 = 440. 300 units: 1.538 s of flight; v = (195, 0, 338.46) x 0.7793.
  ExpectVec(b_->CheckThrow(start, tstd::Vec3D(300, 0, 60)), 151.96f, 0.0f, 263.77f);
  // 600 units is past 2 s of flight: a fixed 1.2 s, v = (500, 0, 264) x 0.7793.
  ExpectVec(b_->CheckThrow(start, tstd::Vec3D(600, 0, 60)), 389.65f, 0.0f, 205.74f);
  // The lob to a point 15 above the floor level: h = 60 + 220 x 0.6², tUp = tDown = 0.6 s.
  ExpectVec(b_->CheckToss(start, tstd::Vec3D(400, 0, 75)), 259.0f, 0.0f, 205.13f);
  // A lob whose apex stays below the target's height fails, as does one 500 units up.
  ExpectVec(b_->CheckToss(start, tstd::Vec3D(300, 0, 400)), 0, 0, 0);
  ExpectVec(b_->CheckToss(start, tstd::Vec3D(100, 0, 580)), 0, 0, 0);
  // Too close to fly at all.
  ExpectVec(b_->CheckThrow(start, tstd::Vec3D(1, 0, 60)), 0, 0, 0);
}

TEST_F(GrenadeThrow, AWallOnTheWayStopsTheDirectThrow) {
  LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\nbox 140 -500 0 160 500 400 tex=wall\n");
  ExpectVec(b_->CheckThrow(tstd::Vec3D(0, 0, 60), tstd::Vec3D(300, 0, 60)), 0, 0, 0);
  ExpectVec(b_->CheckToss(tstd::Vec3D(0, 0, 60), tstd::Vec3D(300, 0, 75)), 0, 0, 0);
}

TEST_F(GrenadeThrow, BadGravityGivesNoThrowAndNothingNonFinite) {
  for (const char* text : {"0", "0.01", "-800", "nan", "abc"}) {
    SCOPED_TRACE(text);
    Gravity(text);
    tstd::Vec3D a = b_->CheckThrow(tstd::Vec3D(0, 0, 60), tstd::Vec3D(300, 0, 60));
    tstd::Vec3D c = b_->CheckToss(tstd::Vec3D(0, 0, 60), tstd::Vec3D(400, 0, 75));
    ExpectVec(a, 0, 0, 0);
    ExpectVec(c, 0, 0, 0);
  }
}

TEST_F(GrenadeThrow, TheDecisionsConditions) {
  struct Case {
    const char* what;
    uint32_t weapons;
    float enemyX;
    bool friendlyFire;
    bool teammateAtEnemy;
    bool faceToFace;
    uint32_t senses;
    bool throws;
  } cases[] = {
      {"HE at a heard enemy 600 away", kHeBit | kAk, 600, false, false, false, kSenseHear, true},
      {"nothing heard nor suspected", kHeBit | kAk, 600, false, false, false, 0, false},
      {"beyond 1155", kHeBit | kAk, 1160, false, false, false, kSenseHear, false},
      {"closer than 385", kHeBit | kAk, 380, false, false, false, kSenseHear, false},
      {"teammate by the enemy, friendly fire on", kHeBit | kAk, 600, true, true, false, kSenseHear, false},
      {"teammate by the enemy, friendly fire off", kHeBit | kAk, 600, false, true, false, kSenseHear, true},
      {"enemy shooting face to face", kHeBit | kAk, 600, false, false, true, kSenseHear | kSenseSee, false},
      {"grenadier face to face and close", kHeBit, 150, false, false, true, kSenseHear | kSenseSee, true},
      {"no grenade", kAk, 600, false, false, false, kSenseHear, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b_->tasks.clear();
    ClientTable::instance().Clear();
    Cvar("mp_friendlyfire", c.friendlyFire ? "1" : "0");
    b_->entity->v.weapons = static_cast<int32_t>(c.weapons);
    b_->aggression = 1.0f;
    b_->fear = 0.0f;
    Edict* e = Enemy(c.enemyX, 0);
    b_->senseFlags = c.senses;
    Nodes({tstd::Vec3D(c.enemyX, 0, 36), tstd::Vec3D(c.enemyX + 40, 0, 36)});
    if (c.teammateAtEnemy) {
      Edict* mate = Make("player");
      mate->free = 0;
      Entry(mate, 0, tstd::Vec3D(c.enemyX, 100, 36), 21);
    }
    if (c.faceToFace) {
      e->v.button = kButtonAttack;
      e->v.v_angle[1] = 180.0f;  // toward the bot
      e->v.angles[1] = 180.0f;
    }
    const bool threw = Decides();
    EXPECT_EQ(threw, c.throws);
    if (threw) {
      EXPECT_EQ(b_->GetCurrentTask().kind, kTaskThrowExplosive);
      EXPECT_NE(b_->senseFlags & kSenseHe, 0u);
      ExpectVec(b_->throwTarget, c.enemyX, 0, 36 + 110);
      EXPECT_NEAR(b_->GetCurrentTask().time, tstd::engine_time() + 2.16f, 0.01f);
      EXPECT_FALSE(b_->GetCurrentTask().resume);
    } else {
      EXPECT_EQ(b_->senseFlags & (kSenseHe | kSenseFlash | kSenseSmoke), 0u);
    }
  }
}

TEST_F(GrenadeThrow, SmokeAndFlashbangPickTheirTargets) {
  b_->aggression = 1.0f;
  // A smoke lands between bot and enemy: 0.4..0.6 of 800 units, on the node nearest that point.
  b_->entity->v.weapons = static_cast<int32_t>(kSmokeBit | kAk);
  Enemy(800, 0);
  Nodes({tstd::Vec3D(400, 0, 36), tstd::Vec3D(800, 0, 36), tstd::Vec3D(-400, 0, 36)});
  ASSERT_TRUE(Decides());
  EXPECT_EQ(b_->GetCurrentTask().kind, kTaskThrowSmoke);
  ExpectVec(b_->throwTarget, 400, 0, 146);

  // A flashbang skips a node a teammate stands by.
  b_->tasks.clear();
  b_->entity->v.weapons = static_cast<int32_t>(kFlashBit | kAk);
  Nodes({tstd::Vec3D(600, 0, 36), tstd::Vec3D(700, 0, 36)});
  Enemy(600, 0);
  Edict* mate = Make("player");
  mate->free = 0;
  Entry(mate, 0, tstd::Vec3D(400, -100, 36), 21);  // 223 from node 600, 316 from 700
  ASSERT_TRUE(Decides());
  EXPECT_EQ(b_->GetCurrentTask().kind, kTaskThrowFlashbang);
  ExpectVec(b_->throwTarget, 700, 0, 146);
}

TEST_F(GrenadeThrow, TheOwnGrenadeGetsTheVelocity) {
  Edict* other = Make("grenade", "models/w_hegrenade.mdl");
  other->v.owner = nullptr;
  Edict* shortPath = Make("grenade", "models/w_");
  shortPath->v.owner = b_->entity;
  Edict* smoke = Make("grenade", "models/w_smokegrenade.mdl");
  smoke->v.owner = b_->entity;
  Edict* own = Make("grenade", "models/w_hegrenade.mdl");
  own->v.owner = b_->entity;
  b_->grenadeVelocity = tstd::Vec3D(400, 0, 200);
  b_->thinkInterval = 0.05f;
  b_->tasks.clear();
  b_->StartTask(kTaskThrowExplosive, 99.0f, -1, tstd::engine_time() + 2.16f, false);
  ASSERT_EQ(b_->GetCurrentTask().kind, kTaskThrowExplosive);

  EXPECT_EQ(b_->SetCorrectGrenadeVelocity("hegrenade.mdl"), own);
  EXPECT_FLOAT_EQ(own->v.velocity[0], 480.0f);
  EXPECT_FLOAT_EQ(own->v.velocity[2], 240.0f);
  EXPECT_FLOAT_EQ(other->v.velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(shortPath->v.velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(smoke->v.velocity[0], 0.0f);
  EXPECT_NE(b_->GetCurrentTask().kind, kTaskThrowExplosive);
  EXPECT_NEAR(b_->grenadeCheckTimer.remaining(), 3.0f, 0.01f);

  // Before the throw nothing is found and the task goes on; an owner that left changes nothing either.
  b_->StartTask(kTaskThrowFlashbang, 99.0f, -1, tstd::engine_time() + 2.16f, false);
  EXPECT_EQ(b_->SetCorrectGrenadeVelocity("flashbang.mdl"), nullptr);
  EXPECT_EQ(b_->GetCurrentTask().kind, kTaskThrowFlashbang);
}

}  // namespace
}  // namespace bot::test
