// The four sniper rifles: spreads, bolt-action zoom drop, recovery, kicks, zoom steps, reload and speed.
#include <ostream>

#include "tests/weapon_classes_fixture.h"

namespace {

// raise is added to the spread of an unzoomed shot. steps is the cycle of the secondary button, so
// the AWP goes from 90 to 40, to 10 and back to 90.
struct Sniper {
  const char* name;
  int id;
  float cycle, idle, raise;
  int steps[3];  // zoom from 90, from 40, from the second step
  // Tells what a field of view outside the cycle does: true returns it to 90, false leaves it
  // alone. The zoom test tries this with 55.
  bool otherTo90;
  int reloadAnim;
  float reloadDelay;
  float speed, zoomedSpeed;
  friend void PrintTo(const Sniper& s, std::ostream* os) { *os << s.name; }
};

const Sniper kSnipers[] = {
    {"AWP", 18, 1.45f, 2, 0.08f, {40, 10, 90}, true, 4, 2.5f, 210, 150},
    {"Scout", 3, 1.25f, 1.8f, 0.025f, {40, 15, 90}, false, 3, 2, 260, 220},
    {"G3SG1", 24, 0.25f, 1.8f, 0.025f, {40, 15, 90}, true, 3, 3.5f, 210, 150},
    {"SG550", 13, 0.25f, 1.8f, 0.025f, {40, 15, 90}, false, 3, 3.35f, 210, 150},
};

// The state spreads with spreadFactor 0.5 (the SG550 scales three of them by 1 - 0.5).
struct SpreadCase {
  int id;
  // 512 means on the ground, and 16896 is 512 + 16384, on the ground and ducking. Zero is
  // airborne, where the rows expect the widest spread of each rifle.
  int flags;
  float speed;
  // The value before the rifle's raise is added.
  double spread;
};
const SpreadCase kSpreads[] = {
    {18, 0, 0, 0.85},         {18, 512, 150, 0.25},   {18, 512, 100, 0.1},  {18, 512, 5, 0.001},
    {18, 16896, 5, 0},        {3, 0, 0, 0.2},         {3, 512, 180, 0.075}, {3, 512, 100, 0.007},
    {3, 16896, 0, 0},         {24, 0, 0, 0.45},       {24, 512, 1, 0.15},   {24, 16896, 0, 0.035},
    {24, 512, 0, 0.055},      {13, 0, 0, 0.45 * 0.5}, {13, 512, 1, 0.15},   {13, 16896, 0, 0.04 * 0.5},
    {13, 512, 0, 0.05 * 0.5},
};

class SniperRifles : public CWeaponClassTest, public testing::WithParamInterface<Sniper> {
 protected:
  // Fills all ten calibre counters, so a reload is not refused whichever counter the rifle draws
  // on.
  PredictedState Armed(int id, int clip = 5) {
    CPredictedStateBuilder b(id);
    b.Owns(id, clip).Ammo(1, 30);
    const int32_t calibres[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    b.Calibers(calibres);
    return b.Build();
  }
};

TEST_P(SniperRifles, UnzoomedShotsByStateWithTimersEventAndKick) {
  const Sniper& s = GetParam();
  const uint32_t seed = 21;
  for (const SpreadCase& c : kSpreads) {
    // The table is shared by the four rifles, and each instance runs only its own rows: five for
    // the AWP and four for each of the others.
    if (c.id != s.id) continue;
    PredictedState before = Armed(s.id);
    before.client.flags = c.flags;
    before.client.velocity[0] = c.speed;
    // A kick already present shows whether the new one is added flat or depends on the old pitch,
    // and whether the yaw is touched.
    before.client.punchAngles[0] = -0.5f;
    before.client.punchAngles[1] = 0.25f;
    // The factor is set on the weapon object rather than in the record, and again for each row
    // because a shot may change it.
    W(s.id).spreadFactor = 0.5f;
    const size_t mark = engine.log.Mark();
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), seed);
    SCOPED_TRACE(std::string(s.name) + " flags " + std::to_string(c.flags) + " speed " + std::to_string(c.speed));
    EXPECT_EQ(after.weapons[s.id].clip, 4);
    EXPECT_EQ(after.weapons[s.id].primaryReady, Counted(s.cycle, -1.0f));
    EXPECT_EQ(after.weapons[s.id].idleDue, Counted(s.idle, -0.001f));
    // For the airborne AWP this is 0.85 + 0.08 = 0.93. The sum is made in float because the event
    // text is compared exactly.
    float spread = static_cast<float>(c.spread) + s.raise;
    if (s.id == 24) spread = (1.0f - 0.98f) * spread;  // the first shot's factor
    float x, y;
    Offset(seed, spread, x, y);
    // The Scout's event carries its offsets a thousand times larger than the other rifles' events
    // do.
    if (s.id == 3) x *= 1000.0f, y *= 1000.0f;
    // Both -50 values match the starting pitch of -0.5 times 100; the yaw of 0.25 would have given
    // 25.
    EXPECT_EQ(engine.log.Args("playbackEvent", mark),
              std::vector<std::string>{EventLine(s.id, x, y, -50, -50, s.id == 13 ? 5 : 0, 0)});
    // The bolt-action rifles take a flat 2 degrees, -0.5 - 2 = -2.5, and leave the yaw as it was.
    float pitch = -2.5f, yaw = 0.25f;
    if (s.id == 24) {
      // A quarter of the old pitch joins the random part: -0.5 - (-0.125 + r) = -0.375 - r, which
      // lies between -1.125 and -2.125. Pitch and yaw draw from seed + 4 and seed + 5.
      pitch = -0.5f - (-0.5f * 0.25f + reference::Float(seed + 4, 0.75f, 1.75f));
      yaw = 0.25f + reference::Float(seed + 5, -0.75f, 0.75f);
    } else if (s.id == 13) {
      // This sum is made in double and narrowed once at the end. The comparison is exact, so doing
      // it in float could differ in the last bit.
      pitch = static_cast<float>(-0.5 - (-0.5 * 0.25 + static_cast<double>(reference::Float(seed + 4, 0.75f, 1.25f))));
      yaw = 0.25f + reference::Float(seed + 5, -0.75f, 0.75f);
    }
    EXPECT_EQ(after.client.punchAngles[0], pitch);
    EXPECT_EQ(after.client.punchAngles[1], yaw);
  }
}

TEST_P(SniperRifles, ZoomStepsSpeedAndReload) {
  const Sniper& s = GetParam();
  // Each pair is tried from a fresh record: the three steps of the cycle, then 55, which no step
  // produces.
  const int from[] = {90, 40, s.steps[1], 55};
  const int to[] = {s.steps[0], s.steps[1], s.steps[2], s.otherTo90 ? 90 : 55};
  for (int i = 0; i < 4; ++i) {
    PredictedState before = Armed(s.id);
    before.client.fov = static_cast<float>(from[i]);
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack2));
    EXPECT_EQ(player.zoomFov, to[i]) << s.name << " from " << from[i];
    EXPECT_EQ(player.vars->fov, static_cast<float>(to[i]));
    EXPECT_EQ(after.weapons[s.id].secondaryReady, Counted(0.3f, -0.001f));
    // Any field of view other than 90 counts as zoomed, including the 55 that the Scout and the
    // SG550 keep.
    EXPECT_EQ(W(s.id).MoveSpeedLimit(), to[i] == 90 ? s.speed : s.zoomedSpeed);
  }
  PredictedState before = Armed(s.id);
  before.client.fov = 40;
  before.weapons[s.id].primaryReady = -0.5f;
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(after.weapons[s.id].reloading, 1) << s.name;
  EXPECT_EQ(after.client.weaponAnim, s.reloadAnim);
  EXPECT_EQ(after.client.nextAttack, Counted(s.reloadDelay, -0.001f));
  EXPECT_EQ(player.zoomFov, 90) << "the reload leaves the zoom through its second step";
}

INSTANTIATE_TEST_SUITE_P(Family, SniperRifles, testing::ValuesIn(kSnipers),
                         [](const testing::TestParamInfo<Sniper>& info) { return std::string(info.param.name); });

class SniperModes : public CWeaponClassTest {};

TEST_F(SniperModes, AZoomedAwpShotDropsTheZoomAndCommandThinkRestoresItWhenTheAttackIsReady) {
  PredictedState before = CPredictedStateBuilder(18).Owns(18, 10).Build();
  before.client.fov = 10;
  before.client.flags = 512 | 16384;  // ducking, still: spread 0 whatever the seed
  const size_t mark = engine.log.Mark();
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), 99);
  float x, y;
  Offset(99, 0.0f, x, y);  // (0, 0), signed as the seed's pair
  // These compare equal for negative zero too; the sign matters only in the event text below.
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(engine.log.Args("playbackEvent", mark), std::vector<std::string>{EventLine(18, x, y, 0, 0, 0, 0)});
  EXPECT_EQ(player.vars->fov, 90.0f);
  EXPECT_EQ(player.zoomFov, 90);
  EXPECT_EQ(player.restoreZoom, 1);
  EXPECT_EQ(player.zoomToRestore, 10);

  // 1.45 s later the attack is ready and the zoom comes back.
  PredictedState later = after;
  // The record is set to the moment the attack becomes ready instead of running 1.45 s of
  // commands. The pending restore is kept on the player object, so it is still there for this run.
  later.client.fov = 90;
  later.weapons[18].primaryReady = 0.0f;
  Run(later, MakeMoveCommand(100, 0));
  EXPECT_EQ(player.zoomFov, 10);
  EXPECT_EQ(player.vars->fov, 10.0f);
  EXPECT_EQ(player.restoreZoom, 0);
}

TEST_F(SniperModes, AZoomedScoutShotKeepsTheViewZoomed) {
  PredictedState before = CPredictedStateBuilder(3).Owns(3, 10).Build();
  before.client.fov = 40;
  Run(before, MakeMoveCommand(100, kButtonAttack));
  // The view stays at 40 while the zoom value used by the rules drops to 90, so the two fields
  // differ until the restore.
  EXPECT_EQ(player.vars->fov, 40.0f);
  EXPECT_EQ(player.zoomFov, 90);
  EXPECT_EQ(player.zoomToRestore, 40);
  // Clears the pending restore, so that no later command on this player acts on it.
  player.restoreZoom = 0;
}

TEST_F(SniperModes, AutomaticRiflesRecoverWithTheTimeSinceTheLastShot) {
  struct Case {
    int id;
    float last, start, expected;
  };
  // The shots happen at 10 s. For the G3SG1, 0.5 s after the last one gives 0.5 * 0.3 + 0.55 =
  // 0.70, and 9 s would give 3.25, capped at 0.98. With no earlier shot (0) the G3SG1 goes to
  // 0.98, while the SG550 keeps its starting factor.
  const Case cases[] = {
      {24, 9.5f, 0.2f, 0.5f * 0.3f + 0.55f},  {24, 1.0f, 0.2f, 0.98f}, {24, 0.0f, 0.2f, 0.98f},
      {13, 9.8f, 0.2f, 0.2f * 0.35f + 0.65f}, {13, 0.0f, 0.4f, 0.4f},
  };
  for (const Case& c : cases) {
    PredictedState before = CPredictedStateBuilder(c.id).Owns(c.id, 10).Build();
    before.weapons[c.id].lastShotTime = c.last;
    // The time of the last shot comes from the record but the factor from the object, so both have
    // to be prepared.
    W(c.id).spreadFactor = c.start;
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
    EXPECT_NEAR(W(c.id).spreadFactor, c.expected, 1e-5) << c.id << " last " << c.last;
    EXPECT_EQ(after.weapons[c.id].lastShotTime, static_cast<float>(kTime));
  }
}

TEST_F(SniperModes, BoltActionTakeOutDelaysTheAttack) {
  for (auto [id, delay] : {std::pair{18, 1.45f}, {3, 1.25f}}) {
    PredictedState switching = CPredictedStateBuilder(28).Owns(28, 5).Owns(id, 5).Build();
    switching.weapons[28].primaryReady = 1.0f;
    const PredictedState after = Run(switching, MakeMoveCommand(100, 0, id));
    EXPECT_EQ(after.client.nextAttack, Counted(delay, -0.001f)) << id;
    // The take-out holds back the player's attack and the weapon's own by the same delay; the two
    // differ only in their floors.
    EXPECT_EQ(after.weapons[id].primaryReady, Counted(delay, -1.0f));
    EXPECT_EQ(after.weapons[id].secondaryReady, Counted(1.0f, -0.001f));
  }
}

}  // namespace
