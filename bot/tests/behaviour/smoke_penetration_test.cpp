// The smoke line test and the wall penetration modes against walls of set thickness in the box world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

// Checks when smoke hides a line and when the bot may shoot through an obstacle. The smoke tests
// push grenades into the shared game state and ask a static line test, which adds up the length
// the line spends inside the clouds. The penetration tests stand a bot at the origin, put a box
// wall in front of it, choose a weapon and set the wall-shot variable to the mode wanted.
// Grenades, materials and that variable outlive a single test, so the tear-downs reset them before
// the base fixture goes.
class SmokeLineTest : public BehaviourTest {
 protected:
  void TearDown() override {
    GameState::instance().grenades.clear();
    BehaviourTest::TearDown();
  }
  // A smoke grenade that burst at the point (never the zero vector, which means no burst); landed unless told
  // otherwise.
  Edict* Smoke(float x, float y, float z, bool landed = true, int type = kGrenadeSmoke) {
    Edict* e = E().edicts.Allocate();
    e->v.classname = E().strings.Alloc("grenade");
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    if (landed) e->v.flags |= kFlagOnGround;
    // The burst position is stored apart from the entity's origin, so a test can change one and
    // leave the other.
    GameState::instance().grenades.push(ActiveGrenade{e, type, tstd::Vec3D(x, y, z)});
    return e;
  }
};

// With a radius of 240 the line is blocked from 0.7 x 240 = 168 units inside smoke. So 480, 200
// and 180 units block it, while 100 and 150 do not.
TEST_F(SmokeLineTest, InsideLengthAgainstSeventyPercentOfTheRadius) {
  const tstd::Vec3D from(-1000, 0, 100), to(1000, 0, 100);
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "no grenades at all";
  Smoke(0, 0, 100);
  EXPECT_TRUE(Bot::SmokeBlocksLine(from, to)) << "480 units through the centre";
  // A chord of 100 units: its distance from the centre is sqrt(240^2 - 50^2).
  GameState::instance().grenades.clear();
  // This is sqrt(55100), about 234.7 units, so the line just clips the edge of the cloud.
  float off = std::sqrt(240.0f * 240.0f - 50.0f * 50.0f);
  Smoke(0, off, 100);
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "a 100-unit graze";
  // Two grazes add up: 200 units inside in all.
  Smoke(500, off, 100);
  EXPECT_TRUE(Bot::SmokeBlocksLine(from, to));
  // A line that ends inside the cloud counts only the part it covers: 150 units.
  GameState::instance().grenades.clear();
  Smoke(0, 0, 100);
  EXPECT_FALSE(Bot::SmokeBlocksLine(tstd::Vec3D(-240, 0, 100), tstd::Vec3D(-90, 0, 100)));
  // From -240 to -60 the line covers 180 units of cloud, just above the 168 needed.
  EXPECT_TRUE(Bot::SmokeBlocksLine(tstd::Vec3D(-240, 0, 100), tstd::Vec3D(-60, 0, 100)));
}

// One grenade is taken through its states with a single condition changed at a time, so each
// answer hangs on that condition.
TEST_F(SmokeLineTest, OnlyLandedDrawnSmokeHides) {
  const tstd::Vec3D from(-1000, 0, 100), to(1000, 0, 100);
  Edict* flying = Smoke(0, 0, 100, false);
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "in flight";
  flying->v.flags |= kFlagOnGround;
  flying->v.effects |= kEffectNoDraw;
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "not drawn";
  flying->v.effects = 0;
  EXPECT_TRUE(Bot::SmokeBlocksLine(from, to));
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, from)) << "identical ends";
  GameState::instance().grenades.clear();
  Smoke(0, 0, 100, true, kGrenadeFlash);
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "not a smoke grenade";
  GameState::instance().grenades.clear();
  Smoke(0, 0, 100);
  // The entity still lies landed in the middle of the line. Only the zeroed burst vector keeps it
  // from hiding anything.
  GameState::instance().grenades[0].burst = tstd::Vec3D();
  EXPECT_FALSE(Bot::SmokeBlocksLine(from, to)) << "no burst position yet";
}

// At radius 240 a line passing 150 units off the centre would run through about 375 units of smoke
// and be blocked, so the miss below shows that the variable is really read.
TEST_F(SmokeLineTest, RadiusComesFromTheVariable) {
  Smoke(0, 0, 100);
  cv("smoke_grenade_radius").SetFloat(100.0f);
  // 200 units inside, above 70.
  EXPECT_TRUE(Bot::SmokeBlocksLine(tstd::Vec3D(-1000, 0, 100), tstd::Vec3D(1000, 0, 100)));
  // Passing 150 units off the centre misses a 100-unit cloud.
  EXPECT_FALSE(Bot::SmokeBlocksLine(tstd::Vec3D(-1000, 150, 100), tstd::Vec3D(1000, 150, 100)));
  cv("smoke_grenade_radius").Revert();
}

// The bot's eyes at (0, 0, 53); a wall across the x axis starting at x = 100; the target behind it.
class PenetrationTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = ReadyBot("Shooter", 0);
    ASSERT_NE(bot_, nullptr);
    EntityVars& v = bot_->entity->v;
    // Eyes at 36 + 17 = 53 match the height of the targets, so the line of fire is level and a
    // wall's thickness along x is the thickness the shot meets.
    v.origin[0] = v.origin[1] = 0.0f;
    v.origin[2] = 36.0f;
    v.view_ofs[2] = 17.0f;
    bot_->difficulty = 4;
    bot_->isThrowingGrenade = false;
  }
  void TearDown() override {
    config().materials.clear();
    cv("shoots_thru_walls").Revert();
    BehaviourTest::TearDown();
  }
  void Wall(float thickness, const char* texture = "", float at = 100.0f) {
    Box b{{at, -200.0f, 0.0f}, {at + thickness, 200.0f, 200.0f}};
    // Each face gets the texture, so the answer does not depend on which face a trace reports.
    for (std::string& t : b.textures) t = texture;
    E().world.Add(b);
  }
  // A negative power keeps the weapon's configured value, while 0 is a real setting that takes its
  // power away.
  void Hold(int weapon, int power = -1) {
    bot_->currentWeapon = weapon;
    if (power >= 0) config().FindWeaponInfo(weapon).penetration = power;
  }
  // A new world for the next case of a table.
  void Fresh() {
    // The bot is made anew here, so weapon, wall and materials must be set after this call, and a
    // bot pointer kept from before it is stale.
    TearDown();
    SetUp();
  }
  bool Mode(int mode, float target_x) {
    cv("shoots_thru_walls").SetFloat(static_cast<float>(mode));
    return bot_->IsPenetrableObstacle(tstd::Vec3D(target_x, 0.0f, 53.0f));
  }
  Bot* bot_ = nullptr;
};

struct ModeCase {
  const char* name;
  int mode;
  int power;
  float wall;  // thickness; 0 for no wall
  float target_x;
  bool expected;
};

// In thickness mode a wall passes while its square is at most power x 75^2: 75^2 = 5625 fits power
// 1, 76^2 = 5776 does not, and 100^2 = 10000 fits power 2's 11250. In the row about 800 units the
// wall ends at 116, so a target at 1000 is 884 beyond the exit. Plain view counts as penetrable in
// tracing mode alone.
TEST_F(PenetrationTest, ThicknessSteppingAndTracing) {
  const ModeCase cases[] = {
      {"thickness 75 power 1", 1, 1, 75, 300, true},
      {"thickness 76 power 1", 1, 1, 76, 300, false},
      {"thickness 100 power 2", 1, 2, 100, 300, true},
      {"thickness target beyond 800 from the exit", 1, 3, 16, 1000, false},
      {"thickness plain view", 1, 3, 0, 300, false},
      {"stepping power 1", 2, 1, 16, 200, false},
      {"stepping power 2 target close behind", 2, 2, 16, 200, true},
      {"stepping power 2 target far behind", 2, 2, 16, 300, false},
      {"stepping wall deeper than 48 steps", 2, 2, 50, 200, false},
      {"stepping plain view", 2, 2, 0, 200, false},
      {"tracing power 1 plain view", 3, 1, 0, 300, true},
      {"tracing power 1 one wall", 3, 1, 16, 300, false},
      {"tracing power 2 one wall", 3, 2, 16, 300, true},
      {"tracing power 2 wall beyond the budget", 3, 2, 200, 400, false},
      {"unknown mode", 5, 3, 0, 300, false},
  };
  for (const ModeCase& c : cases) {
    Fresh();
    Hold(17, c.power);
    if (c.wall > 0) Wall(c.wall);
    EXPECT_EQ(Mode(c.mode, c.target_x), c.expected) << c.name;
  }
}

// Mode 3 at power 1 in plain view is true by itself, so each refusal here comes from the roll, the
// power or the grenade flag.
TEST_F(PenetrationTest, DifficultyRollAndWeaponPower) {
  Hold(17, 1);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(Mode(3, 300)) << "difficulty 4 always runs the test";
  bot_->difficulty = 0;
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(Mode(3, 300)) << "difficulty 0 never";
  bot_->difficulty = 2;
  int passed = 0;
  for (int i = 0; i < 400; ++i) passed += Mode(3, 300) ? 1 : 0;
  // The bounds are 30 % and 70 % of 400 tries, wide enough for a chance near one half.
  EXPECT_GT(passed, 120);
  EXPECT_LT(passed, 280);
  bot_->difficulty = 4;
  Hold(17, 0);
  EXPECT_FALSE(Mode(3, 300)) << "a weapon without power";
  Hold(17, 1);
  bot_->isThrowingGrenade = true;
  EXPECT_FALSE(Mode(3, 300));
}

TEST_F(PenetrationTest, BuiltInPowers) {
  EXPECT_EQ(config().FindWeaponInfo(26).penetration, 2);  // deagle
  EXPECT_EQ(config().FindWeaponInfo(28).penetration, 2);  // a rifle
  EXPECT_EQ(config().FindWeaponInfo(18).penetration, 3);  // a sniper rifle
  // This weapon has no power of its own, which is why the tests that use it for other modes give
  // it one first.
  EXPECT_EQ(config().FindWeaponInfo(17).penetration, 0);
}

TEST_F(PenetrationTest, TableRows) {
  ASSERT_NE(Bot::FindPenetrationRow(18), nullptr);
  const PenetrationRow& awp = *Bot::FindPenetrationRow(18);
  EXPECT_EQ(awp.walls, 3);
  EXPECT_EQ(awp.step, 45);
  EXPECT_EQ(awp.range, 8000);
  const PenetrationRow& usp = *Bot::FindPenetrationRow(16);
  EXPECT_EQ(usp.walls, 1);
  EXPECT_EQ(usp.step, 15);
  EXPECT_EQ(usp.range, 500);
  const PenetrationRow& m249 = *Bot::FindPenetrationRow(20);
  EXPECT_EQ(m249.walls, 2);
  EXPECT_EQ(m249.range, 4000);
  // Weapons without a row give null, so a caller must check before reading the row.
  EXPECT_EQ(Bot::FindPenetrationRow(29), nullptr) << "the knife";
  EXPECT_EQ(Bot::FindPenetrationRow(6), nullptr) << "the bomb";
}

struct MaterialCase {
  const char* name;
  int weapon;
  float wall;
  const char* texture;
  float target_x;
  bool expected;
};

// Materials are matched by name regardless of case, CRETE01 against crete01, and the same 130
// units pass as wood but not as concrete. A wall from 100 to 400 swallows a target at 300, so
// there is no far side to come out of.
TEST_F(PenetrationTest, MaterialMode) {
  const MaterialCase cases[] = {
      {"awp through 20 units of concrete", 18, 20, "crete01", 300, true},
      {"awp in plain view", 18, 0, "", 300, false},
      {"awp through 130 units of soft wood", 18, 130, "wood01", 400, true},
      {"awp through 130 units of concrete", 18, 130, "crete01", 400, false},
      {"usp through 12 units of soft wood", 16, 12, "wood01", 300, true},
      {"usp through 12 units of concrete", 16, 12, "crete01", 300, false},
      {"usp through 12 units of an unknown texture counts as concrete", 16, 12, "nosuch", 300, false},
      {"usp beyond its range", 16, 12, "wood01", 600, true},
      {"a weapon the table lacks", 29, 12, "wood01", 300, false},
      {"the wall reaches the target", 18, 300, "wood01", 300, false},
  };
  for (const MaterialCase& c : cases) {
    Fresh();
    config().materials.push(TextureMaterial{'C', String("CRETE01")});
    config().materials.push(TextureMaterial{'W', String("wood01")});
    // All rows get power 2, so a refusal is not for want of weapon power.
    Hold(c.weapon, 2);
    if (c.wall > 0) Wall(c.wall, c.texture);
    EXPECT_EQ(Mode(4, c.target_x), c.expected) << c.name;
  }
  Fresh();
  // The range bound: the usp's hit point must lie within 500 units of the eyes.
  config().materials.push(TextureMaterial{'W', String("wood01")});
  Hold(16, 2);
  // The earlier row with a target at 600 passes because its wall stands at 100. Here the wall
  // itself starts at 520, past the 500 units.
  Wall(12, "wood01", 520.0f);
  EXPECT_FALSE(Mode(4, 600)) << "wall beyond the usp's range";
}

TEST_F(PenetrationTest, EmptyMaterialTableMeasuresThickness) {
  // No power is given, so the built-in 3 applies: the limit is 3 x 5625 = 16875, and 130^2 = 16900
  // is just over it.
  Hold(18);
  Wall(130, "wood01");
  EXPECT_FALSE(Mode(4, 400)) << "130^2 is above 3 x 75^2";
  // One entry is enough to switch from thickness to materials, and the same shot then passes.
  config().materials.push(TextureMaterial{'W', String("wood01")});
  EXPECT_TRUE(Mode(4, 400));
}

// A leading minus or plus takes the next character with it, so -0grate reads as grate, while -!
// leaves nothing and falls back to C. The rest must match a whole name: grates is not grate. The
// entries named - and ! are there to catch a prefix being mistaken for a name.
TEST_F(PenetrationTest, TextureNamesNeverReadPastTheirEnd) {
  config().materials.push(TextureMaterial{'G', String("grate")});
  config().materials.push(TextureMaterial{'M', String("-")});
  config().materials.push(TextureMaterial{'V', String("!")});
  struct Name {
    const char* text;
    char letter;
  } names[] = {{"", 'C'},       {"-", 'C'},      {"+", 'C'},       {"-0grate", 'G'}, {"+Agrate", 'G'},
               {"{grate", 'G'}, {"~GRATE", 'G'}, {"!", 'V'},       {"-!", 'C'},      {"-0!grate", 'G'},
               {"grate", 'G'},  {"grates", 'C'}, {"unknown", 'C'}, {"-0", 'C'}};
  for (const Name& n : names) {
    // Exactly sized heap copies, so a read past the terminator shows.
    size_t length = std::strlen(n.text) + 1;
    std::unique_ptr<char[]> copy(new char[length]);
    std::memcpy(copy.get(), n.text, length);
    EXPECT_EQ(Bot::TextureMaterialOf(copy.get()), n.letter) << '"' << n.text << '"';
  }
  EXPECT_EQ(Bot::TextureMaterialOf(nullptr), 'C');
}

TEST_F(PenetrationTest, CacheWithin64UnitsAndAQuarterSecond) {
  Hold(18);
  Wall(16);
  cv("shoots_thru_walls").SetFloat(1.0f);
  const tstd::Vec3D target(300, 0, 53);
  ASSERT_TRUE(bot_->IsPenetrableObstacleCached(target));
  cv("shoots_thru_walls").SetFloat(0.0f);  // the full test would now say no
  bot_->entity->v.origin[1] = 150.0f;      // the bot moved
  EXPECT_TRUE(bot_->IsPenetrableObstacleCached(target + tstd::Vec3D(0, 64, 0)));
  // This point is 65 units from the first target but only 1 from the second, so the refusal shows
  // that a cache hit does not move the remembered position.
  EXPECT_FALSE(bot_->IsPenetrableObstacleCached(target + tstd::Vec3D(0, 65, 0))) << "farther than 64 units";
  cv("shoots_thru_walls").SetFloat(1.0f);
  bot_->entity->v.origin[1] = 0.0f;
  // A yes has to be in the cache again before its age can be tested.
  ASSERT_TRUE(bot_->IsPenetrableObstacleCached(target));
  cv("shoots_thru_walls").SetFloat(0.0f);
  Frame(0.2);
  EXPECT_TRUE(bot_->IsPenetrableObstacleCached(target));
  Frame(0.1);
  // The answer is now 0.3 s old. Had the hit at 0.2 s renewed it, it would be 0.1 s old and still
  // be used.
  EXPECT_FALSE(bot_->IsPenetrableObstacleCached(target)) << "after 0.25 s";
}

}  // namespace
}  // namespace bot::test
