// Live grenades and breakables: the flashbang's late turn, the sidestep from an enemy grenade, the view cut by a
// smoke cloud, and which breakables a bot shoots, in its way, when touched or around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "console/weapon_type.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

constexpr int32_t kRifle = 1 << 22;

class Avoidance : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    LayMap("box -3000 -3000 -16 3000 3000 0 tex=floor\n");
    E().mover.enabled = false;
    b_ = ReadyBot("Dodger", 1);
    ASSERT_NE(b_, nullptr);
    b_->team = 1;
    b_->alive = true;
    Place(b_->entity, 0, 0, 36);
    b_->entity->v.view_ofs[2] = 17.0f;
    b_->entity->v.v_angle[0] = b_->entity->v.v_angle[1] = 0.0f;
    b_->entity->v.fov = 90.0f;
    b_->entity->v.maxspeed = 250.0f;
    b_->thinkInterval = 0.1f;
    b_->blindTimer.clear();
    b_->senseFlags = 0;
    b_->enemy = nullptr;
    ClientTable::instance().Clear();
    Listed(b_->entity, 1, 1);
    GameState::instance().grenades.clear();
    GameState::instance().interesting.clear();
    Breakables::instance().Clear();
    TraceCache::instance().Clear();
  }
  void TearDown() override {
    GameState::instance().grenades.clear();
    GameState::instance().interesting.clear();
    Breakables::instance().Clear();
    ClientTable::instance().Clear();
    cv("smoke_grenade_checks").set(2.0f);
    cv("whose_your_daddy").set(0.0f);
    ScriptedGameTest::TearDown();
  }
  static void Place(Edict* e, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(e->v.origin, o, sizeof o);
  }
  static void Listed(Edict* e, int slot, int team) {
    ClientEntry& entry = ClientTable::instance().entry(slot);
    entry.entity = e;
    entry.flags = kClientUsed | kClientAlive;
    entry.team = entry.compare_team = team;
  }
  // A live grenade of the kind at the point, in the game's list.
  Edict* Grenade(int32_t type, float x, float y, float z, Edict* owner = nullptr) {
    Edict* g = Make("grenade", type == kGrenadeFlash ? "models/w_flashbang.mdl" : "models/w_hegrenade.mdl");
    g->free = 0;
    Place(g, x, y, z);
    g->v.owner = owner;
    ActiveGrenade a;
    a.entity = g;
    a.type = type;
    GameState::instance().grenades.push(a);
    return g;
  }
  Edict* Player(int slot, int team) {
    Edict* p = Make("player");
    p->free = 0;
    p->v.health = 100.0f;
    Listed(p, slot, team);
    return p;
  }
  // A breakable pane in the box world, registered as the level start would.
  Edict* Pane(float x, float y, float health = 50.0f, const char* classname = "func_breakable") {
    Edict* e = MakeBreakable(classname);
    e->free = 0;
    e->v.health = health;
    e->v.absmin[0] = x - 5;
    e->v.absmin[1] = y - 32;
    e->v.absmin[2] = 0;
    e->v.absmax[0] = x + 5;
    e->v.absmax[1] = y + 32;
    e->v.absmax[2] = 96;
    e->v.size[0] = 10;
    e->v.size[1] = 64;
    e->v.size[2] = 96;
    E().world.AddEntity(e, Box{{x - 5, y - 32, 0}, {x + 5, y + 32, 96}}, EntityKind::Player);
    Breakables& set = Breakables::instance();
    set.present = true;
    set.known.add(game().EntityIndex(e));
    GameState::instance().interesting.push(InterestingEntity{e, kInterestBreakable});
    TraceCache::instance().Clear();
    return e;
  }
  // Ready for the check around it: bought, armed with a rifle, well into the round.
  void Armed() {
    b_->buyingDone = true;
    b_->entity->v.weapons = kRifle | (1 << 29);
    b_->currentWeapon = 22;
    b_->currentWeaponType = kWeaponRifle;
    b_->roundStartTime.stamp = tstd::engine_time() - 10.0f;
    b_->enemySeenTime.clear();
    b_->aimFlags = 0;
    b_->tasks.clear();
  }
  int Top() { return b_->tasks.empty() ? -1 : b_->GetCurrentTask().kind; }
  // The check around the bot, rolled until it takes something or the tries run out.
  bool AroundTakes(int tries = 60) {
    for (int i = 0; i < tries; ++i) {
      b_->CheckBreakablesAround();
      if (Top() == kTaskShootBreakable) return true;
    }
    return false;
  }
  Bot* b_ = nullptr;
};

TEST_F(Avoidance, TheFlashbangTurnComesOftenerTheLaterItBursts) {
  struct Case {
    float left;
    int low, high;  // reactions out of 400, well around the chance
  } cases[] = {{0.1f, 4, 44}, {0.2f, 50, 115}, {0.3f, 160, 240}, {0.5f, 335, 385}, {0.7f, 360, 398}};
  Edict* flash = Grenade(kGrenadeFlash, 300, 0, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    int reacted = 0;
    for (int i = 0; i < 400; ++i) {
      // Forgotten, it is a new flashbang to judge.
      flash->v.dmgtime = tstd::engine_time() + c.left;
      b_->lastFlashbang = nullptr;
      b_->flashEscapeTimer.clear();
      b_->aimFlags = 0;
      b_->AvoidGrenades();
      if ((b_->aimFlags & kAimFlash) != 0) ++reacted;
      EXPECT_EQ(b_->lastFlashbang, flash);
    }
    EXPECT_GE(reacted, c.low);
    EXPECT_LE(reacted, c.high);
  }
  // Once judged, the same flashbang is not rolled again.
  flash->v.dmgtime = tstd::engine_time() + 0.1f;
  b_->lastFlashbang = nullptr;
  int again = 0;
  for (int i = 0; i < 50; ++i) {
    b_->aimFlags = 0;
    b_->flashEscapeTimer.clear();
    b_->AvoidGrenades();
    if (i > 0 && (b_->aimFlags & kAimFlash) != 0) ++again;
  }
  EXPECT_EQ(again, 0);

  // The hard mode always turns: away from the flashbang, 500 units from the eyes, until 0.3 s past the burst.
  cv("whose_your_daddy").set(1.0f);
  flash->v.dmgtime = tstd::engine_time() + 0.5f;
  b_->lastFlashbang = nullptr;
  b_->AvoidGrenades();
  EXPECT_NE(b_->aimFlags & kAimFlash, 0u);
  EXPECT_NEAR(b_->flashEscapeTimer.remaining(), 0.8f, 0.01f);
  const tstd::Vec3D eye = b_->eyes();
  EXPECT_NEAR(b_->flashLookAt.distance(eye), 500.0f, 0.5f);
  EXPECT_LT(b_->flashLookAt.x, eye.x - 490.0f);

  // Too far, too late, already burst, or blinded: nothing.
  struct Off {
    const char* what;
    float x, left;
    bool blind;
  } offs[] = {{"1600 away", 1600, 0.5f, false},
              {"more than a second left", 300, 1.5f, false},
              {"burst", 300, -0.1f, false},
              {"blind", 300, 0.5f, true}};
  for (const Off& o : offs) {
    SCOPED_TRACE(o.what);
    Place(flash, o.x, 0, 40);
    flash->v.dmgtime = tstd::engine_time() + o.left;
    b_->lastFlashbang = nullptr;
    b_->flashEscapeTimer.clear();
    b_->aimFlags = 0;
    if (o.blind) b_->blindTimer.set(2.0f);
    b_->AvoidGrenades();
    EXPECT_EQ(b_->aimFlags & kAimFlash, 0u);
    b_->blindTimer.clear();
  }
  // The turn holds while its timer runs, and ends when the bot sees an enemy.
  b_->flashEscapeTimer.set(1.0f);
  b_->AvoidGrenades();
  EXPECT_NE(b_->aimFlags & kAimFlash, 0u);
  b_->senseFlags = kSenseSee;
  b_->AvoidGrenades();
  EXPECT_EQ(b_->aimFlags & kAimFlash, 0u);
}

TEST_F(Avoidance, AnEnemyGrenadeFlyingAtTheBotIsSidesteppedToTheRightSide) {
  Edict* enemy = Player(2, 0);
  Edict* mate = Player(3, 1);
  struct Case {
    const char* what;
    Edict* owner;
    float x, y, vx, vy;
    bool landed;
    int direction;
  } cases[] = {
      {"from 400 ahead, left of the line: step right", enemy, 400, 100, -300, 0, false, 1},
      {"from 400 ahead, right of the line: step left", enemy, 400, -100, -300, 0, false, -1},
      {"flying away", enemy, 400, 100, 300, 0, false, 0},
      {"600 away", enemy, 600, 0, -300, 0, false, 0},
      {"a teammate's", mate, 400, 100, -300, 0, false, 0},
      {"its own", nullptr, 400, 100, -300, 0, false, 0},
      {"landed", enemy, 400, 100, -300, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameState::instance().grenades.clear();
    b_->dodgeGrenade = nullptr;
    b_->dodgeDirection = 0;
    Edict* he = Grenade(kGrenadeExplosive, c.x, c.y, 60, c.owner != nullptr ? c.owner : b_->entity);
    he->v.velocity[0] = c.vx;
    he->v.velocity[1] = c.vy;
    if (c.landed) he->v.flags |= kFlagOnGround;
    b_->AvoidGrenades();
    EXPECT_EQ(b_->dodgeDirection, c.direction);
    EXPECT_EQ(b_->dodgeGrenade, c.direction != 0 ? he : nullptr);
  }
  // The dodge ends once the grenade lands; a grenade whose thrower left is never dodged.
  GameState::instance().grenades.clear();
  Edict* he = Grenade(kGrenadeExplosive, 400, 100, 60, enemy);
  he->v.velocity[0] = -300;
  b_->dodgeGrenade = nullptr;
  b_->AvoidGrenades();
  ASSERT_EQ(b_->dodgeGrenade, he);
  he->v.flags |= kFlagOnGround;
  b_->AvoidGrenades();
  EXPECT_EQ(b_->dodgeGrenade, nullptr);
  EXPECT_EQ(b_->dodgeDirection, 0);
  he->v.flags &= ~kFlagOnGround;
  enemy->free = 1;
  b_->AvoidGrenades();
  EXPECT_EQ(b_->dodgeGrenade, nullptr);
}

TEST_F(Avoidance, ASmokeCloudLookedIntoShortensTheViewOnlyWhenSmokeChecksAreOne) {
  Edict* smoke = Grenade(kGrenadeSmoke, 300, 0, 2);
  smoke->v.flags |= kFlagOnGround;
  const tstd::Vec3D here = b_->origin();
  const tstd::Vec3D into = (tstd::Vec3D(300, 0, 2) - here).to_angles();
  struct Case {
    const char* what;
    int checks;
    float yawAside;
    bool shortened;
  } cases[] = {{"looking into it", 1, 0.0f, true},
               {"other smoke checks", 2, 0.0f, false},
               {"looking 20 degrees past it", 1, 20.0f, false},
               {"no checks", 0, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv("smoke_grenade_checks").set(static_cast<float>(c.checks));
    b_->entity->v.v_angle[0] = -into.x;  // the view's pitch is positive downwards
    b_->entity->v.v_angle[1] = into.y + c.yawAside;
    b_->viewDistance = 4096.0f;
    b_->AvoidGrenades();
    if (c.shortened) EXPECT_NEAR(b_->viewDistance, here.distance(tstd::Vec3D(300, 0, 2)), 0.5f);
    else EXPECT_FLOAT_EQ(b_->viewDistance, 4096.0f);
  }
  // A cloud still flying is no cloud yet.
  smoke->v.flags &= ~kFlagOnGround;
  cv("smoke_grenade_checks").set(1.0f);
  b_->entity->v.v_angle[1] = into.y;
  b_->viewDistance = 4096.0f;
  b_->AvoidGrenades();
  EXPECT_FLOAT_EQ(b_->viewDistance, 4096.0f);
}

TEST_F(Avoidance, TheClassNameHashMixesTheLastCharacterInUnmultiplied) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 2166136261u},
               {"a", 2166136228u},
               {"ab", 3826002254u},
               {"func_wall", 1939659636u},
               {"func_breakable", 3465218065u}};
  for (const Case& c : cases) EXPECT_EQ(Bot::ClassNameHash(c.text), c.hash) << c.text;
}

TEST_F(Avoidance, WhichBreakableALineFindsAndWhichItRefuses) {
  b_->entity->v.weapons = kRifle;
  struct Case {
    const char* what;
    const char* classname;
    float health;
    int spawnflags, impulse, flags, movetype;
    float takedamage;
    bool taken;
  } cases[] = {
      {"a glass pane", "func_breakable", 50, 0, 0, 0, kMovePush, 1, true},
      {"a wall brush", "func_wall", 50, 0, 0, 0, kMovePush, 1, true},
      {"a pushable crate that breaks", "func_pushable", 50, 128, 0, 0, kMovePushStep, 1, true},
      {"a pushable crate that does not", "func_pushable", 50, 0, 0, 0, kMovePushStep, 1, false},
      {"a door", "func_door", 50, 0, 0, 0, kMovePush, 1, false},
      {"a longer name", "func_breakables", 50, 0, 0, 0, kMovePush, 1, false},
      {"too strong", "func_breakable", 500, 0, 0, 0, kMovePush, 1, false},
      {"explosive", "func_breakable", 50, 0, 1, 0, kMovePush, 1, false},
      {"trigger only", "func_breakable", 50, 1, 0, 0, kMovePush, 1, false},
      {"a world brush", "func_breakable", 50, 0, 0, 0x2000000, kMovePush, 1, false},
      {"takes no damage", "func_breakable", 50, 0, 0, 0, kMovePush, 0, false},
      {"moves otherwise", "func_breakable", 50, 0, 0, 0, 0, 1, false},
  };
  float y = -2000.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    y += 200.0f;
    Place(b_->entity, 0, y, 36);
    Edict* e = Pane(100, y, c.health, c.classname);
    e->v.spawnflags = c.spawnflags;
    e->v.impulse = c.impulse;
    e->v.flags = c.flags;
    e->v.movetype = c.movetype;
    e->v.takedamage = c.takedamage;
    b_->breakable = nullptr;
    b_->breakableOrigin = tstd::Vec3D();
    Edict* found = b_->TraceForBreakable(b_->origin(), tstd::Vec3D(500, y, 36), 164.0f);
    EXPECT_EQ(found, c.taken ? e : nullptr);
    if (c.taken) {
      // Its origin is zero: the middle of its bounds is shot at.
      EXPECT_NEAR(b_->breakableOrigin.x, 100.0f, 0.01f);
      EXPECT_NEAR(b_->breakableOrigin.z, 48.0f, 0.01f);
    }
  }
  // Out of reach of the line: nothing.
  Place(b_->entity, 0, y, 36);
  EXPECT_EQ(b_->TraceForBreakable(b_->origin(), tstd::Vec3D(500, y, 36), 90.0f), nullptr);
}

TEST_F(Avoidance, ABreakableOfATeamIsShotOnlyByTheOtherRealTeam) {
  Edict* pane = Pane(100, 0);
  struct Case {
    int paneTeam, realTeam;
    bool accepted;
  } cases[] = {{0, 0, true},  {0, 1, true},  {2, 1, true},  {2, 0, false}, {1, 0, true},
               {1, 1, false}, {3, 0, false}, {3, 1, false}, {7, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pane team " << c.paneTeam << ", real team " << c.realTeam);
    pane->v.team = c.paneTeam;
    Listed(b_->entity, 1, c.realTeam);
    b_->breakableList.clear();
    b_->breakableList.push(pane);
    EXPECT_EQ(b_->AcceptBreakable(pane), c.accepted);
    // Accepting it takes it off the list of those given up.
    EXPECT_EQ(b_->breakableList.empty(), c.accepted);
  }
  EXPECT_FALSE(b_->AcceptBreakable(nullptr));
}

TEST_F(Avoidance, AWindowInThePathIsShotUntilItBreaks) {
  Armed();
  Edict* window = Pane(100, 0);
  b_->destination = tstd::Vec3D(600, 0, 36);
  // Too early in the round: nothing, and any remembered breakable is dropped.
  b_->roundStartTime.stamp = tstd::engine_time() - 2.0f;
  b_->breakable = window;
  b_->HandleTouch(nullptr);
  EXPECT_EQ(b_->breakable, nullptr);
  EXPECT_NE(Top(), kTaskShootBreakable);

  b_->roundStartTime.stamp = tstd::engine_time() - 10.0f;
  b_->HandleTouch(nullptr);
  EXPECT_EQ(b_->breakable, window);
  EXPECT_EQ(Top(), kTaskShootBreakable);
  EXPECT_NEAR(b_->breakableOrigin.x, 100.0f, 0.01f);
  EXPECT_NEAR(b_->GetCurrentTask().desire, 100.0f, 1e-4f);

  // The game breaks it: it is no breakable any more, and the next look finds nothing in the way.
  window->v.health = 0.0f;
  window->v.solid = 0;
  window->v.takedamage = 0.0f;
  b_->tasks.clear();
  b_->HandleTouch(nullptr);
  EXPECT_EQ(b_->breakable, nullptr);
  EXPECT_NE(Top(), kTaskShootBreakable);

  // With a knife the bot reaches only 32 units: a pane 100 units away is not in its way.
  Edict* second = Pane(100, 300);
  Place(b_->entity, 0, 300, 36);
  b_->destination = tstd::Vec3D(600, 300, 36);
  b_->currentWeaponType = kWeaponMelee;
  b_->HandleTouch(nullptr);
  EXPECT_EQ(b_->breakable, nullptr);
  // A touched one is taken whatever the distance, and is forgiven having been given up.
  b_->breakableList.push(second);
  b_->HandleTouch(second);
  EXPECT_EQ(b_->breakable, second);
  EXPECT_TRUE(b_->breakableList.empty());
  EXPECT_EQ(Top(), kTaskShootBreakable);
  // With an enemy in sight nothing is touched.
  b_->tasks.clear();
  b_->breakable = nullptr;
  b_->enemy = Player(4, 0);
  b_->HandleTouch(second);
  EXPECT_EQ(b_->breakable, nullptr);
}

TEST_F(Avoidance, TheCheckAroundSkipsNearOnesAndGivesUpAfterASecondAndAHalf) {
  Armed();
  // 90 units away is too near for the check around the bot, whatever the rolls.
  Edict* near = Pane(64, -60);
  EXPECT_FALSE(AroundTakes());
  EXPECT_EQ(b_->breakable, nullptr);
  Breakables::instance().known.erase(game().EntityIndex(near));

  Edict* pane = Pane(250, 0);
  ASSERT_TRUE(AroundTakes());
  EXPECT_EQ(b_->breakable, pane);
  EXPECT_EQ(b_->lastBreakable, pane);
  EXPECT_NEAR(b_->breakableOrigin.x, 250.0f, 0.01f);

  EXPECT_NEAR(b_->breakableShootTimer.remaining(), 1.5f, 0.01f);
  // Taken again while its 1.5 s run: the timer is not restarted.
  b_->tasks.clear();
  b_->breakableShootTimer.time = tstd::engine_time() + 0.4f;
  ASSERT_TRUE(AroundTakes());
  EXPECT_NEAR(b_->breakableShootTimer.remaining(), 0.4f, 0.01f);
  // Still standing when they ran out: given up for the round.
  b_->tasks.clear();
  b_->breakableShootTimer.time = tstd::engine_time() - 0.1f;
  EXPECT_FALSE(AroundTakes());
  ASSERT_EQ(b_->breakableList.length(), 1u);
  EXPECT_EQ(b_->breakableList[0], pane);
  EXPECT_EQ(b_->breakable, nullptr);
  EXPECT_EQ(b_->lastBreakable, nullptr);

  // What keeps the check from looking at all.
  b_->breakableList.clear();
  struct Off {
    const char* what;
    void (*spoil)(Bot&);
  } offs[] = {
      {"still buying", [](Bot& b) { b.buyingDone = false; }},
      {"a knife in hand", [](Bot& b) { b.currentWeaponType = kWeaponMelee; }},
      {"a sniper rifle in hand", [](Bot& b) { b.currentWeaponType = kWeaponSniper; }},
      {"no primary weapon", [](Bot& b) { b.entity->v.weapons = 1 << 29; }},
      {"an enemy seen 2 s ago", [](Bot& b) { b.enemySeenTime.stamp = tstd::engine_time() - 2.0f; }},
      {"watching a danger spot", [](Bot& b) { b.aimFlags = kAimDanger; }},
      {"on a ladder", [](Bot& b) { b.entity->v.movetype = kMoveFly; }},
  };
  for (const Off& o : offs) {
    SCOPED_TRACE(o.what);
    Armed();
    b_->lastBreakable = nullptr;
    b_->entity->v.movetype = kMoveWalk;
    o.spoil(*b_);
    EXPECT_FALSE(AroundTakes(30));
  }
  b_->entity->v.movetype = kMoveWalk;
  // Behind the bot it is out of its field of view.
  Armed();
  b_->entity->v.v_angle[1] = 180.0f;
  EXPECT_FALSE(AroundTakes(30));
}

}  // namespace
}  // namespace bot::test
