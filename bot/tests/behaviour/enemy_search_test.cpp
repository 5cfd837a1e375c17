// Enemy search: the visibility table, the notice meters, choosing and keeping an enemy, the kill tail and the
// shots through a wall, with a scripted human enemy in front of a bot facing +x.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_type.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

class EnemySearchTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    cv("use_engine_pvs_check").SetFloat(0.0f);
    cv("notice_model").SetFloat(0.0f);
    cv("check_darkness").SetFloat(0.0f);  // the fixture's nodes have no measured light
    bot_ = ReadyBot("Watcher", 0);
    ASSERT_NE(bot_, nullptr);
    bot_->entity->v.flags |= kFlagOnGround;
    bot_->alive = true;
    bot_->team = 0;
    bot_->difficulty = 4;
    bot_->thinkAllowed = false;  // the tests call the search themselves
    roster().OnNewRound();       // no team call times left from another test
    bot_->thinkAllowed = false;
    FaceEast(*bot_, 0, 0);
  }
  void TearDown() override {
    for (const char* name : {"use_engine_pvs_check", "notice_model", "check_enemy_rendering",
                             "check_enemy_invincibility", "check_darkness", "radio_mode", "shoots_thru_walls"})
      cv(name).Revert();
    GameState::instance().grenades.clear();
    BehaviourTest::TearDown();
  }
  Edict* Enemy(const char* name, float x, float y) {
    Edict* e = E().ConnectHuman(name, "127.0.0.1");
    e->v.health = 100.0f;
    e->v.deadflag = 0;
    e->v.solid = 3;
    e->v.takedamage = 2.0f;
    e->v.movetype = kMoveWalk;
    e->v.rendermode = 0;
    Move(e, x, y);
    SetTeam(e, 1);
    return e;
  }
  void Move(Edict* e, float x, float y, float z = 36.0f) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    ClientTable::instance().Refresh();
    for (int i = 1; i < ClientTable::kSlots; ++i)
      if (ClientTable::instance().entry(i).entity == e) ClientTable::instance().entry(i).team = 1;
    SetTeam(e, 1);
  }
  void Wall(float x, float thickness, float top = 200.0f) {
    E().world.Add(Box{{x, -300.0f, 0.0f}, {x + thickness, 300.0f, top}});
  }
  // A teammate of the bot standing at the point, alive, not thinking.
  Bot* Mate(const char* name, float x, float y) {
    Bot* b = ReadyBot(name, 0);
    if (b == nullptr) return nullptr;
    b->team = 0;
    b->alive = true;
    b->thinkAllowed = false;
    b->entity->v.origin[0] = x;
    b->entity->v.origin[1] = y;
    b->entity->v.origin[2] = 36.0f;
    return b;
  }
  Bot* bot_ = nullptr;
};

TEST_F(EnemySearchTest, VisibilityTable) {
  Edict* e = Enemy("Target", 500, 0);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 4 | 2) << "origin and head";
  Move(e, -500, 0);
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "behind the bot";
  Move(e, 500, 0);

  // Smoke between: only landed smoke with the checks at 2 hides.
  Edict* g = E().edicts.Allocate();
  g->v.classname = E().strings.Alloc("grenade");
  GameState::instance().grenades.push(ActiveGrenade{g, kGrenadeSmoke, tstd::Vec3D(250, 0, 50)});
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "smoke still in flight";
  g->v.flags |= kFlagOnGround;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "landed smoke";
  cv("smoke_grenade_checks").SetFloat(1.0f);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  cv("smoke_grenade_checks").Revert();
  GameState::instance().grenades.clear();

  e->v.flags |= kFlagNoTarget;
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 0);
  e->v.flags &= ~kFlagNoTarget;

  // Rendering tricks count only with their check on.
  e->v.rendermode = 2;
  e->v.renderamt = 10.0f;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  cv("check_enemy_rendering").SetFloat(1.0f);
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "nearly transparent";
  e->v.weapons = 1 << 28;
  e->v.button = kButtonAttack;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "an armed enemy that fires shows";
  e->v.button = 0;
  e->v.weapons = 0;
  e->v.renderamt = 50.0f;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "dim and not firing";
  e->v.renderamt = 255.0f;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  e->v.rendermode = 0;

  cv("check_enemy_invincibility").SetFloat(1.0f);
  e->v.takedamage = 0.0f;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "takes no damage";
  e->v.takedamage = 2.0f;
  e->v.flags |= kFlagGodMode;
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  e->v.flags &= ~kFlagGodMode;
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
}

TEST_F(EnemySearchTest, BodyPartOrder) {
  Edict* e = Enemy("Target", 500, 0);
  // A low wall hides the origin (the line crosses x = 250 at z 44.5) but not the head (z 57).
  Wall(250, 8, 56);
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 2);
  EXPECT_FLOAT_EQ(bot_->enemyAimPoint.z, 61.0f) << "the end of the line that found the head";
}

TEST_F(EnemySearchTest, SideFoundWhenOriginHeadAndFeetAreHidden) {
  Edict* e = Enemy("Target", 500, 0);
  // A narrow pillar in front of the enemy covers the centre line only.
  E().world.Add(Box{{480.0f, -5.0f, 0.0f}, {490.0f, 5.0f, 200.0f}});
  EXPECT_TRUE(bot_->IsEnemyVisible(e));
  EXPECT_EQ(bot_->visibleParts, 8);
  EXPECT_GT(bot_->enemyAimPoint.y, 0.0f) << "left first";
}

TEST_F(EnemySearchTest, DarknessHidesANewEnemyOnly) {
  cv("check_darkness").SetFloat(1.0f);
  graph().nodes.clear();
  Node n{};
  n.origin = tstd::Vec3D(500, 0, 36);
  n.light = 2.0f;
  for (Link& l : n.links) l.index = -1;
  graph().nodes.push(n);
  Edict* e = Enemy("Target", 500, 0);
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  bot_->enemy = e;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "the current enemy stays in sight";
  bot_->enemy = nullptr;
  Frame(0.2);
  e->v.effects |= kEffectDimLight;
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "its flashlight shows it";
}

TEST_F(EnemySearchTest, NoticeMeter) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->visibleParts = 4 | 2;
  e->v.button = kButtonAttack;
  EXPECT_FALSE(bot_->NoticeEnemy(e)) << "the first sighting creates the meter";
  Frame(0.005);
  EXPECT_FALSE(bot_->NoticeEnemy(e));
  Frame(0.006);
  EXPECT_TRUE(bot_->NoticeEnemy(e)) << "a firing enemy after 0.011 s";

  // A still, distant enemy showing only its head: 12 / 11 x 0.8 x 0.6 x 1.15 = 0.6 a second.
  Edict* far = Enemy("Far", 2000, 0);
  bot_->visibleParts = 2;
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  double waited = 0.0;
  while (!bot_->NoticeEnemy(far) && waited < 5.0) {
    Frame(0.1);
    waited += 0.1;
  }
  EXPECT_GT(waited, 1.5);
  EXPECT_LT(waited, 1.8);

  // A gap above one second restarts the meter.
  Frame(1.1);
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  Frame(0.1);
  EXPECT_FALSE(bot_->NoticeEnemy(far));

  // The map empties once it holds more than 31 entries.
  for (int i = 0; i < 32; ++i) bot_->noticeMeters.push(Bot::NoticeMeter{1000 + i, 0.0f, 0.0f});
  EXPECT_FALSE(bot_->NoticeEnemy(far));
  EXPECT_EQ(bot_->noticeMeters.length(), 1u);
}

TEST_F(EnemySearchTest, NearerEnemyWinsFirstSlotOnATie) {
  Edict* a = Enemy("First", 500, 100);
  Edict* b = Enemy("Second", 500, -100);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, a) << "tie: the first slot";
  EXPECT_NE(bot_->senseFlags & kSenseSee, 0u);
  EXPECT_NE(bot_->aimFlags & kAimEnemy, 0u);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  Move(b, 400, -100);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, b);
}

TEST_F(EnemySearchTest, EngagementAndKeepTimer) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->reactionTime = 0.4f;
  bot_->currentWeaponType = kWeaponRifle;
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, e);
  EXPECT_NEAR(bot_->enemyReaction.remaining(), 0.4f, 0.01f);
  EXPECT_EQ(bot_->reactionTime, 0.0f);
  EXPECT_NEAR(bot_->enemyUpdateTimer.remaining(), 0.85f, 0.01f);
  EXPECT_EQ(bot_->lastEnemy, e);
  EXPECT_FLOAT_EQ(bot_->lastEnemyOrigin.x, 500.0f);
  // Kept without a full search: a nearer enemy appearing meanwhile is not taken.
  Enemy("Nearer", 300, 50);
  Frame(0.1);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, e);
  bot_->currentWeaponType = kWeaponMelee;
  Frame(0.1);
  bot_->UpdateEnemy();
  EXPECT_NEAR(bot_->enemyUpdateTimer.remaining(), 1.25f, 0.01f) << "a knife keeps longer";
}

TEST_F(EnemySearchTest, SpottedCallRateLimit) {
  cv("radio_mode").SetFloat(2.0f);
  Edict* a = Enemy("A", 500, 0);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  // A second new enemy within 2 s of the call makes none.
  Move(a, -500, 0);
  Enemy("B", 500, 50);
  Frame(1.0);
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  cv("radio_mode").SetFloat(1.0f);
  Frame(2.1);
  bot_->enemy = nullptr;
  bot_->aliveTeammates = 1;  // chatter is only pushed with someone to hear it
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemyCountReports, 1);
  EXPECT_EQ(bot_->queuedRadio, 22) << "mode 1 pushes the chatter event";
}

TEST_F(EnemySearchTest, KillTail) {
  Edict* e = Enemy("Target", 500, 0);
  bot_->aggression = 0.1f;
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, e);
  e->v.health = 0.0f;
  e->v.deadflag = 2;
  ClientTable::instance().Refresh();
  Frame(0.05);
  EXPECT_TRUE(bot_->LookupEnemies()) << "keeps firing briefly";
  EXPECT_EQ(bot_->enemy, nullptr);
  EXPECT_EQ(bot_->lastEnemy, e);
  EXPECT_NEAR(bot_->keepFiringTimer.remaining(), 0.15f, 0.01f);
  EXPECT_NE(bot_->senseFlags & kSenseSuspect, 0u);

  // An enemy last seen half a second before it died leaves no tail once the timer has run out.
  e->v.health = 100.0f;
  e->v.deadflag = 0;
  ClientTable::instance().Refresh();
  Frame(0.3);
  bot_->enemy = e;
  bot_->enemySeenTime.stamp = static_cast<float>(clock_) - 0.5f;
  e->v.health = 0.0f;
  e->v.deadflag = 2;
  Move(e, -500, 0);
  EXPECT_FALSE(bot_->LookupEnemies());

  // A sniper never keeps firing at the body.
  bot_->enemy = e;
  bot_->enemySeenTime.start();
  bot_->currentWeaponType = kWeaponSniper;
  EXPECT_FALSE(bot_->LookupEnemies());
}

TEST_F(EnemySearchTest, KeepsAHiddenEnemyThroughAWallByRoll) {
  cv("shoots_thru_walls").SetFloat(1.0f);
  bot_->currentWeapon = 18;  // power 3
  DifficultyTweaks tweaks = *bot_->difficultyData;
  tweaks.seenThruWallChance = 100;
  bot_->difficultyData = &tweaks;
  Edict* e = Enemy("Target", 500, 0);
  Wall(300, 16);
  // A chance of 100 is first narrowed to [25, 100]: about 62 of 100 rolls keep the hidden enemy.
  int kept = 0;
  for (int trial = 0; trial < 60; ++trial) {
    Frame(0.3);
    bot_->enemy = e;
    bot_->senseFlags |= kSenseSee;
    bot_->enemyUpdateTimer.clear();
    bot_->wallShotTimer.clear();
    bot_->wallShotRollTimer.clear();
    bot_->penetrationCacheTimer.clear();
    bot_->aimFlags = 0;
    if (!bot_->LookupEnemies()) {
      EXPECT_EQ(bot_->lastEnemy, e);
      continue;
    }
    ++kept;
    EXPECT_EQ(bot_->enemy, e);
    EXPECT_NE(bot_->aimFlags & kAimLast, 0u);
    EXPECT_GE(bot_->wallShotTimer.remaining(), 0.99f);
    EXPECT_LE(bot_->wallShotTimer.remaining(), 1.51f);
    EXPECT_GE(bot_->wallShotRollTimer.remaining(), 0.74f);
    // While the wall shot runs the enemy stays without a roll, and the shot is not lengthened.
    const float shot = bot_->wallShotTimer.remaining();
    Frame(0.1);
    EXPECT_TRUE(bot_->LookupEnemies());
    EXPECT_NEAR(bot_->wallShotTimer.remaining(), shot - 0.1f, 0.01f);
  }
  EXPECT_GT(kept, 20);
  EXPECT_LT(kept, 55);
  bot_->difficultyData = nullptr;
}

TEST_F(EnemySearchTest, TheViewVolumeSphereFollowsTheStance) {
  // The bot's volume is 75 degrees wide with a 16:9 height, so its top plane through the eyes rises at
  // atan(tan(37.5) / 1.7777778) while the 90-degree view cone still holds points well above it. An enemy whose
  // origin lies 48 units above that plane is inside with the standing sphere (39.4 + 16 >= 48) and outside with
  // the ducking one (24.1 + 16 < 48).
  const double rise = std::atan(std::tan(37.5 * 3.14159265358979 / 180.0) / (16.0 / 9.0));
  const double x = 500.0;
  const double above = (48.0 + x * std::sin(rise)) / std::cos(rise);
  Edict* e = Enemy("High", static_cast<float>(x), 0);
  Move(e, static_cast<float>(x), 0, static_cast<float>(53.0 + above));
  ASSERT_TRUE(bot_->IsInViewCone(tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2])));
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "standing";
  e->v.flags |= kFlagDucking;
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "ducking";
  // 36 units above the plane both spheres reach.
  Move(e, static_cast<float>(x), 0, static_cast<float>(53.0 + (36.0 + x * std::sin(rise)) / std::cos(rise)));
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "ducking, closer to the plane";
}

TEST_F(EnemySearchTest, DarknessByNodeLightSkyAndTheEnemysOwnLight) {
  cv("check_darkness").SetFloat(1.0f);
  graph().nodes.clear();
  Node n{};
  n.origin = tstd::Vec3D(500, 0, 36);
  for (Link& l : n.links) l.index = -1;
  graph().nodes.push(n);
  struct Case {
    const char* what;
    float light;
    const char* sky;  // each colour component
    bool firing, armed, goggles, hidden;
  };
  const Case cases[] = {
      {"pitch dark under any sky", 2, "255", false, false, false, true},
      {"dim under a dark sky", 20, "40", false, false, false, true},
      {"dim under a bright sky", 20, "60", false, false, false, false},
      {"dim, the sky's average just at 50", 20, "50", false, false, false, true},
      {"lit", 31, "0", false, false, false, false},
      {"light 30 under a dark sky: neither below 3 nor below 25", 30, "0", false, false, false, false},
      {"an armed enemy that fires shows", 2, "0", true, true, false, false},
      {"firing without a gun does not", 2, "0", true, false, false, true},
      {"night vision sees it", 2, "0", false, false, true, false},
  };
  Edict* e = Enemy("Target", 500, 0);
  for (const Case& c : cases) {
    for (const char* name : {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"}) E().cvars.Define(name, c.sky);
    graph().nodes[0].light = c.light;
    e->v.button = c.firing ? kButtonAttack : 0;
    e->v.weapons = c.armed ? 1 << 28 : 0;
    bot_->nightVisionOn = c.goggles;
    Frame(0.2);  // past the cached answer
    EXPECT_EQ(bot_->IsEnemyVisible(e), !c.hidden) << c.what;
  }
  bot_->nightVisionOn = false;
  e->v.button = 0;
  // The answer is kept for 0.1 s for the same entity nearby, even when the light changes meanwhile.
  graph().nodes[0].light = 2.0f;
  Frame(0.2);
  EXPECT_FALSE(bot_->IsEnemyVisible(e));
  graph().nodes[0].light = 200.0f;
  Move(e, 500, 60);
  EXPECT_FALSE(bot_->IsEnemyVisible(e)) << "cached within 64 units";
  Move(e, 500, 70);
  EXPECT_TRUE(bot_->IsEnemyVisible(e)) << "a new point beyond 64 units";
}

TEST_F(EnemySearchTest, AShieldProtectedEnemyIsOnlyAFallback) {
  Edict* shield = Enemy("Shield", 300, 0);
  shield->v.weaponanim = 6;
  shield->v.viewmodel = E().strings.Alloc("models/shield/v_shield_usp.mdl");
  shield->v.v_angle[1] = shield->v.angles[1] = 180.0f;  // facing the bot
  shield->v.fov = 90.0f;
  Edict* far = Enemy("Far", 700, 100);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, far) << "the farther enemy without a shield";
  // Once the other is gone the shield carrier is taken after all.
  Move(far, -700, 0);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, shield);
  // Turned away, the shield protects nothing.
  Move(far, 700, 100);
  shield->v.v_angle[1] = shield->v.angles[1] = 0.0f;
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, shield) << "the nearer one";
}

TEST_F(EnemySearchTest, ATeammatesThreatTakesOverForOneAndAHalfSeconds) {
  Bot* mate = Mate("Mate", 0, 400);
  ASSERT_NE(mate, nullptr);
  Edict* near = Enemy("Near", 500, 0);
  Edict* threat = Enemy("Threat", 700, 250);
  // Ours: 800 / 628 = 1.27 with nobody else on it; theirs: 1.5 (the mate) + 800 / 871 + 2 (it fires) + 0.5.
  threat->v.button = kButtonAttack;
  mate->enemy = threat;
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, threat);
  EXPECT_NEAR(bot_->protectTeammateTimer.remaining(), 1.5f, 0.01f);
  // Within the timer a new search keeps the nearer enemy.
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  Frame(1.0);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, near);
  Frame(0.6);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, threat) << "the timer has passed";
  // An enemy two bots already fight needs no help.
  Bot* other = ReadyBot("Other", 0);
  ASSERT_NE(other, nullptr);
  other->team = 0;
  other->alive = true;
  other->thinkAllowed = false;
  other->enemy = threat;
  Frame(1.6);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, near) << "two bots already fight it";
  // Beyond 900 units the mate is not protected.
  other->enemy = nullptr;
  mate->entity->v.origin[1] = 950.0f;
  Frame(1.6);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, near) << "a mate too far away";
}

TEST_F(EnemySearchTest, TheEngagedEnemyKeepsItsOwnPartsAndAimPoint) {
  // Every test of another player rewrites the parts and the aim point; the one engaged must come out with its own:
  // a nearer enemy hidden behind the wall is tested after the visible one was taken, a teammate's hidden enemy in
  // the protect step, and the shield carrier taken as the fallback.
  Bot* mate = Mate("Mate", 0, -400);
  ASSERT_NE(mate, nullptr);
  E().world.Add(Box{{150.0f, 40.0f, 0.0f}, {160.0f, 140.0f, 200.0f}});  // hides (300, 150) from the bot
  Edict* seen = Enemy("Seen", 500, 0);
  Edict* hidden = Enemy("Hidden", 300, 150);
  ASSERT_FALSE(bot_->IsEnemyVisible(hidden));
  // A fresh full search, the protect step free to switch: the enemy it engages.
  auto search = [&] {
    bot_->enemy = nullptr;
    bot_->enemyUpdateTimer.clear();
    bot_->protectTeammateTimer.clear();
    Frame(0.2);
    bot_->UpdateEnemy();
    return bot_->enemy;
  };
  struct Case {
    const char* name;
    bool protect;  // the mate fights the hidden one
    bool shield;   // the seen one raises its shield at the bot
  };
  for (const Case& c : {Case{"a nearer hidden enemy", false, false}, Case{"a teammate's hidden enemy", true, false},
                        Case{"the shield carrier taken as the fallback", false, true}}) {
    SCOPED_TRACE(c.name);
    mate->enemy = c.protect ? hidden : nullptr;
    seen->v.weaponanim = c.shield ? 6 : 0;
    seen->v.viewmodel = E().strings.Alloc(c.shield ? "models/shield/v_shield_usp.mdl" : "models/v_usp.mdl");
    seen->v.v_angle[1] = seen->v.angles[1] = 180.0f;  // facing the bot
    seen->v.fov = 90.0f;
    ASSERT_EQ(search(), seen);
    EXPECT_EQ(bot_->visibleParts, 4 | 2) << "origin and head of the enemy engaged";
    EXPECT_NEAR(bot_->enemyAimPoint.x, 500.0f, 1.0f);
    EXPECT_NEAR(bot_->enemyAimPoint.y, 0.0f, 1.0f);
  }
  // A switch to a teammate's visible enemy takes that one's parts and aim point.
  Edict* threat = Enemy("Threat", 700, -250);
  threat->v.button = kButtonAttack;
  seen->v.weaponanim = 0;
  mate->enemy = threat;
  ASSERT_EQ(search(), threat);
  EXPECT_NE(bot_->visibleParts, 0);
  EXPECT_NEAR(bot_->enemyAimPoint.x, 700.0f, 1.0f);
  EXPECT_NEAR(bot_->enemyAimPoint.y, -250.0f, 1.0f);
}

TEST_F(EnemySearchTest, AFiringBotSharesItsSightingWithTeammatesWhoWatchIt) {
  Bot* watcher = ReadyBot("Watching", 0);
  Bot* away = ReadyBot("LookingAway", 0);
  ASSERT_NE(watcher, nullptr);
  ASSERT_NE(away, nullptr);
  for (Bot* b : {watcher, away}) {
    b->team = 0;
    b->alive = true;
    b->thinkAllowed = false;
    b->entity->v.origin[0] = -300.0f;
    b->entity->v.origin[2] = 36.0f;
    b->entity->v.view_ofs[2] = 17.0f;
    b->entity->v.fov = 90.0f;
  }
  watcher->entity->v.origin[1] = 40.0f;
  away->entity->v.origin[1] = -40.0f;
  watcher->entity->v.v_angle[1] = 0.0f;  // towards the bot
  away->entity->v.v_angle[1] = 180.0f;
  Edict* e = Enemy("Target", 500, 0);

  // Not firing: nothing is shared.
  bot_->lastButtons = 0;
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, e);
  EXPECT_EQ(watcher->lastEnemy, nullptr);

  Edict* second = Enemy("Second", 400, -60);
  bot_->lastButtons = kButtonAttack;
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, second);
  EXPECT_EQ(watcher->lastEnemy, second);
  EXPECT_FLOAT_EQ(watcher->lastEnemyOrigin.x, 400.0f);
  EXPECT_EQ(watcher->senseFlags & (kSenseHear | kSenseSuspect), kSenseHear | kSenseSuspect);
  EXPECT_NE(watcher->aimFlags & kAimLast, 0u);
  EXPECT_LT(watcher->enemySeenTime.elapsed(), 0.01f);
  EXPECT_EQ(away->lastEnemy, nullptr) << "the bot is outside its view cone";

  // A teammate that saw an enemy of its own lately is left alone.
  watcher->lastEnemy = nullptr;
  Frame(1.0);
  Move(second, -800, 0);
  Edict* third = Enemy("Third", 450, 30);
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  ASSERT_EQ(bot_->enemy, third);
  EXPECT_EQ(watcher->lastEnemy, nullptr) << "it saw one a second ago";
}

TEST_F(EnemySearchTest, CalmBotsReloadAndSnipersZoomOut) {
  struct Case {
    const char* what;
    uint32_t aim;
    double since_seen;  // seconds since the last sighting; < 0 for never
    bool remembered, round_ended;
    int32_t task;
    int32_t reload;
  };
  const Case cases[] = {
      {"walking calmly", kAimNav, -1, false, false, kTaskNormal, 1},
      {"camping calmly", kAimCamp | kAimPredict, 4.0, false, false, kTaskNormal, 1},
      {"seen an enemy lately", kAimNav, 2.0, false, false, kTaskNormal, 0},
      {"still remembers one", kAimNav, 4.0, true, false, kTaskNormal, 0},
      {"looking at danger", kAimNav | kAimDanger, -1, false, false, kTaskNormal, 0},
      {"planting", kAimNav, -1, false, false, kTaskPlantBomb, 0},
      {"round over, whatever the aim", kAimDanger, 1.0, false, true, kTaskNormal, 1},
  };
  Edict* remembered = Enemy("Remembered", -900, 0);
  for (const Case& c : cases) {
    if (c.task == kTaskNormal) Lay(*bot_, {{kTaskNormal, 0, true}});
    else Lay(*bot_, {{kTaskNormal, 0, true}, {c.task, 80, false}});
    bot_->aimFlags = c.aim;
    bot_->enemy = nullptr;
    bot_->lastEnemy = c.remembered ? remembered : nullptr;
    bot_->lastEnemyOrigin = tstd::Vec3D();
    bot_->enemySeenTime.clear();
    if (c.since_seen >= 0) bot_->enemySeenTime.stamp = static_cast<float>(clock_ - c.since_seen);
    GameState::instance().round_ended = c.round_ended;
    bot_->reloadState = 0;
    bot_->LookupEnemies();
    EXPECT_EQ(bot_->reloadState, c.reload) << c.what;
  }
  GameState::instance().round_ended = false;
  // A busy reload state is left as it is.
  bot_->aimFlags = kAimNav;
  bot_->lastEnemy = nullptr;
  bot_->enemySeenTime.clear();
  bot_->reloadState = 2;
  bot_->LookupEnemies();
  EXPECT_EQ(bot_->reloadState, 2);

  // A zoomed sniper rifle: Fire2 once more than a second has passed since the zoom.
  bot_->currentWeaponType = kWeaponSniper;
  bot_->entityVars->fov = 40.0f;
  bot_->entityVars->button = 0;
  bot_->zoomTimer.set(-0.5f);
  bot_->LookupEnemies();
  EXPECT_EQ(bot_->entityVars->button & kButtonAttack2, 0) << "zoomed half a second ago";
  bot_->zoomTimer.set(-1.5f);
  bot_->LookupEnemies();
  EXPECT_NE(bot_->entityVars->button & kButtonAttack2, 0);
  bot_->entityVars->button = 0;
  bot_->zoomTimer.clear();
  bot_->LookupEnemies();
  EXPECT_NE(bot_->entityVars->button & kButtonAttack2, 0) << "never zoomed on the timer";
  // Not zoomed in: the timer is only cleared.
  bot_->entityVars->button = 0;
  bot_->entityVars->fov = 90.0f;
  bot_->zoomTimer.set(-1.5f);
  bot_->LookupEnemies();
  EXPECT_EQ(bot_->entityVars->button & kButtonAttack2, 0);
  EXPECT_TRUE(bot_->zoomTimer.passed());
  EXPECT_LT(bot_->zoomTimer.remaining(), -1e8f);
  // Other weapons keep their zoom.
  bot_->currentWeaponType = kWeaponRifle;
  bot_->entityVars->fov = 40.0f;
  bot_->zoomTimer.set(-1.5f);
  bot_->LookupEnemies();
  EXPECT_EQ(bot_->entityVars->button & kButtonAttack2, 0);
}

TEST_F(EnemySearchTest, FlashedBotsSeeOnlyFiringEnemiesFarOffWithTheDaddyRule) {
  Edict* e = Enemy("Far", 1500, 0);
  bot_->viewDistance = 1000.0f;
  bot_->maxViewDistance = 4096.0f;
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, nullptr) << "beyond the view distance";
  cv("whose_your_daddy").SetFloat(1.0f);
  bot_->enemyUpdateTimer.clear();
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, nullptr) << "a quiet enemy stays unseen";
  e->v.button = kButtonAttack;
  bot_->enemyUpdateTimer.clear();
  bot_->reactionTime = 0.4f;
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, e) << "a firing one is found up to the undisturbed distance";
  EXPECT_NEAR(bot_->enemyReaction.remaining(), 0.2f, 0.01f) << "half the reaction time";
  cv("whose_your_daddy").Revert();
  // While blinded nothing at all is found.
  bot_->enemy = nullptr;
  bot_->enemyUpdateTimer.clear();
  bot_->viewDistance = 4096.0f;
  bot_->blindTimer.set(1.0f);
  Move(e, 300, 0);
  bot_->UpdateEnemy();
  EXPECT_EQ(bot_->enemy, nullptr);
  EXPECT_EQ(bot_->senseFlags & kSenseSee, 0u);
}

}  // namespace
}  // namespace bot::test
