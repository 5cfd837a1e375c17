// Aim point and firing: the aim point's layers (head or body, lead, sway, recoil compensation, the errors), the
// fire delays, burst and sniper handling, recoil pauses, the line of fire and the empty-weapon fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kKnife = 29, kGlock = 17, kFamas = 15, kAwp = 18, kM4a1 = 22, kUsp = 16;

class AimFiringTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = ReadyBot("Shooter", 0);
    ASSERT_NE(bot_, nullptr);
    target_ = ReadyBot("Target", 1);
    ASSERT_NE(target_, nullptr);
    bot_->thinkAllowed = target_->thinkAllowed = false;
    Put(bot_->entity, 0, 0, 36);
    Put(target_->entity, 1000, 0, 36);
    for (Edict* e : {bot_->entity, target_->entity}) {
      e->v.view_ofs[2] = 17.0f;
      e->v.mins[0] = e->v.mins[1] = -16.0f;
      e->v.maxs[0] = e->v.maxs[1] = 16.0f;
      e->v.mins[2] = -36.0f;
      e->v.maxs[2] = 36.0f;
      e->v.health = 100.0f;
      e->v.fov = 90.0f;
      e->v.flags |= kFlagOnGround;
      e->v.movetype = kMoveWalk;
    }
    tweaks_.headshotChance = 40;
    tweaks_.maxRecoil = 5;
    bot_->difficultyData = &tweaks_;
    bot_->difficulty = 2;
    bot_->thinkInterval = 0.0f;
    bot_->enemy = target_->entity;
    bot_->visibleParts = 4;
    bot_->currentWeaponType = kWeaponRifle;
    bot_->currentWeapon = kM4a1;
  }
  static void Put(Edict* e, float x, float y, float z) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
  }
  // The aim point with the tracking error at rest (no earlier direction, no error kept).
  tstd::Vec3D CalmAim() {
    bot_->trackingError = 0.0f;
    bot_->trackingDirection = tstd::Vec3D();
    bot_->trackingTime = tstd::engine_time();
    return bot_->GetEnemyAimPoint();
  }
  float Now() const { return tstd::engine_time(); }
  int Buttons() const { return bot_->entity->v.button; }

  DifficultyTweaks tweaks_;
  Bot* bot_ = nullptr;
  Bot* target_ = nullptr;
};

TEST_F(AimFiringTest, TheTrackingErrorIsCappedByDifficultyAndDecaysWhenCalm) {
  struct Case {
    int difficulty;
    float maximum_degrees;
  } cases[] = {{0, 10.0f}, {2, 6.0f}, {4, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    bot_->difficulty = c.difficulty;
    bot_->trackingError = 0.0f;
    bot_->trackingDirection = tstd::Vec3D();
    float worst = 0.0f;
    // The target jumps from side to side at 1000 units: the fastest turns the aim can meet.
    for (int i = 0; i < 200; ++i) {
      Put(target_->entity, 1000, (i % 2) != 0 ? 400.0f : -400.0f, 36);
      Frame(0.05);
      tstd::Vec3D off = bot_->AimTrackingError(target_->entity, 1000.0f);
      EXPECT_EQ(off.z, 0.0f);
      worst = std::max(worst, off.length());
    }
    const float cap = c.maximum_degrees * kPi / 180.0f * 1000.0f;  // 174.5 units at difficulty 0
    EXPECT_LE(worst, cap + 0.01f);
    EXPECT_GT(worst, cap * 0.99f);
    // A target standing still: each step keeps (1 - dt / decay) of the error.
    const float decay[5] = {1.6f, 1.2f, 0.9f, 0.6f, 0.3f};
    Frame(0.05);
    bot_->AimTrackingError(target_->entity, 1000.0f);
    float before = bot_->trackingError;
    Frame(0.1);
    bot_->AimTrackingError(target_->entity, 1000.0f);
    EXPECT_NEAR(bot_->trackingError, before * (1.0f - 0.1f / decay[c.difficulty]), 1e-3f);
    // A long pause counts as 0.25 s at most.
    before = bot_->trackingError;
    Frame(3.0);
    bot_->AimTrackingError(target_->entity, 1000.0f);
    EXPECT_NEAR(bot_->trackingError, std::max(0.0f, before * (1.0f - 0.25f / decay[c.difficulty])), 1e-3f);
  }
  // An invalid entity adds nothing.
  EXPECT_EQ(bot_->AimTrackingError(nullptr, 1000.0f).length(), 0.0f);
  EXPECT_EQ(bot_->AimErrorOffset(nullptr, 1000.0f).length(), 0.0f);
}

TEST_F(AimFiringTest, SwayAndDropFollowWeaponStanceAndDistance) {
  // Difficulty 2: F = 1 - 50 / 100 x 0.5 = 0.75; the body alone is visible, so the part is the origin.
  const float f = 0.75f;
  struct Case {
    const char* name;
    int type;
    float distance;
    bool ducking, camping, moving;
    float drop, sway;  // before F
  } cases[] = {
      {"none at 1536", kWeaponNone, 1536, false, false, false, 0.0f, 0.0f},
      {"rifle at 200 (B = 0) keeps a quarter of the sway", kWeaponRifle, 200, false, false, false, 0.0f, 0.25f * 1.8f},
      {"rifle ducking at 1536", kWeaponRifle, 1536, true, false, false, 2.5f, 1.8f * 0.4f * 0.5f},
      {"rifle camping at 1536", kWeaponRifle, 1536, false, true, false, 5.0f, 1.8f * 1.25f},
      {"rifle camping and walking at 1536", kWeaponRifle, 1536, false, true, true, 5.0f, 1.8f * 2.0f * 1.25f},
      {"pistol standing at 896 (B = 0.5)", kWeaponPistol, 896, false, false, false, 1.0f, 0.625f * 1.4f},
      {"heavy standing at 5000", kWeaponHeavy, 5000, false, false, false, 6.0f, 2.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(target_->entity, c.distance, 0, 36);
    bot_->currentWeaponType = c.type;
    bot_->currentWeapon = c.type == kWeaponPistol ? kUsp : kM4a1;
    bot_->entity->v.flags =
        c.ducking ? (bot_->entity->v.flags | kFlagDucking) : (bot_->entity->v.flags & ~kFlagDucking);
    bot_->aimFlags = c.camping ? static_cast<uint32_t>(kAimCamp) : 0u;
    bot_->entity->v.velocity[0] = c.moving ? 100.0f : 0.0f;
    tstd::Vec3D p = CalmAim();
    float wave = std::sin(Now() * 1.7f + static_cast<float>(c.type));
    EXPECT_NEAR(p.x, c.distance + wave * c.sway * f, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, 36.0f - c.drop * f, 0.01f);
    EXPECT_NEAR(bot_->lastEnemyOrigin.z, p.z, 0.01f);  // each computed point is remembered
  }
  // A knife at difficulty 2 aims at the found point itself, with no sway.
  bot_->currentWeaponType = kWeaponMelee;
  bot_->currentWeapon = kKnife;
  bot_->enemyAimPoint = tstd::Vec3D(1000, 5, 40);
  tstd::Vec3D p = CalmAim();
  EXPECT_NEAR(p.x, 1000.0f, 0.01f);
  EXPECT_NEAR(p.y, 5.0f, 0.01f);
  EXPECT_NEAR(p.z, 40.0f, 0.01f);
}

TEST_F(AimFiringTest, HeadOrBodyIsRolledWithTheHeadshotChanceAndDroppedByRecoil) {
  Put(target_->entity, 600, 0, 36);
  bot_->visibleParts = 2 | 4;
  auto share = [&](int rolls) {
    int heads = 0;
    for (int i = 0; i < rolls; ++i) {
      bot_->headshotTarget = nullptr;
      bot_->headshotTimer.clear();
      bot_->recoilPauseTime = 0.0f;
      CalmAim();
      heads += bot_->headshotTarget == target_->entity ? 1 : 0;
    }
    return static_cast<double>(heads) / rolls;
  };
  EXPECT_NEAR(share(2000), 0.40, 0.05);
  // The head point: the box bottom plus 0.81 of its height, less the rifle's drop (B = 344 / 1280, F = 0.75).
  bot_->headshotTarget = target_->entity;
  bot_->headshotTimer.set(5.0f);
  EXPECT_NEAR(CalmAim().z, 0.81f * 72.0f - 5.0f * (344.0f / 1280.0f) * 0.75f, 0.01f);
  // A strong punch drops the head at once and keeps it dropped.
  bot_->entity->v.punchangle[0] = -2.0f;
  CalmAim();
  EXPECT_EQ(bot_->headshotTarget, nullptr);
  EXPECT_EQ(share(300), 0.0);
  bot_->entity->v.punchangle[0] = 0.0f;
  // Farther than difficulty x 250 + 1000 the head is never aimed at.
  Put(target_->entity, 1600, 0, 36);
  EXPECT_EQ(share(300), 0.0);
  // A shotgun beyond 272 units rolls with 6 percent.
  Put(target_->entity, 600, 0, 36);
  bot_->currentWeaponType = kWeaponShotgun;
  EXPECT_NEAR(share(3000), 0.06, 0.025);
}

TEST_F(AimFiringTest, LeadAndRecoilCompensation) {
  Put(target_->entity, 500, 0, 36);
  bot_->thinkInterval = 0.1f;
  target_->entity->v.velocity[1] = 200.0f;
  bot_->entity->v.velocity[1] = -50.0f;  // relative 250 in y: lead 250 x 0.1 x 1.8 = 45
  tstd::Vec3D p = CalmAim();
  EXPECT_NEAR(p.y, 45.0f, 0.01f);
  // No lead with a sniper rifle, nor within 272 units.
  bot_->currentWeaponType = kWeaponSniper;
  bot_->currentWeapon = kAwp;
  EXPECT_NEAR(CalmAim().y, 0.0f, 0.01f);
  bot_->currentWeaponType = kWeaponRifle;
  bot_->currentWeapon = kM4a1;
  Put(target_->entity, 250, 0, 36);
  EXPECT_NEAR(CalmAim().y, 0.0f, 0.01f);
  target_->entity->v.velocity[1] = 0.0f;
  bot_->entity->v.velocity[1] = 0.0f;

  // The compensation follows tan(punch pitch) x distance, smoothed by min(1, 10 x think interval).
  Put(target_->entity, 1000, 0, 36);
  bot_->thinkInterval = 0.05f;
  bot_->entity->v.punchangle[0] = -2.0f;
  const float c = std::tan(-2.0f * kPi / 180.0f) * 1000.0f;
  tstd::Vec3D calm;
  bot_->recoilCompensation = 0.0f;
  tstd::Vec3D first = CalmAim();
  EXPECT_NEAR(bot_->recoilCompensation, 0.5f * c, 0.01f);
  CalmAim();
  EXPECT_NEAR(bot_->recoilCompensation, 0.75f * c, 0.01f);
  bot_->entity->v.punchangle[0] = 0.0f;
  bot_->recoilCompensation = 0.0f;
  calm = CalmAim();
  // The kick lifts the shot: the point goes down by the compensation.
  EXPECT_NEAR(first.z - calm.z, 0.5f * c, 0.01f);
  EXPECT_LT(first.z, calm.z);
  // A sniper rifle forgets it.
  bot_->recoilCompensation = 10.0f;
  bot_->currentWeaponType = kWeaponSniper;
  CalmAim();
  EXPECT_EQ(bot_->recoilCompensation, 0.0f);
}

TEST_F(AimFiringTest, WithoutVisiblePartsTheRememberedPointsAreUsed) {
  bot_->visibleParts = 0;
  bot_->lastEnemyOrigin = tstd::Vec3D(300, 40, 36);
  bot_->enemyAimPoint = tstd::Vec3D(700, 0, 50);
  tstd::Vec3D p = bot_->GetEnemyAimPoint();
  EXPECT_EQ(p.x, 700.0f);
  EXPECT_EQ(p.z, 50.0f);
  bot_->enemyAimPoint = tstd::Vec3D();
  p = bot_->GetEnemyAimPoint();
  EXPECT_EQ(p.x, 300.0f);
  EXPECT_EQ(p.y, 40.0f);
  EXPECT_EQ(bot_->lastEnemyOrigin.x, 300.0f);
  // Suspected: the remembered point with the coarse error, held for 0.4..0.8 s.
  tweaks_.aimError[0] = tweaks_.aimError[1] = tweaks_.aimError[2] = 30.0f;
  bot_->lastEnemy = target_->entity;
  bot_->senseFlags = kSenseSuspect;
  bot_->aimErrorTimer.clear();
  tstd::Vec3D a = bot_->GetEnemyAimPoint();
  EXPECT_GT((a - bot_->lastEnemyOrigin).length(), 0.0f);
  EXPECT_LE(std::fabs(a.x - 300.0f), 30.0f + 16.0f);
  tstd::Vec3D b = bot_->GetEnemyAimPoint();
  EXPECT_EQ(a.x, b.x);
  EXPECT_GE(bot_->aimErrorTimer.remaining(), 0.39f);
  EXPECT_LE(bot_->aimErrorTimer.remaining(), 0.81f);
  // An enemy whose entity was freed during the think is not read.
  bot_->visibleParts = 4;
  bot_->senseFlags = 0;
  bot_->enemyAimPoint = tstd::Vec3D(1, 2, 3);
  target_->entity->free = 1;
  p = bot_->GetEnemyAimPoint();
  EXPECT_EQ(p.x, 1.0f);
  target_->entity->free = 0;
}

TEST_F(AimFiringTest, FireDelayEntryByDifficulty) {
  const int expected[5] = {5, 4, 3, 2, 0};
  for (int d = 0; d <= 4; ++d) {
    bot_->difficulty = d;
    EXPECT_EQ(bot_->FireDelayEntry(), expected[d]) << d;
  }
}

// The bot holds one loaded weapon (and the knife); the game's view of what it carries is set directly.
class FiringTest : public AimFiringTest {
 protected:
  void SetUp() override {
    AimFiringTest::SetUp();
    ASSERT_GT(config().weapons.length(), 20u);
  }
  void Hold(int id, int type, int clip = 10) {
    bot_->entity->v.weapons = (1 << kKnife) | (1 << id);
    for (int& c : bot_->clipAmmo) c = 0;
    bot_->clipAmmo[id] = clip;
    bot_->currentWeapon = id;
    bot_->currentWeaponType = type;
    bot_->isReloading = false;
    Clear();
  }
  void Clear() {
    bot_->entity->v.button = 0;
    bot_->lastButtons = 0;
    bot_->zoomTimer.clear();
    bot_->recoilPauseTime = 0.0f;
    bot_->keepFiringTimer.clear();
  }
  int Position(int id) const {
    const auto& table = config().weapons;
    for (size_t i = 0; i < table.length(); ++i)
      if (table[i].id == id) return static_cast<int>(i);
    return -1;
  }
  void SetGameVariable(const char* name, const char* text) {
    EngineVariableRecord* r = E().cvars.Find(name);
    if (r == nullptr) {
      E().cvars.Define(name, text);
      r = E().cvars.Find(name);
    }
    E().cvars.SetText(r, text);
  }
};

TEST_F(FiringTest, BurstModeFollowsTheDistance) {
  struct Case {
    int id;
    float distance;
    int burst;  // 1 on, 2 off
    bool toggles;
  } cases[] = {
      {kGlock, 299, 2, true}, {kGlock, 300, 2, false}, {kGlock, 300, 1, true}, {kGlock, 299, 1, false},
      {kFamas, 401, 2, true}, {kFamas, 400, 2, false}, {kFamas, 400, 1, true}, {kFamas, 401, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.distance << " burst " << c.burst);
    Hold(c.id, c.id == kGlock ? kWeaponPistol : kWeaponRifle);
    bot_->burstMode = c.burst;
    bot_->FireWeapon(c.distance, c.id, Position(c.id));
    EXPECT_EQ((Buttons() & kButtonAttack2) != 0, c.toggles);
    EXPECT_NE(Buttons() & kButtonAttack, 0);  // the shot itself
  }
}

TEST_F(FiringTest, ASemiAutomaticShotWaitsTheDifficultysFireDelay) {
  Config::FireDelay& fd = config().fireDelay;
  Config::FireDelay saved = fd;
  fd.pistolBase = 0.1f;
  fd.deagleExtra = 0.0f;
  for (int k = 0; k < 6; ++k) {
    fd.pistolMin[k] = 0.01f * static_cast<float>(k + 1);
    fd.pistolMax[k] = fd.pistolMin[k] + 0.005f;
  }
  bot_->thinkInterval = 0.05f;
  for (int d : {0, 3, 4}) {
    SCOPED_TRACE(d);
    bot_->difficulty = d;
    Hold(kUsp, kWeaponPistol);
    tweaks_.maxRecoil = 100;  // no recoil pause
    bot_->FireWeapon(500, kUsp, Position(kUsp));
    EXPECT_NE(Buttons() & kButtonAttack, 0);
    const int k = bot_->FireDelayEntry();
    float gap = bot_->shootTime - (Now() - 0.05f) - 0.1f;
    EXPECT_GE(gap, fd.pistolMin[k] - 1e-4f);
    EXPECT_LT(gap, fd.pistolMax[k] + 1e-4f);
    // Fire held from the previous command is not pressed again.
    Clear();
    bot_->lastButtons = kButtonAttack;
    bot_->FireWeapon(500, kUsp, Position(kUsp));
    EXPECT_EQ(Buttons() & kButtonAttack, 0);
  }
  fd = saved;
}

TEST_F(FiringTest, AMovingSniperStopsAndDoesNotShoot) {
  Hold(kAwp, kWeaponSniper);
  bot_->entity->v.fov = 40.0f;  // zoomed once: right for 500 units
  bot_->aimFlags = kAimEnemy;
  bot_->forwardSpeed = bot_->sideSpeed = 250.0f;
  bot_->entity->v.velocity[0] = 6.0f;
  bot_->FireWeapon(500, kAwp, Position(kAwp));
  EXPECT_EQ(bot_->forwardSpeed, 0.0f);
  EXPECT_EQ(bot_->sideSpeed, 0.0f);
  EXPECT_EQ(Buttons() & kButtonAttack, 0);
  EXPECT_NEAR(bot_->sniperStandTimer.remaining(), 2.0f, 0.01f);
  // Slow enough: it stops and shoots.
  Clear();
  bot_->sniperStandTimer.clear();
  bot_->entity->v.velocity[0] = 4.0f;
  bot_->FireWeapon(500, kAwp, Position(kAwp));
  EXPECT_NE(Buttons() & kButtonAttack, 0);
  EXPECT_TRUE(bot_->sniperStandTimer.passed());
}

TEST_F(FiringTest, TheSniperZoomStepsWithTheDistance) {
  struct Case {
    float fov, distance;
    bool press;
  } cases[] = {{90, 100, false}, {40, 100, true},   {90, 500, true}, {40, 500, false},
               {40, 1600, true}, {10, 1600, false}, {90, 1600, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fov << " at " << c.distance);
    Hold(kAwp, kWeaponSniper);
    bot_->entity->v.fov = c.fov;
    EXPECT_EQ(bot_->CheckZoom(c.distance), c.press);
    EXPECT_EQ((Buttons() & kButtonAttack2) != 0, c.press);
    if (c.press) {
      // The next press waits 0.5 s, but the zoom still holds the shot.
      bot_->entity->v.button = 0;
      EXPECT_TRUE(bot_->CheckZoom(c.distance));
      EXPECT_EQ(Buttons() & kButtonAttack2, 0);
    }
  }
}

TEST_F(FiringTest, RecoilPausesStartAt272Units) {
  bot_->difficulty = 4;  // m = 0
  tweaks_.maxRecoil = 5;
  Hold(kM4a1, kWeaponRifle);
  bot_->entity->v.punchangle[0] = -3.0f;  // tan(3 deg) x 272 = 14.3 > 5 + 2
  bot_->thinkInterval = 0.0f;
  EXPECT_FALSE(bot_->CheckRecoilPause(271.0f));
  EXPECT_TRUE(bot_->CheckRecoilPause(272.0f));
  EXPECT_NEAR(bot_->recoilPauseTime - Now(), 0.38f, 0.001f);  // d = 0.38, m = 0 adds nothing
  // While the pause runs it holds at any distance beyond zero.
  EXPECT_TRUE(bot_->CheckRecoilPause(100.0f));
  // Beyond 544 the pause is longer; a small punch pauses nothing.
  Clear();
  EXPECT_TRUE(bot_->CheckRecoilPause(600.0f));
  EXPECT_NEAR(bot_->recoilPauseTime - Now(), 0.55f, 0.001f);
  Clear();
  bot_->entity->v.punchangle[0] = -0.5f;  // tan(0.5 deg) x 600 = 5.2 < 5 + 3
  EXPECT_FALSE(bot_->CheckRecoilPause(600.0f));
  // A sniper rifle and a running keep-firing window never pause.
  bot_->entity->v.punchangle[0] = -3.0f;
  bot_->keepFiringTimer.set(1.0f);
  EXPECT_FALSE(bot_->CheckRecoilPause(600.0f));
  Clear();
  bot_->currentWeaponType = kWeaponSniper;
  EXPECT_FALSE(bot_->CheckRecoilPause(600.0f));
  // An automatic weapon in a pause does not press Fire.
  Hold(kM4a1, kWeaponRifle);
  bot_->entity->v.punchangle[0] = -3.0f;
  bot_->FireWeapon(600, kM4a1, Position(kM4a1));
  EXPECT_EQ(Buttons() & kButtonAttack, 0);
  bot_->entity->v.punchangle[0] = 0.0f;
  Clear();
  bot_->FireWeapon(600, kM4a1, Position(kM4a1));
  EXPECT_NE(Buttons() & kButtonAttack, 0);
}

TEST_F(FiringTest, ATeammateInTheLineOfFireBlocksOnlyWithFriendlyFire) {
  Bot* mate = ReadyBot("Mate", 0);
  ASSERT_NE(mate, nullptr);
  mate->thinkAllowed = false;
  Put(mate->entity, 300, 0, 36);
  mate->entity->v.health = 100.0f;
  ClientTable& clients = ClientTable::instance();
  clients.Refresh();
  bot_->viewAngles = tstd::Vec3D(0, 0, 0);  // facing +x
  bot_->team = 0;
  bot_->lookAt = tstd::Vec3D(1000, 0, 53);
  Hold(kM4a1, kWeaponRifle);
  SetGameVariable("mp_friendlyfire", "1");
  bot_->FireWeapons();
  EXPECT_TRUE(bot_->friendInLineOfFire);
  EXPECT_EQ(Buttons() & kButtonAttack, 0);
  SetGameVariable("mp_friendlyfire", "0");
  Clear();
  bot_->FireWeapons();
  EXPECT_FALSE(bot_->friendInLineOfFire);
  EXPECT_NE(Buttons() & kButtonAttack, 0);
  // Friendly fire on, the teammate off to the side: nothing blocks.
  SetGameVariable("mp_friendlyfire", "1");
  Put(mate->entity, 0, 400, 36);
  clients.Refresh();
  Clear();
  bot_->FireWeapons();
  EXPECT_FALSE(bot_->friendInLineOfFire);
  SetGameVariable("mp_friendlyfire", "0");
}

TEST_F(FiringTest, AClosePlayerFacingAwayIsStabbedMostOften) {
  cv("stab_close_enemies").SetFloat(1.0f);
  Put(target_->entity, 60, 0, 36);
  struct Case {
    int difficulty;
    float enemyYaw;  // 180 faces the bot, 0 turns its back
    float health;
    double stabs;
  } cases[] = {
      {4, 180.0f, 100.0f, 0.0}, {4, 90.0f, 100.0f, 0.45},
      {4, 0.0f, 100.0f, 0.9},   {0, 0.0f, 100.0f, 0.225},  // the outer roll: max(0 x 25, 25) percent
      {4, 0.0f, 80.0f, 0.0},                               // hurt: no stab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " yaw " << c.enemyYaw << " health "
                                    << c.health);
    bot_->difficulty = c.difficulty;
    bot_->health = c.health;
    target_->entity->v.v_angle[1] = c.enemyYaw;
    int stabs = 0;
    const int runs = 2000;
    for (int i = 0; i < runs; ++i) {
      Hold(kM4a1, kWeaponRifle);
      bot_->lookAt = tstd::Vec3D(60, 0, 53);
      bot_->lastShotTime = 5.0f;
      bot_->stabTimer.clear();
      bot_->FireWeapons();
      // The knife is not in hand: choosing it switches to it; otherwise the rifle fires.
      const bool stabbed = bot_->lastShotTime == -1.0f;
      stabs += stabbed ? 1 : 0;
      EXPECT_EQ((Buttons() & kButtonAttack) != 0, !stabbed);
    }
    EXPECT_NEAR(static_cast<double>(stabs) / runs, c.stabs, 0.04);
  }
  // The decision sticks to the enemy until its timer runs out.
  bot_->difficulty = 4;
  bot_->health = 100.0f;
  target_->entity->v.v_angle[1] = 180.0f;
  Hold(kM4a1, kWeaponRifle);
  bot_->stabTarget = target_->entity;
  bot_->stabChosen = true;
  bot_->stabTimer.set(1.0f);
  bot_->lastShotTime = 5.0f;
  bot_->FireWeapons();
  EXPECT_EQ(bot_->lastShotTime, -1.0f);
  cv("stab_close_enemies").Revert();
}

TEST_F(FiringTest, WithoutAmmunitionTheBotReloadsSwitchesOrTakesTheKnife) {
  // An empty rifle in hand with a reserve: the reload of the primary is asked for.
  Hold(kM4a1, kWeaponRifle, 0);
  bot_->reserveAmmo[config().weapon_properties[kM4a1].ammo_index] = 60;
  bot_->reloadState = 0;
  bot_->lookAt = tstd::Vec3D(1000, 0, 53);
  bot_->FireWeapons();
  EXPECT_EQ(bot_->reloadState, 1);
  EXPECT_EQ(Buttons() & kButtonAttack, 0);
  // An empty pistol in hand: the secondary's reload.
  Hold(kUsp, kWeaponPistol, 0);
  bot_->reserveAmmo[config().weapon_properties[kUsp].ammo_index] = 24;
  bot_->reloadState = 0;
  bot_->FireWeapons();
  EXPECT_EQ(bot_->reloadState, 2);
  // Nothing loaded and nothing to reload: the knife is taken.
  Hold(kUsp, kWeaponPistol, 0);
  for (int& r : bot_->reserveAmmo) r = 0;
  bot_->FireWeapons();
  EXPECT_EQ(bot_->lastShotTime, -1.0f);
  EXPECT_GE(bot_->weaponSwitchTime.stamp, 0.0f);
}

}  // namespace
}  // namespace bot::test
