// Hearing enemies by their noises, the team's sightings and joining a teammate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

// Drives the bot's hearing, the team's sightings and the joining of a teammate by writing world
// state directly, calling one sense method and reading back the bot's fields. The fixture readies
// a living listener on team 0, and its noise helper connects a human and writes a noise into that
// human's client record, which the listening code then weighs. The later fixtures build on this
// one and lay a task stack first, because sightings and joining show up as a MoveTo task on top of
// Normal. The client table is shared by all tests, so the tear-down empties it before the base
// fixture goes.
class SensesTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = ReadyBot("Listener", 0);
    ASSERT_NE(bot_, nullptr);
    bot_->team = 0;
    bot_->alive = true;
    bot_->health = 100.0f;
    bot_->currentWeapon = 16;
    bot_->currentWeaponType = 2;
    // A fixed seed makes each random choice in a test repeat from run to run.
    bot_->random.seed(7);
    bot_->cooperation = 1.0f;
    SetTeam(bot_->entity, 0);
  }
  void TearDown() override {
    ClientTable::instance().Clear();
    BehaviourTest::TearDown();
  }
  // A human of the team at (x, y) whose noise began now, of the volume, kinds and length.
  Edict* Noisy(const char* name, int team, float x, float y, float volume, uint32_t kinds = 0x400,
               float seconds = 1.0f) {
    Edict* h = E().ConnectHuman(name, "10.0.0.9");
    h->v.origin[0] = x;
    h->v.origin[1] = y;
    h->v.origin[2] = 36.0f;
    h->v.health = 100.0f;
    SetTeam(h, team);
    ClientEntry* c = ClientTable::instance().find(h);
    EXPECT_NE(c, nullptr);
    c->origin = tstd::Vec3D(x, y, 36.0f);
    c->noise.position = c->origin;
    c->noise.volume = volume;
    c->noise.kinds = kinds;
    // Start and end hang on the engine clock, so a test ages a noise by moving that clock instead
    // of waiting.
    c->noise.startTime = E().globals()->time;
    c->noise.endTime = E().globals()->time + seconds;
    return h;
  }
  Bot* bot_ = nullptr;
};

TEST_F(SensesTest, AFootstepIsHeardWhileItsFadingVolumeCoversTheDistance) {
  // Volume 1000 over one second: full for 0.4 s, then 1000 x (1 - (t - 0.4) / 0.6).
  struct Case {
    float elapsed;
    bool heard;
  } cases[] = {{0.0f, true}, {0.4f, true}, {0.6f, true}, {0.67f, false}, {0.9f, false}, {1.2f, false}};
  // At 600 units the noise is lost when its volume falls below 600, which is at 0.64 s: after 0.6
  // s it is still 1000 x (1 - 0.2 / 0.6) = 667, after 0.67 s only 550.
  Edict* walker = Noisy("Walker", 1, 600.0f, 0.0f, 1000.0f);
  const float start = E().globals()->time;
  for (const Case& c : cases) {
    E().globals()->time = start + c.elapsed;
    // What the previous case heard is wiped, or a silent case would still find the walker here.
    bot_->heardEntity = nullptr;
    bot_->lastEnemy = nullptr;
    bot_->lastEnemyOrigin = tstd::Vec3D();
    bot_->senseFlags = 0;
    bot_->ListenForEnemies();
    EXPECT_EQ(bot_->heardEntity == walker, c.heard) << c.elapsed;
    EXPECT_EQ((bot_->senseFlags & kSenseHear) != 0, c.heard) << c.elapsed;
  }
}

// Each of the three sources is ruled out for one reason alone: its team, its no-target flag or its
// emptied client flags. Volume 2000 at roughly 300 units is loud enough, so distance cannot be
// what silences them.
TEST_F(SensesTest, OnlyLivingEnemiesStillOnTheServerAreHeard) {
  Edict* mate = Noisy("Mate", 0, 300.0f, 0.0f, 2000.0f);
  Edict* gone = Noisy("Gone", 1, 300.0f, 100.0f, 2000.0f);
  Edict* ghost = Noisy("Ghost", 1, 300.0f, -100.0f, 2000.0f);
  ghost->v.flags |= kFlagNoTarget;
  ClientTable::instance().find(gone)->flags = 0;  // left: the record stays behind
  bot_->ListenForEnemies();
  EXPECT_EQ(bot_->heardEntity, nullptr);
  EXPECT_EQ(bot_->lastEnemy, nullptr);
  EXPECT_EQ(bot_->senseFlags & kSenseHear, 0u);
  (void)mate;
}

TEST_F(SensesTest, ALoudKindOfNoiseWinsAtEqualDistance) {
  // Both connection orders are tried, so the winner cannot come from the order of records in the
  // client table.
  for (bool weightedFirst : {true, false}) {
    ClientTable::instance().Clear();
    SetTeam(bot_->entity, 0);
    Edict* shot = nullptr;
    if (weightedFirst) shot = Noisy("Shot", 1, 0.0f, 800.0f, 2000.0f, 0x80);
    Noisy("Step", 1, 0.0f, -800.0f, 2000.0f, 0x400);
    if (!weightedFirst) shot = Noisy("Shot2", 1, 0.0f, 800.0f, 2000.0f, 0x80);
    bot_->heardEntity = bot_->lastEnemy = nullptr;
    bot_->lastEnemyOrigin = tstd::Vec3D();
    bot_->ListenForEnemies();
    EXPECT_EQ(bot_->heardEntity, shot) << weightedFirst;
    // The sounds form a ring of eight whose head is the slot to be written next, so the newest
    // entry lies one behind it: with the head at 0 that is slot 7.
    const HeardSound& last = bot_->heardSounds[(bot_->heardSoundHead + 7) % 8];
    EXPECT_EQ(last.entity, shot);
    EXPECT_EQ(last.kinds, 0x80);
  }
}

TEST_F(SensesTest, TheHeardPositionErrorGrowsWithDistanceUpToACap) {
  // The target stands at the origin in x and y, so each returned coordinate is itself the error.
  Edict* target = Noisy("Target", 1, 0.0f, 0.0f, 10.0f);
  bot_->heardEntity = target;
  // The bound is 0.06 of the distance, 6 at 100 units and 120 at 2000, until it stops at 180. At
  // 4000 units it would otherwise be 240.
  for (auto [distance, bound] :
       {std::pair{2000.0f, 120.0f}, std::pair{4000.0f, 180.0f}, std::pair{10000.0f, 180.0f}, std::pair{100.0f, 6.0f}}) {
    float worst = 0.0f;
    for (int i = 0; i < 2000; ++i) {
      // The method takes the squared distance, not the distance.
      tstd::Vec3D p = bot_->GetHeardPosition(distance * distance);
      worst = std::max({worst, std::fabs(p.x), std::fabs(p.y)});
      ASSERT_FLOAT_EQ(p.z, 36.0f);
    }
    EXPECT_LE(worst, bound + 1e-3f) << distance;
    // The worst of 2000 draws must also come within 3 % of the bound, which shows that the error
    // really spreads that far and not just that it stays inside.
    EXPECT_GT(worst, bound * 0.97f) << distance;
  }
}

TEST_F(SensesTest, AHeardEnemyInPlainSightBecomesTheEnemy) {
  Edict* shooter = Noisy("Shooter", 1, 500.0f, 0.0f, 2000.0f, 0x200);
  bot_->ListenForEnemies();
  EXPECT_EQ(bot_->enemy, shooter);
  EXPECT_EQ(bot_->lastEnemy, shooter);
  EXPECT_NE(bot_->senseFlags & kSenseSee, 0u);
  // Hearing an enemy in view also restarts the seen timer, so its age is close to zero.
  EXPECT_LT(bot_->enemySeenTime.elapsed(), 0.01f);
}

// A heard enemy seen a moment ago behind a wall the weapon goes through: each roll against the row's chance either
// engages (suspicion, the aim on the last position, the shot timer) or only sets the retry timer; a wall too thick
// for the weapon asks for no roll.
TEST_F(SensesTest, AHeardEnemyBehindAThinWallIsShotThroughOnTheRowsRoll) {
  cv("shoots_thru_walls").set(1.0f);
  bot_->difficulty = 4;  // the penetration check's own roll always passes
  bot_->currentWeapon = 22;
  bot_->currentWeaponType = kWeaponRifle;
  const int32_t power = config().FindWeaponInfo(22).penetration;
  ASSERT_GT(power, 0);
  // The row is copied and the bot pointed at the copy, so changing the chance leaves the shared
  // difficulty row as it was.
  DifficultyTweaks row = *bot_->difficultyData;
  bot_->difficultyData = &row;
  struct Case {
    const char* name;
    // For the thick wall the limit is the root of power x 75^2, plus 16 to be clearly over it.
    // With a power of 2 that is 106 + 16 = 122 units, which still ends well before the target at x
    // = 500.
    float thickness;
    int32_t chance;
    // For the row with chance 100 about 200 x 0.625 = 125 engagements are expected, and the bounds
    // allow 30 either way.
    int low, high;  // engagements in 200 rolls
    bool rolled;
  };
  // With chance 100 a roll succeeds with 1/100 of a uniform draw from 25..100: 62.5 % on average.
  const Case cases[] = {{"never", 8.0f, 0, 0, 0, true},
                        {"often", 8.0f, 100, 95, 155, true},
                        {"too thick", std::sqrt(static_cast<float>(power) * 5625.0f) + 16.0f, 100, 0, 0, false}};
  Edict* hidden = Noisy("Hidden", 1, 500.0f, 0.0f, 2000.0f, 0x200);
  const size_t boxes = E().world.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(E().world.size(), boxes);
    E().world.Add(Box{{250.0f, -300.0f, -50.0f}, {250.0f + c.thickness, 300.0f, 300.0f}});
    row.heardThruWallChance = c.chance;
    int engaged = 0, rolls = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
      // Seeds 1 to 200 give 200 different rolls and the same count on each run.
      bot_->random.seed(seed);
      bot_->enemy = nullptr;
      bot_->lastEnemy = hidden;
      bot_->lastEnemyOrigin = tstd::Vec3D(500.0f, 0.0f, 36.0f);
      bot_->enemySeenTime.start();
      E().globals()->time += 2.0f;  // every timer and cache of the last roll has run out
      // The stamp is set after the clock has moved, so the enemy counts as seen exactly one second
      // ago.
      bot_->enemySeenTime.stamp = E().globals()->time - 1.0f;
      ClientEntry* noise = ClientTable::instance().find(hidden);
      ASSERT_NE(noise, nullptr);
      // The noise lasts one second and the clock has just jumped two, so it must begin anew or
      // nothing would be heard.
      noise->noise.startTime = E().globals()->time;
      noise->noise.endTime = E().globals()->time + 1.0f;
      bot_->senseFlags = 0;
      bot_->aimFlags = 0;
      bot_->ListenForEnemies();
      ASSERT_EQ(bot_->heardEntity, hidden);
      ASSERT_EQ(bot_->enemy, nullptr) << "the wall hides it";
      // A running retry timer is the trace a roll leaves, whether or not it succeeded.
      rolls += bot_->wallShotRollTimer.remaining() > 0.0f ? 1 : 0;
      if ((bot_->senseFlags & kSenseSuspect) != 0) {
        ++engaged;
        EXPECT_NE(bot_->aimFlags & kAimLast, 0u);
        EXPECT_GE(bot_->wallShotTimer.remaining(), 1.0f - 1e-3f);
      }
    }
    EXPECT_EQ(rolls, c.rolled ? 200 : 0);
    EXPECT_GE(engaged, c.low);
    EXPECT_LE(engaged, c.high);
    // This case's wall goes again. The size check at the top of the loop depends on it.
    E().world.RemoveLast();
  }
  cv("shoots_thru_walls").revert();
}

class SightingsTest : public SensesTest {
 protected:
  void SetUp() override {
    SensesTest::SetUp();
    // Volume 0 keeps this enemy silent, so the bot can learn of it through the team's sighting
    // alone.
    enemy_ = Noisy("Seen", 1, 0.0f, 0.0f, 0.0f);
    bot_->sightingTimer.clear();
  }
  Edict* enemy_ = nullptr;
};

TEST_F(SightingsTest, ASightingWithinReachSendsTheBotAndAFarOneDoesNot) {
  // The far case comes first and must leave the stack and the timer alone. The reach lies between
  // 2000 and 2100 units.
  for (auto [x, taken] : {std::pair{2100.0f, false}, std::pair{2000.0f, true}}) {
    Lay(*bot_, {{kTaskNormal, 20.0f, true}});
    bot_->lastEnemy = nullptr;
    bot_->sightingTimer.clear();
    roster().RecordTeamSighting(0, enemy_, tstd::Vec3D(x, 0.0f, 36.0f), 1);
    bot_->CheckTeamSightings();
    EXPECT_EQ(bot_->lastEnemy == enemy_, taken) << x;
    EXPECT_EQ(KindsOf(*bot_), taken ? "Normal MoveTo" : "Normal") << x;
    if (taken) {
      // The bot need not head for the exact spot: up to 64 units off along x is accepted.
      EXPECT_LE(std::fabs(bot_->moveToPosition.x - x), 64.0f);
      EXPECT_NE(bot_->senseFlags & kSenseSuspect, 0u);
      EXPECT_GE(bot_->sightingTimer.remaining(), 3.0f - 1e-3f);
    } else {
      EXPECT_LT(bot_->sightingTimer.remaining(), -1.0f) << "the timer is not restarted";
    }
  }
}

class JoinTest : public SensesTest {};

TEST_F(JoinTest, AnIdleBotJoinsOnlyADistantTeammate) {
  Bot* mate = ReadyBot("Mate", 0);
  ASSERT_NE(mate, nullptr);
  mate->team = 0;
  mate->alive = true;
  // The distance from which a teammate is worth joining lies between 1150 and 1300 units.
  for (auto [x, joins] : {std::pair{1150.0f, false}, std::pair{1300.0f, true}}) {
    mate->entity->v.origin[0] = x;
    Lay(*bot_, {{kTaskNormal, 20.0f, true}});
    bot_->joinTimer.clear();
    bot_->JoinTeammate();
    EXPECT_EQ(KindsOf(*bot_), joins ? "Normal MoveTo" : "Normal") << x;
    if (joins) {
      // Unlike a sighting, the move goes to the teammate's own position, without scatter.
      EXPECT_NEAR(bot_->moveToPosition.x, x, 0.01f);
      EXPECT_GE(bot_->joinTimer.remaining(), 4.0f - 1e-3f);
    } else {
      EXPECT_TRUE(bot_->joinTimer.passed()) << "it tries again on the next think";
    }
  }
}

}  // namespace
}  // namespace bot::test
