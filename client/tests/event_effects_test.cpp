// The effects weapon events share: registration, gun position, shells, bullets, impacts, smoke, corpses and resets.
#include <cmath>
#include <string>
#include <vector>

#include "tests/event_fixture.h"

namespace {

// --- Registration -----------------------------------------------------------

const std::vector<std::string> kAlways = {
    "events/ak47.sc",        "events/aug.sc",     "events/awp.sc",         "events/createexplo.sc",
    "events/createsmoke.sc", "events/deagle.sc",  "events/decal_reset.sc", "events/elite_left.sc",
    "events/elite_right.sc", "events/famas.sc",   "events/fiveseven.sc",   "events/g3sg1.sc",
    "events/galil.sc",       "events/glock18.sc", "events/knife.sc",       "events/m249.sc",
    "events/m3.sc",          "events/m4a1.sc",    "events/mac10.sc",       "events/mp5n.sc",
    "events/p228.sc",        "events/p90.sc",     "events/scout.sc",       "events/sg550.sc",
    "events/sg552.sc",       "events/tmp.sc",     "events/ump45.sc",       "events/usp.sc",
    "events/vehicle.sc",     "events/xm1014.sc"};
// Appended after the thirty common scripts, giving 45. The test compares whole vectors, so the
// order here has to match the order in which the scripts are hooked.
const std::vector<std::string> kExpansion = {"events/m60.sc",
                                             "events/camera.sc",
                                             "events/fiberopticcamera.sc",
                                             "events/shieldgun.sc",
                                             "events/blowtorchholster.sc",
                                             "events/blowtorchidle.sc",
                                             "events/blowtorch.sc",
                                             "events/laws.sc",
                                             "events/briefcase.sc",
                                             "events/medkit.sc",
                                             "events/syringe.sc",
                                             "events/radio.sc",
                                             "events/zipline.sc",
                                             "events/create_glass.sc",
                                             "events/explosion.sc"};

class EventHooks : public CUnitTest {};

TEST_F(EventHooks, ThirtyScriptsInOrderAndFifteenMoreOnlyForHalvornr) {
  // "halvorn" is the expansion folder's name without its last letter, so a match on the leading
  // part alone would fail here. The mixed case "HalvornR" and the lower case "halvornr" of the
  // next test must both bring in the expansion scripts.
  for (const char* folder : {"dunmark", "halvorn", "HalvornR"}) {
    SCOPED_TRACE(folder);
    // Each pass needs an empty list of hooked scripts, since the expected vector describes a
    // single start of the HUD.
    engine.Reset();
    engine.gameDirectory = folder;
    StartHud();
    std::vector<std::string> expected = kAlways;
    if (std::string(folder) == "HalvornR") expected.insert(expected.end(), kExpansion.begin(), kExpansion.end());
    EXPECT_EQ(engine.eventScripts, expected);
  }
}

// What each handler does first, as the engine sees it: every script reaches its own handler.
TEST_F(EventHooks, EveryHookedScriptReachesItsHandler) {
  engine.gameDirectory = "halvornr";
  // The events below are fired with entity index 1 as well, so the handlers run as if the local
  // player had caused them.
  engine.localPlayerIndex = 1;
  StartHud();
  struct Case {
    const char* script;
    const char* first;  // the handler's first engine call; null: it makes none
  };
  std::vector<Case> cases;
  // The table starts from one default per group and the loop below overrides the exceptions. The
  // script pointers point into the two constant vectors, whose strings outlive the cases.
  for (const std::string& s : kAlways) cases.push_back({s.c_str(), "angleVectors"});
  for (const std::string& s : kExpansion) cases.push_back({s.c_str(), "eventApi.isLocalPlayer"});
  for (Case& c : cases) {
    const std::string s = c.script;
    if (s == "events/createexplo.sc") c.first = "conDevPrintf";
    if (s == "events/createsmoke.sc") c.first = "modelByIndex";
    if (s == "events/decal_reset.sc") c.first = "renderApi.clearDecals";
    if (s == "events/knife.sc") c.first = "eventApi.isLocalPlayer";
    if (s == "events/vehicle.sc") c.first = "eventApi.playSound";
    if (s == "events/m60.sc" || s == "events/blowtorch.sc") c.first = "angleVectors";
    if (s == "events/fiberopticcamera.sc") c.first = "consolePrint";
    if (s == "events/shieldgun.sc" || s == "events/laws.sc" || s == "events/create_glass.sc" ||
        s == "events/explosion.sc" || s == "events/blowtorchholster.sc" || s == "events/blowtorchidle.sc")
      c.first = nullptr;
  }
  ASSERT_EQ(cases.size(), 45u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The log keeps growing over the 45 events, so the mark limits the entries to the calls this
    // one event made. Its first entry is then the handler's first engine call.
    const size_t before = engine.log.Mark();
    EventArgs args{};
    args.entityIndex = 1;
    ASSERT_TRUE(engine.PlayEvent(c.script, args));
    const std::vector<std::string> calls = engine.log.Entries(before);
    if (!c.first) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_FALSE(calls.empty()) << "nothing reached the engine";
      EXPECT_EQ(calls.front(), c.first);
    }
  }
}

// --- Gun position and shells --------------------------------------------------

class GunAndShell : public CEventTest {};

// Checks GunPosition and ShellEjectInfo side by side, because they differ for a watched player.
// With the shooter ducking and watched in the eye, the gun stays at the ducking height of 12 while
// the shell uses the predicted 20. The local player gets 20 from both, and entities that are not
// players get the standing 17 even with the ducking flag set.
TEST_F(GunAndShell, TheViewHeightBySpectatingPredictionAndDucking) {
  struct Case {
    const char* name;
    int shooter, ducking, mode, pip, target;
    float gunZ, shellZ;
  };
  // The predicted height is 20 here; spectating in first person makes the watched player "local".
  const Case cases[] = {
      {"local standing", kLocal, 0, 0, 0, 0, 20, 20},
      {"local ducking: still predicted", kLocal, 1, 0, 0, 0, 20, 20},
      {"other standing", kRemote, 0, 0, 0, 0, 17, 17},
      {"other ducking", kRemote, 1, 0, 0, 0, 12, 12},
      {"not a player", 40, 1, 0, 0, 0, 17, 17},
      {"the world", 0, 1, 0, 0, 0, 17, 17},
      {"watched in the eye, ducking", kRemote, 1, 4, 0, kRemote, 12, 20},
      {"watched through the in-eye inset", kRemote, 0, 1, 3, kRemote, 17, 20},
      {"chase camera: not the watched one's view", kRemote, 1, 1, 0, kRemote, 12, 12},
  };
  engine.cvars.Register("spec_pip_internal", "0", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectatorState.mode = c.mode;
    SpectatorState.target = c.target;
    // The inset value matters together with the mode: mode 1 with inset 3 counts as watching in
    // the eye, so the shell leaves at 20, while mode 1 with inset 0 is the chase camera and leaves
    // it at 12.
    engine.cvars.SetFloat("spec_pip_internal", static_cast<float>(c.pip));
    EventArgs args = Args(c.shooter);
    args.ducking = c.ducking;
    const float origin[3] = {1, 2, 3};
    float gun[3];
    GunPosition(&args, gun, origin);
    EXPECT_EQ(gun[0], 1.0f);
    EXPECT_EQ(gun[1], 2.0f);
    EXPECT_EQ(gun[2], 3.0f + c.gunZ);
    // Zero velocity and zero scales remove the other terms of the shell's position, so its height
    // is the origin plus the view height alone. For the other player ducking that is 3 + 12 = 15.
    const float zero[3] = {0, 0, 0}, f[3] = {1, 0, 0}, r[3] = {0, -1, 0}, u[3] = {0, 0, 1};
    float velocity[3], shell[3];
    ShellEjectInfo(&args, origin, zero, velocity, shell, f, r, u, 0, 0, 0, false);
    EXPECT_EQ(shell[2], 3.0f + c.shellZ);
  }
}

// The sign of the right scale picks the side on which the shell flies off, and a scale of 0 goes
// with the negative ones. Scale 10 gives y = 20 + 60 = 80, scale 0 gives 20 - 60 = -40. Reverse
// flips the speed but leaves the starting position alone, which is why the position check has no
// sign in it.
TEST_F(GunAndShell, TheShellsSidewaysSpeedTakesItsSignFromTheRightScaleAndReverseFlipsIt) {
  const float origin[3] = {10, 20, 30}, velocity[3] = {100, 40, -20};
  const float f[3] = {1, 0, 0}, r[3] = {0, -1, 0}, u[3] = {0, 0, 1};
  struct Case {
    float rightScale;
    bool reverse;
    float sideSign;  // of r x right in the velocity
  };
  const Case cases[] = {{10, false, -1}, {0, false, 1}, {-10, false, 1}, {10, true, 1}, {-10, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rightScale << (c.reverse ? " reversed" : ""));
    // Refilled on each pass because the draws use the script up. The three values differ, so a
    // draw applied to the wrong axis shows in the velocity.
    engine.randomFloats = {60, 100, 200};  // r, u, f in the order they are drawn
    EventArgs args = Args(kRemote);
    float v[3], o[3];
    ShellEjectInfo(&args, origin, velocity, v, o, f, r, u, 20, -8, c.rightScale, c.reverse);
    // Looks at the last three log entries, so the draws must be the final engine calls of
    // ShellEjectInfo and must come in the order right, up, forward.
    EXPECT_EQ(engine.log.Args("randomFloat", engine.log.Mark() - 3),
              (std::vector<std::string>{"50, 70", "75, 175", "25, 250"}));
    EXPECT_FLOAT_EQ(v[0], 50 + 200) << "half the shooter's speed and f along forward";
    EXPECT_FLOAT_EQ(v[1], 20 + c.sideSign * 60 * -1);
    EXPECT_FLOAT_EQ(v[2], -10 + 100);
    EXPECT_FLOAT_EQ(o[0], 10 + 10 + 20) << "origin + speed / 10 + forward scale";
    EXPECT_FLOAT_EQ(o[1], 20 + 4 - c.rightScale);
    // The terms are the origin's height, the standing view height, a tenth of the shooter's
    // downward speed and the up scale: 30 + 17 - 2 - 8 = 37.
    EXPECT_FLOAT_EQ(o[2], 30 + 17 - 2 - 8);
  }
}

// --- Bullets --------------------------------------------------------------------

class Bullets : public CEventTest {
 protected:
  // One bullet along +x from the origin, no spread.
  void Fire(int bulletType, int penetration, float distance = 8192, int shots = 1) {
    const float f[3] = {1, 0, 0}, r[3] = {0, -1, 0}, u[3] = {0, 0, 1}, source[3] = {0, 0, 0};
    const float spread[2] = {0, 0};
    // Moves the start of what Count and Calls report, so a test can fire several times and still
    // see just the latest shot.
    Mark();
    FireEventBullets(kRemote, f, r, u, shots, source, f, spread, distance, bulletType, penetration);
  }
  // A trace stops this far short of the surface it meets. A bullet flying along +x therefore ends
  // at the face minus the gap, and the trace back from behind ends at the far face plus the gap.
  static constexpr float kGap = CBoxWorld::kSurfaceGap;
};

TEST_F(Bullets, TheDistanceLimitOfEachTypeDecidesWhetherTheBulletGoesOn) {
  Board(600, 601, "WOOD");
  Board(1000, 1100, "CONCRETE");
  struct Case {
    int type;
    bool through;  // the hit at 600 lies within the type's limit
  };
  // Penetration and distance are the same for each type, so the type's own limit alone decides. A
  // type whose limit is shorter than the hit distance stops in the board with one trace and one
  // impact.
  const Case cases[] = {{1, true},  {15, true}, {9, false}, {10, true},  {11, true}, {12, true},
                        {13, true}, {14, true}, {4, false}, {16, false}, {0, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Fire(c.type, 2);
    // Through: into the board, the exit hole back to the source, on into the wall.
    EXPECT_EQ(Count("eventApi.playerTrace"), c.through ? 3 : 1);
    EXPECT_EQ(Count("effectsApi.impactParticles"), c.through ? 3 : 1);
    EXPECT_EQ(Calls("eventApi.setSolidPlayers"), std::vector<std::string>{"1"}) << "all but the shooter";
    // The saved player states must be restored once on both paths, whether the bullet stops at the
    // first board or goes on to the wall.
    EXPECT_EQ(Count("eventApi.popPlayerStates"), 1);
  }
}

TEST_F(Bullets, EachStepHalvesTheRestAndRestartsPenetrationUnitsBeyondTheImpact) {
  Board(600, 601, "WOOD");
  Board(1000, 1100, "CONCRETE");
  Fire(11, 2);
  // Leaving the small gap aside, the hit is at 600, so 7592 units remain and half of them, 3796,
  // are kept. The bullet restarts at 602, which is past the far face of the one unit board at 601,
  // and its next trace ends near 4398, well beyond the wall at 1000.
  const float hit = 600 - kGap;
  const float rest = (8192 - hit) * 0.5f;
  const float restart = hit + 2;
  const float again[3] = {restart, 0, 0}, next[3] = {restart + rest, 0, 0}, zero[3] = {0, 0, 0}, end[3] = {8192, 0, 0};
  EXPECT_EQ(Calls("eventApi.playerTrace"), (std::vector<std::string>{Vec(zero) + ", " + Vec(end) + ", 0, -1",
                                                                     Vec(again) + ", " + Vec(zero) + ", 0, -1",
                                                                     Vec(again) + ", " + Vec(next) + ", 0, -1"}));
  EXPECT_EQ(Calls("eventApi.setTraceHull"), (std::vector<std::string>{"2", "2", "2"}));
  // The exit hole is found by tracing from the restart point back to the source, which meets the
  // far face from behind. It is made before the bullet goes on, so the order is entry, exit, wall.
  const float entry[3] = {hit, 0, 0}, exitHole[3] = {601 + kGap, 0, 0}, wall[3] = {1000 - kGap, 0, 0};
  EXPECT_EQ(Calls("effectsApi.impactParticles"), (std::vector<std::string>{Vec(entry), Vec(exitHole), Vec(wall)}));
}

TEST_F(Bullets, ABulletThatStartsInsideASolidOrMeetsNothingAtOnceMakesNoImpact) {
  // The board reaches from -10 to 10 around the source at 0, so the bullet starts in solid matter
  // and ends before its first trace.
  Board(-10, 10, "CONCRETE");
  Fire(11, 2);
  EXPECT_EQ(Count("eventApi.playerTrace"), 0);
  EXPECT_EQ(Count("eventApi.playSound"), 0);
  EXPECT_EQ(Count("eventApi.popPlayerStates"), 1) << "the player states are restored all the same";
  Fire(11, 0);
  EXPECT_EQ(Count("pointContents"), 0) << "no penetration: no trace at all";
  // Even a bullet without penetration saves the player states once, because the save happens
  // outside the penetration steps.
  EXPECT_EQ(Count("eventApi.pushPlayerStates"), 1);
}

TEST_F(Bullets, WoodAgainstConcretePuffsAndSparks) {
  // With each scripted draw at 8 the random parts become fixed numbers, which lets the spark
  // vector be compared exactly as (8 0 0).
  engine.randomFloats.assign(64, 8.0f);
  Board(600, 601, "WOOD");
  Board(1000, 1100, "CONCRETE");
  Fire(11, 2);
  // The wood's entry and exit holes make brown puffs without sparks, the wall a grey puff with sparks.
  const std::vector<TempEntityRecord*> puffs = engine.tempEntities.Active();
  ASSERT_EQ(puffs.size(), 3u);
  // The rows run against the order of flight, because the pool lists the newest record first: the
  // wall, then the exit hole, then the entry hole.
  const int colours[3][3] = {{65, 65, 65}, {75, 42, 15}, {75, 42, 15}};  // newest first
  for (int i = 0; i < 3; ++i) {
    const EntityStateRecord& s = puffs[i]->entity.curState;
    EXPECT_EQ(s.renderColor[0], colours[i][0]) << i;
    EXPECT_EQ(s.renderColor[1], colours[i][1]) << i;
    EXPECT_EQ(s.renderColor[2], colours[i][2]) << i;
    EXPECT_EQ(s.renderMode, 5);
    EXPECT_EQ(s.renderAmount, 100);
    EXPECT_EQ(s.scale, 0.5f);
    // The mask asks for both bits and ignores the rest, so other flags on the puff do not matter
    // here.
    EXPECT_EQ(puffs[i]->flags & 0x81000, 0x81000);
    EXPECT_EQ(puffs[i]->thinkCallback, PuffDriftWithWind);
    EXPECT_EQ(puffs[i]->hitCallback, PuffSlideAlongWall);
  }
  // For a puff the baseline origin holds its velocity, not a place. The wall's face looks back
  // towards the shooter, so the puff leaves at -25, while the far side of the board looks along
  // the flight and gives +25.
  EXPECT_EQ(puffs[0]->entity.baseline.origin[0], -25.0f) << "off the wall along its normal";
  EXPECT_EQ(puffs[1]->entity.baseline.origin[0], 25.0f) << "the exit hole faces back";
  const float wall[3] = {1000 - kGap, 0, 0}, d[3] = {8, 0, 0};
  EXPECT_EQ(Calls("effectsApi.splashStreaks"),
            std::vector<std::string>{Vec(wall) + ", " + Vec(d) + ", 4, 5, 0, -75, 75"});
  // No whole number draws are scripted, so each falls to its low bound and picks the first shot
  // decal.
  EXPECT_EQ(Calls("effectsApi.decalIndexByName"), (std::vector<std::string>{"\"{shot1\"", "\"{shot1\"", "\"{shot1\""}));
  EXPECT_EQ(Count("effectsApi.placeDecal"), 3);
}

TEST_F(Bullets, TheSkyGivesASoundOnlyAndAPlayerASoundWithoutDecal) {
  Board(500, 600, "sky");
  Fire(11, 1);
  const float sky[3] = {500 - kGap, 0, 0};
  // The last argument is the pitch. It is 96 plus a draw, and the unscripted draw adds nothing;
  // the surface table below scripts a draw of 5 and expects 101.
  EXPECT_EQ(Calls("eventApi.playSound"),
            std::vector<std::string>{"0, " + Vec(sky) + ", 6, \"player/pl_step1.wav\", 0.9, 0.8, 0, 96"});
  EXPECT_EQ(Count("effectsApi.impactParticles") + Count("effectsApi.splashStreaks") +
                Count("effectsApi.animatedSprite") + Count("effectsApi.placeDecal"),
            0);

  CBoxWorld players;
  const float standing[3] = {300, 0, 0};
  players.AddPlayer(standing, 7);
  engine.world = &players;
  Fire(11, 1);
  // The player stands at x = 300 and his box reaches 16 units to each side, so the bullet meets it
  // at 284, less the surface gap.
  const float body[3] = {284 - kGap, 0, 0};
  EXPECT_EQ(Calls("eventApi.playSound"),
            std::vector<std::string>{"0, " + Vec(body) + ", 6, \"weapons/bullet_hit1.wav\", 1, 1, 0, 96"});
  EXPECT_EQ(Count("effectsApi.placeDecal") + Count("effectsApi.impactParticles"), 0)
      << "players are not brush entities";
}

TEST_F(Bullets, WithoutDecalsImpactsStillMakeParticlesRicochetsSparksAndPuffs) {
  // The variable switches off the decal alone. The ricochet still sounds because its unscripted
  // draw is the low bound, which lies below the ricochet limit.
  engine.cvars.Set("r_decals", "0");
  Board(1000, 1100, "CONCRETE");
  Fire(11, 1);
  EXPECT_EQ(Count("effectsApi.impactParticles"), 1);
  EXPECT_EQ(Calls("eventApi.playSound").size(), 2u) << "the surface and the ricochet";
  EXPECT_EQ(Count("effectsApi.splashStreaks"), 1);
  EXPECT_EQ(Count("effectsApi.animatedSprite"), 1);
  EXPECT_EQ(Count("effectsApi.placeDecal"), 0);
}

TEST_F(Bullets, DecalsByClassAndRenderModeAndTheRicochetByDraw) {
  const float glassMins[3] = {500, -64, -64}, glassMaxs[3] = {501, 64, 64};
  // Two numbers belong to this entity. The returned index is its place in the physics list, which
  // PhysEnt takes, while 40 is its entity number, which the decal call must receive. Mixing them
  // up would put the decal on another entity.
  const int glass = world.AddSolidEntity(glassMins, glassMaxs, 40, "GLASS");
  world.PhysEnt(glass)->classNumber = 1;
  Fire(11, 1);
  EXPECT_EQ(Calls("effectsApi.decalIndexByName"), std::vector<std::string>{"\"{break1\""});
  EXPECT_EQ(Calls("effectsApi.placeDecal").front().substr(0, 5), "0, 40") << "the entity number";
  // The class goes back to 0 so that the render mode alone can account for the change from the
  // break decal to the bulletproof one.
  world.PhysEnt(glass)->classNumber = 0;
  world.PhysEnt(glass)->renderMode = 2;
  // Ricochet draw 16382 is below half: the glass ("P") rings by the draw's remainder 16382 % 6 = 2.
  engine.randomLongs = {0, 0, 16382};
  Fire(11, 1);
  EXPECT_EQ(Calls("effectsApi.decalIndexByName"), std::vector<std::string>{"\"{bproof1\""});
  const std::vector<std::string> sounds = Calls("eventApi.playSound");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_NE(sounds[1].find("\"weapons/ric3.wav\", 1, 0.8, 0, 100"), std::string::npos) << sounds[1];
  // The first two draws go to the surface sound's pitch and index and the third decides the
  // ricochet. 16382 is the highest draw that still rings, and 16383 is the first that stays
  // silent, leaving the surface sound alone.
  engine.randomLongs = {0, 0, 16383};
  Fire(11, 1);
  EXPECT_EQ(Count("eventApi.playSound"), 1) << "no ricochet at 16383";
}

// The surface sound table, with the last sound of each list (pitch draw 5, then the index).
TEST_F(Bullets, TheSurfaceSoundTableAndTheTexturePrefixes) {
  struct Case {
    const char* texture;
    int last;  // index drawn
    const char* sound;
    const char* volume;
    const char* attenuation;
  };
  // The later rows cover name prefixes. A leading "-0" or "+A" costs two characters, and "{", "!",
  // "~" or a space costs one, so each of these still finds WOOD. XWOOD has no such prefix and
  // falls back to the step sounds, as does a name that is nothing but a prefix character.
  const Case cases[] = {
      {"METAL", 1, "player/pl_metal2.wav", "0.9", "0.8"},   {"DIRT", 2, "player/pl_dirt3.wav", "0.9", "0.8"},
      {"VENT", 1, "player/pl_duct1.wav", "0.5", "0.8"},     {"GRATE", 1, "player/pl_grate4.wav", "0.9", "0.8"},
      {"TILE", 3, "player/pl_tile4.wav", "0.8", "0.8"},     {"SLOSH", 3, "player/pl_slosh4.wav", "0.9", "0.8"},
      {"SNOW", 5, "player/pl_snow6.wav", "0.7", "0.8"},     {"WOOD", 2, "debris/wood3.wav", "0.9", "0.8"},
      {"GLASS", 2, "debris/glass3.wav", "0.8", "0.8"},      {"GLASSY", 1, "debris/glass2.wav", "0.8", "0.8"},
      {"CONCRETE", 1, "player/pl_step2.wav", "0.9", "0.8"}, {"-0WOOD", 0, "debris/wood1.wav", "0.9", "0.8"},
      {"+AWOOD", 0, "debris/wood1.wav", "0.9", "0.8"},      {"{WOOD", 0, "debris/wood1.wav", "0.9", "0.8"},
      {" WOOD", 0, "debris/wood1.wav", "0.9", "0.8"},       {"!WOOD", 0, "debris/wood1.wav", "0.9", "0.8"},
      {"~WOOD", 0, "debris/wood1.wav", "0.9", "0.8"},       {"XWOOD", 0, "player/pl_step1.wav", "0.9", "0.8"},
      {"-", 0, "player/pl_step1.wav", "0.9", "0.8"},        {"+", 0, "player/pl_step1.wav", "0.9", "0.8"},
      {"{", 0, "player/pl_step1.wav", "0.9", "0.8"},
  };
  const float start[3] = {0, 0, 0}, end[3] = {100, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    // A fresh world for each row means the brush at 50 carries this row's texture and no earlier
    // brush can be found in its place.
    CBoxWorld one;
    const float mins[3] = {50, -8, -8}, maxs[3] = {60, 8, 8};
    one.AddBrush(mins, maxs, kContentsSolid, c.texture);
    engine.world = &one;
    TraceResult tr{};
    // The trace is filled in by hand, without firing a bullet. Hit entity 0 stands for the world,
    // so the texture is looked up along the line from start to end.
    tr.hitEntity = 0;
    tr.endPos[0] = 50;
    engine.randomLongs = {5, c.last};
    // Starts as true to prove that the function writes the flag itself; a function that merely
    // left it alone would fail the next check.
    bool sky = true;
    Mark();
    PlaySurfaceHitSound(kRemote, &tr, start, end, 11, sky);
    EXPECT_FALSE(sky);
    EXPECT_EQ(Calls("eventApi.playSound"),
              std::vector<std::string>{"0, (50 0 0), 6, \"" + std::string(c.sound) + "\", " + c.volume + ", " +
                                       c.attenuation + ", 0, 101"});
  }
  // A player; an entity beyond the players; a texture name longer than the lookup keeps.
  TraceResult tr{};
  CBoxWorld players;
  const float standing[3] = {300, 0, 0};
  tr.hitEntity = players.AddPlayer(standing, 3);
  const float boxMins[3] = {0, 0, 0}, boxMaxs[3] = {1, 1, 1};
  const int crate = players.AddSolidEntity(boxMins, boxMaxs, 50, "WOOD");
  engine.world = &players;
  bool sky = false;
  EXPECT_EQ(PlaySurfaceHitSound(kRemote, &tr, start, end, 11, sky), 'F');
  // The crate has the texture WOOD, yet the result is 0, because its entity number 50 lies beyond
  // the players and the lookup is skipped.
  tr.hitEntity = crate;
  EXPECT_EQ(PlaySurfaceHitSound(kRemote, &tr, start, end, 11, sky), 0) << "no texture looked up beyond the players";
}

// --- Smoke ----------------------------------------------------------------------

class Smoke : public CEventTest {};

TEST_F(Smoke, TheBlackPuffDriftsWithTheWindAndTakesTheShootersSpeed) {
  PredictionOutputs.playerVelocity[0] = 100;
  PredictionOutputs.playerVelocity[2] = 10;
  EventArgs args = Args(kRemote);
  args.origin[2] = 50;
  args.fparam1 = 1;
  args.fparam2 = 0.5f;
  // The division drops the remainder of 99. Were it done in floating point, the speed would be
  // 10.99 and the x velocity below 60.99 instead of 60.
  args.iparam1 = 1099;  // 10 after the integer division
  // This flag selects the single black puff; without it the same event makes the grenade cloud of
  // twenty.
  args.bparam2 = 1;
  engine.randomLongs = {160, 2, 120};  // grey, sprite, render amount
  Mark();
  OnCreateSmokeEvent(&args);
  EXPECT_EQ(Calls("eventApi.modelIndex"), std::vector<std::string>{"\"sprites/black_smoke3.spr\""});
  ASSERT_EQ(engine.tempEntities.ActiveCount(), 1);
  TempEntityRecord* puff = engine.tempEntities.Active()[0];
  EXPECT_EQ(puff->thinkCallback, PuffDriftWithWind);
  EXPECT_EQ(puff->hitCallback, PuffSlideAlongWall);
  EXPECT_EQ(puff->flags & (0x80000 | 4096), 0x80000 | 4096);
  EXPECT_EQ(puff->entity.curState.renderColor[0], 160);
  EXPECT_EQ(puff->entity.curState.renderColor[2], 160);
  EXPECT_EQ(puff->entity.curState.renderAmount, 120);
  EXPECT_EQ(puff->entity.curState.scale, 1.0f);
  EXPECT_EQ(puff->entity.curState.frameRate, 25.0f);
  EXPECT_EQ(puff->entity.baseline.origin[0], 10 + 50.0f) << "10 x 1 and half the player's speed";
  EXPECT_EQ(puff->entity.baseline.origin[1], 5.0f);
  EXPECT_EQ(puff->entity.baseline.origin[2], 9.0f);
}

TEST_F(Smoke, TheGrenadeCloudIsTwentyPuffsThatFadeFromFifteenSeconds) {
  EventArgs args = Args(kRemote);
  args.origin[0] = 1000;
  // These two draws become the second puff's offset, since the first one stays at the centre. From
  // the third on the draws take their low bound of -100, which puts that puff at 900.
  engine.randomFloats = {10, -20};
  // The first puff takes the whole script: red, green and blue, then its x and y velocity.
  engine.randomLongs = {215, 220, 225, -3, 4};
  Mark();
  OnCreateSmokeEvent(&args);
  std::vector<TempEntityRecord*> puffs = engine.tempEntities.Active();
  ASSERT_EQ(puffs.size(), 20u);
  EXPECT_EQ(Count("randomFloat"), 38) << "no offset for the first";
  // The newest record comes first in the list, so the first puff is at the back, the second at
  // index 18 and the third at index 17.
  const TempEntityRecord* first = puffs.back();
  const TempEntityRecord* second = puffs[18];
  EXPECT_EQ(first->entity.origin[0], 1000.0f);
  EXPECT_EQ(first->entity.origin[2], 30.0f);
  EXPECT_EQ(second->entity.origin[0], 1010.0f);
  EXPECT_EQ(second->entity.origin[1], -20.0f);
  EXPECT_EQ(puffs[17]->entity.origin[0], 900.0f) << "the unscripted draws give the low bound";
  ModelRecord* sprite = engine.table.modelByIndex(g_client.gasPuffSprite);
  for (const TempEntityRecord* p : puffs) {
    EXPECT_EQ(p->flags, 0x90020);
    EXPECT_EQ(p->thinkCallback, SmokeFade);
    EXPECT_EQ(p->entity.model, sprite);
    EXPECT_EQ(p->dieTime, 130.0f);
    EXPECT_EQ(p->lastFrame, 0.0f) << "a single frame";
    // The clock reads 100 here. This field holds the start of the fade, 15 seconds on, and the
    // next one the time the puff was made, which a decal reset is compared with.
    EXPECT_EQ(p->entity.curState.fuser[2], 115.0f);
    EXPECT_EQ(p->entity.curState.fuser[3], 100.0f);
    EXPECT_EQ(p->entity.curState.renderAmount, 255);
    EXPECT_EQ(p->entity.curState.renderMode, 4);
    EXPECT_EQ(p->entity.curState.scale, 5.0f);
    EXPECT_EQ(p->fadeSpeed, 18);
    EXPECT_EQ(p->entity.baseline.renderAmount, 255) << "the base render amount is left alone";
  }
  EXPECT_EQ(first->entity.curState.renderColor[0], 215);
  EXPECT_EQ(first->entity.curState.renderColor[2], 225);
  EXPECT_EQ(first->entity.baseline.origin[0], -3.0f);
  EXPECT_EQ(first->entity.baseline.origin[1], 4.0f);

  TempEntityRecord* p = puffs[0];
  SmokeFade(p, 0.01f, 114.0f);
  EXPECT_EQ(p->entity.curState.renderAmount, 255);
  // The fade is worked out from the time, not step by step: 5 seconds past 115 at 18 a second
  // takes 90 off 255 and leaves 165. At 130 the loss would be 270, so the amount is held at 0.
  SmokeFade(p, 0.01f, 120.0f);
  EXPECT_EQ(p->entity.curState.renderAmount, 255 - 5 * 18);
  SmokeFade(p, 0.01f, 130.0f);
  EXPECT_EQ(p->entity.curState.renderAmount, 0);

  engine.tempEntities.limit = 5;
  engine.tempEntities.Clear();
  engine.tempEntities.limit = 5;
  // With room for five records the remaining fifteen requests fail, and the handler has to cope
  // with getting no record.
  OnCreateSmokeEvent(&args);
  EXPECT_EQ(engine.tempEntities.ActiveCount(), 5) << "the engine ran out; the rest are skipped";
}

TEST_F(Smoke, PuffsShareOneWindThatGrowsAndTurns) {
  // The wind is global and survives from puff to puff, so it has to be cleared for the sums below
  // to hold.
  PuffWind = PuffWindState{};
  TempEntityRecord a{}, b{};
  a.entity.curState.frame = b.entity.curState.frame = 6.5f;
  engine.randomLongs.assign(8, 1);
  PuffDriftWithWind(&a, 0.01f, 1);
  PuffDriftWithWind(&b, 0.01f, 1);
  EXPECT_FLOAT_EQ(PuffWind.magnitude[0], 0.15f) << "each think of each puff";
  // The second puff gets twice the push of the first, because the first one's think had already
  // raised the shared wind from 0 to 0.075 before adding its own step.
  EXPECT_FLOAT_EQ(b.entity.baseline.origin[0], 0.15f);
  EXPECT_FLOAT_EQ(a.entity.baseline.origin[1], 0.075f);
  EXPECT_EQ(a.entity.baseline.origin[2], 0.0f) << "no rise before frame 7";

  a.entity.curState.frame = 8;
  a.entity.baseline.origin[2] = 72.0f;
  // One more step of 0.075 would make 5.055, so this value reaches the cap of 5.
  PuffWind.magnitude[0] = 4.98f;
  PuffWind.magnitude[1] = 3.5f;
  engine.randomLongs = {0, 0};  // y turns first, then x
  PuffDriftWithWind(&a, 0.01f, 1);
  EXPECT_EQ(a.entity.baseline.origin[2], 70.0f) << "the rise stops at 70";
  EXPECT_EQ(PuffWind.magnitude[0], 0.0f);
  EXPECT_EQ(PuffWind.magnitude[1], 0.0f);
  EXPECT_EQ(PuffWind.negative[0], 1);
  EXPECT_EQ(PuffWind.negative[1], 1);
  // The old speed is damped to 97 percent before the wind is added. The full 5 still counts in
  // this think although the magnitude now reads 0, so the wind turns after it has pushed the puff.
  EXPECT_FLOAT_EQ(a.entity.baseline.origin[0], (0.075f * 0.97f) + 5.0f) << "the x magnitude capped at 5";

  TempEntityRecord slide{};
  slide.entity.baseline.origin[0] = 10;
  slide.entity.baseline.origin[2] = -10;
  TraceResult floor{};
  floor.planeNormal[2] = 1;
  PuffSlideAlongWall(&slide, &floor);
  // The speed is taken before the part into the floor is removed: about 14.14 x 1.5 = 21.21. The
  // remaining direction is not brought back to length one, so the puff slides on at 21.21 x 0.707
  // = 15.
  const float speed = std::sqrt(200.0f) * 1.5f;
  EXPECT_FLOAT_EQ(slide.entity.baseline.origin[0], speed * std::sqrt(0.5f)) << "along the floor";
  EXPECT_FLOAT_EQ(slide.entity.baseline.origin[2], 0.0f);
  TempEntityRecord side{};
  side.entity.baseline.origin[0] = -10;
  side.entity.baseline.origin[1] = 10;
  TraceResult wall{};
  wall.planeNormal[0] = 1;
  PuffSlideAlongWall(&side, &wall);
  EXPECT_FLOAT_EQ(side.entity.baseline.origin[0], 0.0f);
  EXPECT_FLOAT_EQ(side.entity.baseline.origin[1], speed * std::sqrt(0.5f)) << "on along the wall, not back";
  // Here the speed would be about 3536 x 1.5 = 5303, so it is limited to 3000. The puff already
  // moves along the floor, which leaves its direction unchanged.
  TempEntityRecord fast{};
  fast.entity.baseline.origin[0] = 2500;
  fast.entity.baseline.origin[1] = 2500;
  PuffSlideAlongWall(&fast, &floor);
  EXPECT_FLOAT_EQ(std::hypot(fast.entity.baseline.origin[0], fast.entity.baseline.origin[1]), 3000.0f);
}

// --- Corpses and resets ------------------------------------------------------------

class Corpses : public CEventTest {};

TEST_F(Corpses, ACorpseStaysSixHundredAndNineSecondsAndSinksInTheLastFour) {
  engine.cvars.Register("cl_corpsestay", "600", 0);
  engine.AddModel("models/player/a/a.mdl");
  const float origin[3] = {1, 2, 3}, angles[3] = {0, 90, 0};
  CreateCorpseTempEntity(origin, angles, "models/player/a/a.mdl", 99.5f, 12, 3);
  ASSERT_EQ(engine.tempEntities.ActiveCount(), 1);
  TempEntityRecord* c = engine.tempEntities.Active()[0];
  EXPECT_EQ(c->flags, 0x1821A0);
  // The sum is the clock at 100, the 600 seconds of cl_corpsestay and 9 more.
  EXPECT_EQ(c->dieTime, 709.0f);
  EXPECT_EQ(c->lastFrame, 255.0f);
  EXPECT_EQ(c->fadeSpeed, 255);
  EXPECT_EQ(c->bounceFactor, 0.0f);
  EXPECT_EQ(c->entity.curState.animTime, 99.5f);
  EXPECT_EQ(c->entity.curState.sequence, 12);
  EXPECT_EQ(c->entity.curState.body, 3);
  EXPECT_EQ(c->entity.curState.frameRate, 1.0f);
  EXPECT_EQ(c->entity.curState.fuser[0], 101.0f);
  EXPECT_EQ(c->entity.curState.fuser[1], 700.0f);
  EXPECT_EQ(c->entity.angles[1], 90.0f);
  // The life handed to the engine is 100, which would end the corpse at 200. The die time of 709
  // is therefore set on the record after the engine returns it.
  EXPECT_EQ(engine.log.Args("effectsApi.tempModel").back().substr(0, 32), "(1 2 3), (0 0 0), (0 90 0), 100,");

  engine.tempEntities.Think(0.1f, 704.9f);
  EXPECT_EQ(c->entity.origin[2], 3.0f);
  // Four seconds before the die time of 709 the sinking begins, and the limit itself counts:
  // nothing moves at 704.9, while the think at 705 lowers the corpse by 0.5.
  engine.tempEntities.Think(0.1f, 705.0f);
  EXPECT_FLOAT_EQ(c->entity.origin[2], 2.5f);
  TraceResult wall{}, ground{};
  wall.planeNormal[0] = 1;
  ground.planeNormal[2] = 0.7f;
  // A wall's normal has no upward part and must leave the flag clear; the sloping ground with 0.7
  // is steep but still sets it.
  CTempEntityPool::Hit(c, &wall);
  EXPECT_EQ(c->flags & 0x200000, 0);
  CTempEntityPool::Hit(c, &ground);
  EXPECT_EQ(c->flags & 0x200000, 0x200000);
}

TEST_F(Corpses, ADecalResetRemovesCorpsesAndCloudPuffsOnly) {
  engine.AddModel("models/player/a/a.mdl");
  const float origin[3] = {0, 0, 0};
  CreateCorpseTempEntity(origin, origin, "models/player/a/a.mdl", 0, 1, 0);
  TempEntityRecord* corpse = engine.tempEntities.Active()[0];
  EventArgs cloud = Args(kRemote);
  OnCreateSmokeEvent(&cloud);
  EventArgs shot = Args(kRemote);
  Board(500, 600, "CONCRETE");
  OnAk47Event(&shot);
  const std::vector<TempEntityRecord*> before = engine.tempEntities.Active();
  ASSERT_EQ(before.size(), 23u) << "a corpse, 20 cloud puffs, a shell and a wall puff";
  std::vector<float> lives;
  // The die times are kept from before the reset so that the shell and the wall puff can be shown
  // to have theirs unchanged.
  for (TempEntityRecord* t : before) lives.push_back(t->dieTime);

  engine.time = 101.0f;
  Mark();
  EventArgs reset{};
  OnDecalResetEvent(&reset);
  EXPECT_EQ(Count("renderApi.clearDecals"), 1);
  EXPECT_EQ(DecalResetTime, 101.0f);
  EXPECT_EQ(corpse->dieTime, 0.0f) << "at once";
  // Corpses are ended by the reset event itself, but cloud puffs notice it in their own think, by
  // comparing the reset time with the time they were made. Their die times change only after this
  // call.
  engine.tempEntities.Think(0.01f, 101.01f);
  int removed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    TempEntityRecord* t = before[i];
    if (t->thinkCallback == SmokeFade) {
      EXPECT_EQ(t->dieTime, 0.0f);
      EXPECT_EQ(t->entity.curState.renderAmount, 0);
      ++removed;
    } else if (t != corpse) {
      EXPECT_EQ(t->dieTime, lives[i]) << "shells and wall puffs expire by themselves";
    }
  }
  EXPECT_EQ(removed, 20);

  // A cloud made after the reset stays.
  engine.tempEntities.Clear();
  // This cloud is made at 101, the very second of the reset, so equal times must count as made
  // afterwards. It keeps its full 30 seconds and ends at 131.
  OnCreateSmokeEvent(&cloud);
  engine.tempEntities.Think(0.01f, 101.02f);
  for (TempEntityRecord* t : engine.tempEntities.Active()) EXPECT_EQ(t->dieTime, 131.0f);
}

TEST_F(Corpses, AResetNeverWritesIntoARecordTheEngineHandedOutAgain) {
  engine.cvars.Set("cl_corpsestay", "1");  // the health element registered it at start-up
  engine.AddModel("models/player/a/a.mdl");
  const float origin[3] = {0, 0, 0};
  CreateCorpseTempEntity(origin, origin, "models/player/a/a.mdl", 0, 1, 0);
  TempEntityRecord* corpse = engine.tempEntities.Active()[0];
  ASSERT_EQ(corpse->dieTime, 110.0f);

  // The corpse dies, and the engine hands its record to a shell.
  engine.time = 111.0f;
  engine.tempEntities.Expire(111.0f);
  const float zero[3] = {0, 0, 0};
  // The record now belongs to a shell with 2.5 seconds to live from 111. The corpse list may still
  // point to it, so the reset has to recognise that it no longer holds a corpse; otherwise the
  // shell would vanish at once.
  TempEntityRecord* shell = engine.effectsApi.tempModel(zero, zero, zero, 2.5f, g_client.rifleShell, 1);
  ASSERT_EQ(shell, corpse) << "the same record";
  EventArgs reset{};
  OnDecalResetEvent(&reset);
  EXPECT_EQ(shell->dieTime, 113.5f);

  // A new level forgets the corpses too, whatever their die time.
  engine.time = 200.0f;
  CreateCorpseTempEntity(origin, origin, "models/player/a/a.mdl", 0, 1, 0);
  TempEntityRecord* next = engine.tempEntities.Active()[0];
  // Starting a level clears both the reset time and the list of remembered corpses.
  g_hud.MsgFunc_InitHUD("InitHUD", 0, nullptr);
  EXPECT_EQ(DecalResetTime, 0.0f);
  next->thinkCallback = nullptr;  // the engine's new owner of the record
  // The time is still in the future at 200, so a check for expired records alone would not spare
  // this one. The list itself must have been emptied.
  next->dieTime = 205.0f;
  OnDecalResetEvent(&reset);
  EXPECT_EQ(next->dieTime, 205.0f);
}

TEST_F(Corpses, AllSixtyFourSlotsTakenLeavesTheNextCorpseUnremembered) {
  engine.cvars.Set("cl_corpsestay", "0");  // the health element registered it with 600
  engine.AddModel("models/player/a/a.mdl");
  const float origin[3] = {0, 0, 0};
  // One corpse more than the list has slots for. The last is still created and shown, but a reset
  // cannot reach it, so it lasts until 100 + 0 + 9 = 109.
  for (int i = 0; i < 65; ++i) CreateCorpseTempEntity(origin, origin, "models/player/a/a.mdl", 0, 1, 0);
  TempEntityRecord* last = engine.tempEntities.Active()[0];
  EventArgs reset{};
  OnDecalResetEvent(&reset);
  EXPECT_EQ(last->dieTime, 109.0f) << "it lives to its die time";
  int cleared = 0;
  for (TempEntityRecord* t : engine.tempEntities.Active()) cleared += t->dieTime == 0.0f;
  EXPECT_EQ(cleared, 64);
}

TEST_F(Corpses, TheExplosionEventOnlyPrintsItsLine) {
  EventArgs args{};
  Mark();
  OnCreateExploEvent(&args);
  // The comparison covers the names of all engine calls since the mark, so a sound or an effect
  // added to the handler would fail here.
  EXPECT_EQ(engine.log.Entries(mark), std::vector<std::string>{"conDevPrintf"});
  EXPECT_EQ(Calls("conDevPrintf"), std::vector<std::string>{"\"^3EXPUROSION !!!111\""});
}

}  // namespace
