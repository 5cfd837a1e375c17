// The mode walls and the heard noises against the test engine and the roster's bots.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/noise_table.h"
#include "engine/round_state.h"
#include "graph/mode_walls.h"
#include "server/hooks.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// The walls and the noise table are singletons, so each test starts from no walls and the default
// sound rows, and removes its walls again before the world is torn down.
class Senses : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    ModeWalls::instance().Reset();
    NoiseTable::instance().LoadDefaults();
  }
  void TearDown() override {
    ModeWalls::instance().Reset();
    BotWorldTest::TearDown();
  }

  // A solid wall entity of the walls mode's default class, its bounds given.
  Edict* Wall(float x, const char* classname = "test_effect", int solid = 4) {
    Edict* e = Make(classname);
    e->v.solid = solid;
    // A slab 8 thick, 64 wide and 128 high that starts at x and stands on z = 0. The coordinates
    // in the wall tests are chosen against these numbers.
    const float lo[3] = {x, 0, 0}, hi[3] = {x + 8, 64, 128};
    for (int i = 0; i < 3; ++i) {
      e->v.absmin[i] = lo[i];
      e->v.absmax[i] = hi[i];
    }
    return e;
  }

  // A human standing at a point, alive, in the client table.
  Edict* Player(const char* name, float x, float y = 0, float z = 0) {
    Edict* e = E().ConnectHuman(name, "10.0.0.2");
    e->v.health = 100.0f;
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    // The client table has to be refreshed before NoiseOf can find the new player in it.
    ClientTable::instance().Refresh();
    return e;
  }
  // Returns a reference into the client table, so a test can plant a noise as well as read one.
  // The entity must already be in the table, since the result of find is not checked.
  HeardNoise& NoiseOf(const Edict* e) { return ClientTable::instance().find(e)->noise; }
};

// ---- mode walls ----

TEST_F(Senses, WallsAreTheGrownBoxesOfTheFirst64SolidEntities) {
  // One more than the limit, 100 units apart, so that the grown boxes do not overlap and wall i
  // starts at i * 100.
  for (int i = 0; i < 65; ++i) Wall(static_cast<float>(i * 100));
  Wall(-500, "test_effect", 1);  // a trigger of the class: walked through
  Wall(-900, "func_wall");       // another class
  ModeWalls& w = ModeWalls::instance();
  w.Rescan(true);
  EXPECT_TRUE(w.present);
  EXPECT_STREQ(w.className.c_str(), "test_effect");
  ASSERT_EQ(w.wallCount, 64);
  ASSERT_EQ(w.active_count(), 64);
  // The box grows by 18 to each side and by 4 up and down: x from 0 - 18 = -18 to 8 + 18 = 26, y
  // up to 64 + 18 = 82, z from -4 to 128 + 4 = 132.
  EXPECT_FLOAT_EQ(w.walls[0].mins.x, -18.0f);
  EXPECT_FLOAT_EQ(w.walls[0].mins.y, -18.0f);
  EXPECT_FLOAT_EQ(w.walls[0].mins.z, -4.0f);
  EXPECT_FLOAT_EQ(w.walls[0].maxs.x, 26.0f);
  EXPECT_FLOAT_EQ(w.walls[0].maxs.y, 82.0f);
  EXPECT_FLOAT_EQ(w.walls[0].maxs.z, 132.0f);
  EXPECT_FLOAT_EQ(w.walls[63].mins.x, 6300.0f - 18.0f);
  // The 65th, the trigger and the other class are no walls.
  EXPECT_FALSE(w.IsInsideWall(tstd::Vec3D(6404, 10, 10)));
  EXPECT_FALSE(w.IsInsideWall(tstd::Vec3D(-496, 10, 10)));
  EXPECT_FALSE(w.IsInsideWall(tstd::Vec3D(-896, 10, 10)));
  // Outside the entity, which starts at 0, but inside the grown box, which starts at -18.
  EXPECT_TRUE(w.IsInsideWall(tstd::Vec3D(-17, 10, 10)));
  // Crosses the first wall at height 60. The same line at height 200 passes above its top of 132.
  EXPECT_TRUE(w.IsSegmentBlocked(tstd::Vec3D(-100, 30, 60), tstd::Vec3D(50, 30, 60)));
  EXPECT_FALSE(w.IsSegmentBlocked(tstd::Vec3D(-100, 30, 200), tstd::Vec3D(50, 30, 200)));

  // Readers use only the active walls, which the roster may lower.
  w.activeCount = 0;
  EXPECT_FALSE(w.IsInsideWall(tstd::Vec3D(-17, 10, 10)));
  EXPECT_FALSE(w.IsSegmentBlocked(tstd::Vec3D(-100, 30, 60), tstd::Vec3D(50, 30, 60)));
}

// A bot keeps its goal and path while the walls stay where they are, since a new plan on every
// scan would throw away its route. A dead bot is left alone in either case.
TEST_F(Senses, OnlyAMovedWallMakesTheAliveBotsPlanAgain) {
  Edict* wall = Wall(0);
  Bot* alive = AddBot("Alive", 0);
  Bot* dead = AddBot("Dead", 1);
  ASSERT_TRUE(alive != nullptr && dead != nullptr);
  dead->alive = false;
  ModeWalls& w = ModeWalls::instance();
  w.Rescan(true);
  struct Case {
    float move;
    bool replanned;
  };
  // The first move is too small to count as movement, the second is large enough.
  for (const Case& c : {Case{0.0005f, false}, Case{0.01f, true}}) {
    SCOPED_TRACE(c.move);
    // Stands for a plan in progress. Planning again shows as goal -1 and an empty path.
    alive->goalNode = dead->goalNode = 2;
    alive->path.length = 1;
    wall->v.absmin[0] += c.move;
    // An unforced scan does nothing within a second of the last one, so the time has to pass
    // first.
    Advance(1.0f);
    w.Rescan(false);
    EXPECT_EQ(alive->goalNode, c.replanned ? -1 : 2);
    EXPECT_EQ(alive->path.length == 0, c.replanned);
    EXPECT_EQ(dead->goalNode, 2);
    alive->path.clear();
  }
  // The wall is not put back between the cases, so the moves add up: 0.0005 + 0.01 = 0.0105.
  EXPECT_FLOAT_EQ(w.walls[0].mins.x, 0.0105f - 18.0f);
}

TEST_F(Senses, AnUnforcedScanWaitsASecondAndALevelEndForgetsTheWalls) {
  ModeWalls& w = ModeWalls::instance();
  SetCustom("ModeWallClassname", "func_barrier");
  // A forced scan that finds nothing still starts the wait of one second. The wall added
  // afterwards is missed at 0.5 seconds and found at 1.1.
  w.Rescan(true);
  EXPECT_FALSE(w.present);  // no wall of the class yet
  EXPECT_STREQ(w.className.c_str(), "func_barrier");
  Wall(0, "func_barrier");
  Advance(0.5f);
  w.Rescan(false);
  EXPECT_EQ(w.wallCount, 0);  // within the second
  Advance(0.6f);
  w.Rescan(false);
  EXPECT_EQ(w.wallCount, 1);
  // A new round scans at once.
  Wall(100, "func_barrier");
  // No time has passed since the last scan, so the second wall can only be found because the new
  // round forces one.
  GameState::instance().OnNewRound();
  EXPECT_EQ(w.active_count(), 2);

  server().LevelEnd();
  EXPECT_FALSE(w.present);
  EXPECT_EQ(w.wallCount, 0);
  EXPECT_EQ(w.active_count(), 0);
  EXPECT_TRUE(w.className.empty());
  // Back before any game time, so the next level does not wait for a scan time left from this one.
  EXPECT_FLOAT_EQ(w.lastScanTime, -1.0f);
  SetCustom("ModeWallClassname", "test_effect");
}

TEST_F(Senses, TheQuarterFrameKeepsTheWallsCurrent) {
  Wall(0);
  Server& g = server();
  // Makes the quarter frame due now and puts the slow frame 1000 seconds off, so the wall can only
  // have been found by the quarter frame's work.
  g.quarter_frame.next = -1.0f;
  g.slow_frame.next = E().globals()->time + 1000.0f;
  g.SlowFrame();
  EXPECT_EQ(ModeWalls::instance().active_count(), 1);
}

// ---- heard noises ----

TEST_F(Senses, SoundsTakeTheFirstMatchingRowInTableOrder) {
  struct Row {
    const char* name;
    uint32_t kinds;
    float radius, duration;
  };
  // Several prefixes can match one name, so the specific rows must stand ahead of the general
  // ones: "weapons/c4_plant.wav" would also match "weapons/" and then pass for gunfire.
  const Row rows[] = {
      {"weapons/c4_plant.wav", kNoiseDefuse, 1024, 1.5f},
      {"weapons/c4_beep1.wav", kNoiseDefuse, 1536, 2.0f},
      {"weapons/c4_", kNoiseWeaponFire, 2048, 2.0f},  // shorter than every bomb prefix
      {"weapons/sg_explode.wav", kNoiseSGDetonate, 1024, 2.0f},
      {"weapons/ak47-1.wav", kNoiseWeaponFire, 2048, 2.0f},
      {"weapons/", kNoiseWeaponFire, 2048, 2.0f},
      {"player/pl_step2.wav", kNoiseFootstep, 1280, 1.5f},
      {"debris/bustglass1.wav", kNoiseBroke, 1024, 3.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const SoundRecord* s = NoiseTable::instance().FindSound(r.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kinds, r.kinds);
    EXPECT_FLOAT_EQ(s->radius, r.radius);
    EXPECT_FLOAT_EQ(s->duration, r.duration);
  }
  // A name shorter than the prefix is no match, even where it agrees as far as it goes.
  EXPECT_EQ(NoiseTable::instance().FindSound("weapons"), nullptr);
  EXPECT_EQ(NoiseTable::instance().FindSound("ambience/wind.wav"), nullptr);
  EXPECT_EQ(NoiseTable::instance().FindSound(""), nullptr);
}

TEST_F(Senses, ASmokeBurstIsRecordedEvenWithNobodyToHearIt) {
  Edict* grenade = Make("grenade");
  grenade->v.origin[0] = 300.0f;
  grenade->v.origin[1] = 40.0f;
  // No player is connected, so the burst has to be stored before the search for a listener gives
  // up.
  NoiseTable::instance().OnSound(grenade, "weapons/sg_explode.wav", 1.0f, 0.8f);
  const tstd::Vec3D* burst = GameState::instance().smoke_bursts.find(grenade);
  ASSERT_NE(burst, nullptr);
  EXPECT_FLOAT_EQ(burst->x, 300.0f);
  // A sound at the origin is no sound at all.
  Edict* nowhere = Make("grenade");
  NoiseTable::instance().OnSound(nowhere, "weapons/sg_explode.wav", 1.0f, 0.8f);
  EXPECT_EQ(GameState::instance().smoke_bursts.find(nowhere), nullptr);
}

TEST_F(Senses, ASoundLeavesItsNoiseOnItsPlayerOrTheNearestAliveOne) {
  Edict* far = Player("Far", 1000);
  Edict* near = Player("Near", 120);
  // At 101 the dead player is nearest to the door at 100, so the noise must pass over it to the
  // one at 120.
  Edict* dead = Player("Dead", 101);
  dead->v.health = 0.0f;
  dead->v.deadflag = 2;
  // The table still has the player as alive from the first refresh and must learn of the death
  // before the sound.
  ClientTable::instance().Refresh();
  Edict* door = Make("func_door");
  door->v.origin[0] = 100.0f;
  door->v.origin[2] = 1.0f;
  NoiseTable::instance().OnSound(door, "doors/doormove1.wav", 0.5f, 0.0f);
  // Radius times attenuation factor times volume: 1024 * 4 * 0.5 = 2048. An attenuation of 0 gives
  // the factor 4.
  EXPECT_FLOAT_EQ(NoiseOf(near).volume, 1024.0f * 4.0f * 0.5f);
  EXPECT_EQ(NoiseOf(near).kinds, kNoiseDoor);
  EXPECT_FLOAT_EQ(NoiseOf(near).endTime, 103.5f);
  EXPECT_FLOAT_EQ(NoiseOf(near).position.x, 100.0f);
  EXPECT_FLOAT_EQ(NoiseOf(dead).volume, 0.0f);
  // A player's own sound stays with the player, with attenuation 0.8 as the plain factor 1.
  NoiseTable::instance().OnSound(far, "weapons/ak47-1.wav", 1.0f, 0.8f);
  EXPECT_FLOAT_EQ(NoiseOf(far).volume, 2048.0f);
  EXPECT_EQ(NoiseOf(far).kinds, kNoiseWeaponFire);
}

TEST_F(Senses, ARunningLouderNoiseIsRefreshedOnlyByItsOwnKind) {
  Edict* p = Player("Ann", 500);
  // Ricochets 1024 loud at volume 1 without attenuation are 4096; 225/1024 of that is 900.
  const float kQuieter = 225.0f / 1024.0f;
  struct Case {
    const char* sound;
    float volume;
    float want_volume;
    uint32_t want_kinds;
    bool moved;
  };
  // The zoom sound has radius 512, so its row also comes to 512 * 4 * 900 / 2048 = 900, below the
  // running 1000. A quieter noise of the same kind keeps the 1000 but takes the new position and
  // end time, even though 101.5 is earlier than 102.
  const Case cases[] = {
      {"weapons/zoom.wav", 900.0f / 2048.0f, 1000.0f, kNoiseRicochet, false},  // another kind: unchanged
      {"weapons/ric1.wav", kQuieter, 1000.0f, kNoiseRicochet, true},           // same kind: refreshed
      {"weapons/ric2.wav", 0.5f, 2048.0f, kNoiseRicochet, true},               // louder: replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    HeardNoise& n = NoiseOf(p);
    // Planted anew for each row, since the row before may have moved or replaced it.
    n = HeardNoise{tstd::Vec3D(1, 2, 3), 1000.0f, 102.0f, 100.0f, kNoiseRicochet};
    p->v.origin[0] = 777.0f;
    NoiseTable::instance().OnSound(p, c.sound, c.volume, 0.0f);
    EXPECT_FLOAT_EQ(n.volume, c.want_volume);
    EXPECT_EQ(n.kinds, c.want_kinds);
    EXPECT_FLOAT_EQ(n.position.x, c.moved ? 777.0f : 1.0f);
    EXPECT_FLOAT_EQ(n.endTime, c.moved ? 101.5f : 102.0f);
  }
  // An expired noise is always replaced, whatever its volume was.
  HeardNoise& n = NoiseOf(p);
  n = HeardNoise{tstd::Vec3D(), 5000.0f, 99.0f, 98.0f, kNoiseExplosion};
  NoiseTable::instance().OnSound(p, "weapons/zoom.wav", 0.25f, 0.0f);
  // 512 * 4 * 0.25 = 512, far below the old 5000, but that noise ended at 99 and the time is 100.
  EXPECT_FLOAT_EQ(n.volume, 512.0f);
  EXPECT_EQ(n.kinds, kNoiseZoom);
}

TEST_F(Senses, ANoiseKeepsFullVolumeFor40PercentThenFades) {
  // Lasts 2 seconds: full up to 0.8, then falling in a straight line over the other 1.2. At 1.1 it
  // has lost 0.3 / 1.2, a quarter, which leaves 750.
  HeardNoise n{tstd::Vec3D(), 1000.0f, 102.0f, 100.0f, kNoiseMisc};
  const float base = E().globals()->time;
  for (auto [at, want] : {std::pair{0.0f, 1000.0f},
                          {0.8f, 1000.0f},
                          {1.1f, 750.0f},
                          {1.4f, 500.0f},
                          {1.99f, 1000.0f * (1.0f - 1.19f / 1.2f)},
                          {2.0f, 0.0f},
                          {5.0f, 0.0f}}) {
    E().globals()->time = base + at;
    // Times near 100 are coarse in a float, so the faded volume is compared with a small
    // tolerance.
    EXPECT_NEAR(n.CurrentVolume(), want, 0.05f) << at;
  }
  E().globals()->time = base;
  // A noise without duration has full volume; the fade must not divide by its length of zero.
  n.endTime = n.startTime;
  EXPECT_FLOAT_EQ(n.CurrentVolume(), 1000.0f);
}

TEST_F(Senses, MovementNoisesFollowTheButtonsTheLadderAndTheFootstepSetting) {
  E().cvars.Define("mp_footsteps", "1");
  ConVarRegistry::instance().RegisterWithEngine(0);
  Edict* p = Player("Walker", 50, 60, 70);
  // The noise function counts clients from 0, while entity 0 is the world, hence the minus one.
  int index = game().EntityIndex(p) - 1;
  struct Case {
    const char* what;
    float footsteps;
    int32_t buttons, old_buttons, movetype;
    float vx, vz;
    float volume;
    uint32_t kinds;
  };
  // Buttons come before movement: reloading while walking at 130 gives 512 and not the 640 of
  // footsteps. The footstep setting silences walking but not shooting. On a ladder only vertical
  // speed counts, so 60 upwards is heard while 200 sideways with 40 upwards is not.
  const Case cases[] = {
      {"walking", 1, 0, 0, kMoveWalk, 130, 0, 640, kNoiseFootstep},
      {"walking, footsteps off", 0, 0, 0, kMoveWalk, 130, 0, 0, 0},
      {"shooting, footsteps off", 0, 1, 0, kMoveWalk, 0, 0, 2048, kNoiseWeaponFire},
      {"attack of the last frame", 0, 0, 1, kMoveWalk, 0, 0, 2048, kNoiseWeaponFire},
      {"reloading", 1, 0x2000, 0, kMoveWalk, 130, 0, 512, kNoiseMisc},
      {"using", 1, 0x20, 0, kMoveWalk, 0, 0, 512, kNoiseMisc},
      {"climbing", 1, 0, 0, kMoveFly, 0, 60, 1024, kNoiseMisc},
      {"still on a ladder", 1, 0, 0, kMoveFly, 200, 40, 0, 0},
      {"standing", 1, 0, 0, kMoveWalk, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv("mp_footsteps").set(c.footsteps);
    // Without this the 2048 of a shot would still be running and would hide the quieter rows after
    // it.
    NoiseOf(p) = HeardNoise();
    p->v.button = c.buttons;
    p->v.oldbuttons = c.old_buttons;
    p->v.movetype = c.movetype;
    p->v.velocity[0] = c.vx;
    p->v.velocity[2] = c.vz;
    NoiseTable::instance().UpdateFootstepNoise(index);
    EXPECT_FLOAT_EQ(NoiseOf(p).volume, c.volume);
    EXPECT_EQ(NoiseOf(p).kinds, c.kinds);
    if (c.volume > 0) {
      EXPECT_FLOAT_EQ(NoiseOf(p).position.y, 60.0f);
      // Reloading and using last 0.5 seconds, everything else 0.3. Climbing is kNoiseMisc too, but
      // has no button pressed and so takes the shorter time.
      EXPECT_NEAR(NoiseOf(p).endTime - NoiseOf(p).startTime, c.kinds == kNoiseMisc && c.buttons != 0 ? 0.5f : 0.3f,
                  1e-4f);
    }
  }
  // A louder running noise stays; indices outside the clients are ignored.
  p->v.button = 0;
  p->v.oldbuttons = 0;
  p->v.movetype = kMoveWalk;
  cv("mp_footsteps").set(1.0f);
  NoiseOf(p) = HeardNoise{tstd::Vec3D(), 2048.0f, 100.3f, 100.0f, kNoiseWeaponFire};
  NoiseTable::instance().UpdateFootstepNoise(index);
  EXPECT_EQ(NoiseOf(p).kinds, kNoiseWeaponFire);
  // Valid indices run from 0 to 31. Nothing is expected here beyond returning without touching a
  // client.
  NoiseTable::instance().UpdateFootstepNoise(-1);
  NoiseTable::instance().UpdateFootstepNoise(32);
}

TEST_F(Senses, TheHookedSoundFunctionFeedsTheNoiseTable) {
  // The hook passes the sound on to the engine after recording it.
  Edict* p = Player("Ann", 10);
  // The hooks are written into a copy, so the engine's own table stays as it was and the hook can
  // pass the call on to it.
  EngineFunctions hooked = *E().table();
  WriteEngineHooks(hooked);
  hooked.get<EngineSlot::EmitSound>()(p, 0, "weapons/ak47-1.wav", 1.0f, 0.8f, 0, 100);
  EXPECT_FLOAT_EQ(NoiseOf(p).volume, 2048.0f);
  // Exactly one call in the log: the sound was neither swallowed nor played twice.
  EXPECT_EQ(E().log.Count("EmitSound"), 1);
}

}  // namespace
}  // namespace bot::test
