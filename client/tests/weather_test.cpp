// The weather over a box world: messages and their defaults, resets, the wind, passes, splashes, ripples, snow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/particles/weather.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "tests/unit_fixture.h"

namespace {

// Open sky at 2000 over a floor at 0, a roof over x 1000..2000, a deep pond (0..48) and a shallow one (0..16).
class CWeatherTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    ClientStudioInterface* client = nullptr;
    ASSERT_EQ(HUD_GetStudioModelInterface(kStudioInterfaceVersion, &client, &engine.studio), 1);
    const float floorMins[3] = {-4096, -4096, -64}, floorMaxs[3] = {4096, 4096, 0};
    world.AddBrush(floorMins, floorMaxs, kContentsSolid, "floor");
    world.AddSkyCeiling(2000.0f);
    const float roofMins[3] = {1000, -500, 400}, roofMaxs[3] = {2000, 500, 416};
    world.AddBrush(roofMins, roofMaxs, kContentsSolid, "roof");
    const float pondMins[3] = {-2000, -500, 0}, pondMaxs[3] = {-1000, 500, 48};
    world.AddWater(pondMins, pondMaxs);
    const float puddleMins[3] = {-3000, -500, 0}, puddleMaxs[3] = {-2500, 500, 16};
    world.AddWater(puddleMins, puddleMaxs);
    engine.world = &world;
    // The spectator state, the predicted velocity and the HUD origin are globals that outlive a
    // test. Resetting them puts the viewer at the origin, standing still.
    SpectatorState = SpectatorStateRecord{};
    VecZero(PredictionOutputs.playerVelocity);
    VecZero(g_hud.m_origin);
    engine.time = 1.0f;
    // Comes last, once the engine, world and clock are ready. It sets the mode to 0 and empties
    // the emitter lists, so nothing from an earlier test remains.
    Weather_NewMap();
  }
  void TearDown() override {
    // Particles and emitters are held in separate lists, and clearing one does not clear the
    // other, so both calls are needed.
    g_particleMan->ClearAll();
    Weather_ClearLists();
  }
  static void VecZero(float* v) { v[0] = v[1] = v[2] = 0.0f; }

  // Existing particles move before the emitters run, so a new drop is first moved in the next
  // frame. That is why tests can check its exact starting position right after the frame that made
  // it.
  void Frame(float t) {
    engine.time = t;
    const float view[3] = {0, 0, 0};
    g_particleMan->SetFrameState(800.0f, view);
    g_particleMan->UpdateAndDraw();
    Weather_Frame();
  }
  // Frames of 0.05 s up to and including t.
  void RunUntil(float t) {
    while (engine.time + 0.05f <= t + 1e-4f) Frame(engine.time + 0.05f);
  }

  // A rain emitter around a fixed centre, no wind, radius 1, heights 100 and 300 (the drop starts at 100, the
  // low end, as unscripted random numbers give the low bound).
  // The rest of the message in zeros and empty names, which keep every default.
  static CMessageBuilder FixedRain(int index, int flags, int count, float x, float y, float z, int low = 100,
                                   int high = 300) {
    CMessageBuilder m;
    // The interval is sent in hundredths, so 100 means one second. With low-bound random numbers
    // and radius 1, a drop starts at (x - 1, y - 1, z + low).
    m.Long(index).Short(flags | kWeatherAdd | kWeatherFixedCentre | kWeatherNoWind).Short(count).Short(100);
    m.Short(1).Short(low).Short(high).Float(x).Float(y).Float(z);
    m.Short(0).Short(0);
    Look(m).Short(0).Short(0).Short(0);
    // The argument is evaluated first, so the two sizes are written before the six look bytes. The
    // fields must keep this order because the message carries no names.
    Look(m.Short(0).Short(0)).Short(0);
    Look(m.Short(0).Short(0));
    Look(m.Short(0));
    m.String("").String("").String("").String("");
    return m;
  }
  // Both ends of the fall speed get the same value, which leaves the random choice a single
  // result. Zeros keep the defaults, for example a speed of 131.
  static CMessageBuilder FixedSnow(int index, int flags, int count, float x, float y, float z, int fallSpeed = 0,
                                   int alpha = 0) {
    CMessageBuilder m;
    m.Long(index).Short(flags | kWeatherAdd | kWeatherFixedCentre | kWeatherNoWind).Short(count).Short(100);
    m.Short(1).Short(100).Short(300).Float(x).Float(y).Float(z);
    m.Short(0).Short(0).Byte(0).Byte(alpha).Byte(0).Byte(0).Byte(0).Byte(0);
    m.Short(fallSpeed).Short(fallSpeed).Short(0).String("");
    return m;
  }
  // The six bytes are render mode, alpha, three colour parts and the lighting code. Returning the
  // builder lets the next field be chained on.
  static CMessageBuilder& Look(CMessageBuilder& m) { return m.Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0); }

  // Keeps the order of the particle list, which several tests index. The pointers belong to the
  // particle manager and must not be used after a frame or a clear has ended the particle.
  std::vector<CBaseParticle*> OfClass(const char* name) const {
    std::vector<CBaseParticle*> out;
    for (CBaseParticle* p : ParticleList())
      if (std::strcmp(p->className, name) == 0) out.push_back(p);
    return out;
  }
  // Splashes and ripples share the class name "particle", so only the sprite tells them apart.
  int Splashes() const {
    int n = 0;
    for (CBaseParticle* p : ParticleList())
      if (std::strcmp(p->className, "particle") == 0 && std::strcmp(p->sprite->name, "sprites/wsplash3.spr") == 0) ++n;
    return n;
  }
  std::vector<CBaseParticle*> Ripples() const {
    std::vector<CBaseParticle*> out;
    for (CBaseParticle* p : ParticleList())
      if (std::strcmp(p->className, "particle") == 0 && std::strcmp(p->sprite->name, "sprites/effects/ripple.spr") == 0)
        out.push_back(p);
    return out;
  }
  // Counts exact matches, so the text must include its line break. Passing a mark as `from` leaves
  // out lines logged earlier.
  int Lines(const std::string& text, size_t from = 0) const {
    int n = 0;
    for (const std::string& a : engine.log.Args("conPrintf", from))
      if (a == Fmt(text)) ++n;
    return n;
  }

  CBoxWorld world;
};

TEST_F(CWeatherTest, ARainMessageCutAfterIndexAndFlagsKeepsItsDefaults) {
  engine.messages.Send("Rain", CMessageBuilder().Long(7).Short(1));
  ASSERT_EQ(Weather().rain.size(), 1u);
  const RainEmitter& e = Weather().rain[0];
  EXPECT_EQ(e.index, 7);
  EXPECT_EQ(e.count, 150);
  EXPECT_FLOAT_EQ(e.interval, 0.3f);
  EXPECT_EQ(e.radius, 400);
  EXPECT_EQ(e.heightLow, 100);
  EXPECT_EQ(e.heightHigh, 300);
  EXPECT_FLOAT_EQ(e.drop.sizeLow, 2.0f);
  EXPECT_FLOAT_EQ(e.heightFactor, 40.0f);
  EXPECT_FLOAT_EQ(e.dropLifetime, 1.0f);
  EXPECT_FLOAT_EQ(e.puffLifetime, 6.0f);
  EXPECT_FLOAT_EQ(e.puff.sizeHigh, 75.0f);
  EXPECT_FLOAT_EQ(e.splash.sizeLow, 20.0f);
  EXPECT_FLOAT_EQ(e.ripple.sizeLow, 15.0f);
  // Missing bytes read 255: every render mode and alpha, white, and the plain light colour.
  for (const WeatherLook* look : {&e.drop, &e.puff, &e.splash, &e.ripple}) {
    EXPECT_EQ(look->renderMode, 255);
    EXPECT_EQ(look->alpha, 255);
    EXPECT_FLOAT_EQ(look->colour[1], 255.0f);
    EXPECT_EQ(look->lighting, 0);
  }
  // Missing numbers read -1. The count and the sizes fall back to their defaults on that, but a
  // negative fall speed is a legal value, so here the -1 stays.
  EXPECT_FLOAT_EQ(e.fallSpeedA, -1.0f);
  EXPECT_FLOAT_EQ(e.fallSpeedB, -1.0f);
  // Empty sprite names: the cached defaults.
  ASSERT_NE(e.dropSprite, nullptr);
  EXPECT_STREQ(e.dropSprite->name, "sprites/effects/rain.spr");
  EXPECT_STREQ(e.puffSprite->name, "sprites/gas_puff_01.spr");
  EXPECT_STREQ(e.splashSprite->name, "sprites/wsplash3.spr");
  EXPECT_STREQ(e.rippleSprite->name, "sprites/effects/ripple.spr");
}

TEST_F(CWeatherTest, AFullRainMessageSetsEveryField) {
  CMessageBuilder m;
  m.Long(3).Short(1 | kWeatherFixedCentre).Short(20).Short(50).Short(64).Short(10).Short(30);
  m.Float(1).Float(2).Float(3);
  m.Short(4).Short(60);                                                   // drop width 4, length 60: height factor 15
  m.Byte(2).Byte(90).Byte(10).Byte(20).Byte(30).Byte(2);                  // drop look, lighting 2 -> 32
  m.Short(-700).Short(900).Short(150);                                    // fall speeds, lifetime 1.5 s
  m.Short(30).Short(40).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(9);  // puff sizes, look kept, lighting 9 -> 0
  m.Short(250);                                                           // puff lifetime 2.5 s
  m.Short(11).Short(12).Byte(1).Byte(1).Byte(1).Byte(1).Byte(1).Byte(3);
  m.Short(9).Byte(3).Byte(3).Byte(3).Byte(3).Byte(3).Byte(1);
  m.String("sprites/rain2.spr").String("").String("sprites/splash2.spr").String("sprites/ripple2.spr");
  engine.messages.Send("Rain", m);
  ASSERT_EQ(Weather().rain.size(), 1u);
  const RainEmitter& e = Weather().rain[0];
  EXPECT_EQ(e.count, 20);
  EXPECT_FLOAT_EQ(e.interval, 0.5f);
  EXPECT_EQ(e.radius, 64);
  EXPECT_EQ(e.heightLow, 10);
  EXPECT_EQ(e.heightHigh, 30);
  EXPECT_FLOAT_EQ(e.fixedPosition[2], 3.0f);
  // The message has one width for a drop, so it reaches the high end of the size as well.
  EXPECT_FLOAT_EQ(e.drop.sizeHigh, 4.0f);
  EXPECT_FLOAT_EQ(e.heightFactor, 15.0f);
  EXPECT_EQ(e.drop.renderMode, 2);
  EXPECT_EQ(e.drop.alpha, 90);
  EXPECT_FLOAT_EQ(e.drop.colour[2], 30.0f);
  EXPECT_EQ(e.drop.lighting, 32);
  EXPECT_FLOAT_EQ(e.fallSpeedA, -700.0f);
  EXPECT_FLOAT_EQ(e.dropLifetime, 1.5f);
  EXPECT_FLOAT_EQ(e.puff.sizeLow, 30.0f);
  // The puff's zero mode and all-zero colour mean "not given", so the default mode 4 and grey 128
  // remain.
  EXPECT_EQ(e.puff.renderMode, 4);
  EXPECT_FLOAT_EQ(e.puff.colour[0], 128.0f);
  EXPECT_EQ(e.puff.lighting, 0);
  EXPECT_FLOAT_EQ(e.puffLifetime, 2.5f);
  // Codes 1, 2 and 3 become 16, 32 and 64; the unknown code 9 of the puff gives 0.
  EXPECT_EQ(e.splash.lighting, 64);
  EXPECT_FLOAT_EQ(e.ripple.sizeHigh, 9.0f);
  EXPECT_EQ(e.ripple.lighting, 16);
  EXPECT_STREQ(e.dropSprite->name, "sprites/rain2.spr");
  EXPECT_STREQ(e.puffSprite->name, "sprites/gas_puff_01.spr");
  EXPECT_STREQ(e.rippleSprite->name, "sprites/ripple2.spr");
}

TEST_F(CWeatherTest, SnowMessagesSetTheirFieldsOrKeepTheDefaults) {
  CMessageBuilder m;
  m.Long(4).Short(1 | kWeatherBox).Short(30).Short(0);
  m.Float(0).Float(0).Float(10).Float(100).Float(200).Float(310);
  m.Short(3).Short(0).Byte(0).Byte(77).Byte(0).Byte(0).Byte(0).Byte(1).Short(0).Short(-90).Short(0);
  m.String("sprites/flake2.spr");
  engine.messages.Send("Snow", m);
  engine.messages.Send("Snow", CMessageBuilder().Long(5).Short(1));
  ASSERT_EQ(Weather().snow.size(), 2u);
  const SnowEmitter& full = Weather().snow[0];
  EXPECT_EQ(full.count, 30);
  // The interval was sent as 0, which selects the default of half a second.
  EXPECT_FLOAT_EQ(full.interval, 0.5f);
  EXPECT_FLOAT_EQ(full.boxB[1], 200.0f);
  EXPECT_FLOAT_EQ(full.flake.sizeLow, 3.0f);
  // Each field falls back by itself: the low size is the 3 that was sent and the high size the
  // default 2.6, so the low end can lie above the high one.
  EXPECT_FLOAT_EQ(full.flake.sizeHigh, 2.6f);
  EXPECT_EQ(full.flake.renderMode, 5);
  EXPECT_EQ(full.flake.alpha, 77);
  EXPECT_FLOAT_EQ(full.flake.colour[0], 200.0f);
  EXPECT_EQ(full.flake.lighting, 16);
  // The first speed was 0 and takes the default 131, while the negative second one is kept as
  // sent.
  EXPECT_FLOAT_EQ(full.fallSpeedA, 131.0f);
  EXPECT_FLOAT_EQ(full.fallSpeedB, -90.0f);
  EXPECT_FLOAT_EQ(full.lifetime, 3.0f);
  EXPECT_STREQ(full.flakeSprite->name, "sprites/flake2.spr");
  const SnowEmitter& cut = Weather().snow[1];
  EXPECT_EQ(cut.count, 512);
  EXPECT_EQ(cut.radius, 1024);
  EXPECT_EQ(cut.flake.alpha, 255);
  EXPECT_FLOAT_EQ(cut.fallSpeedB, -1.0f);
  EXPECT_STREQ(cut.flakeSprite->name, "sprites/effects/snowflake.spr");
}

TEST_F(CWeatherTest, AnIndexInUseIsRefusedAndFlagsWithoutBitOneRemove) {
  // The counts 10 and 99 tell the two messages apart, so the check below shows that the first
  // emitter survives unchanged.
  engine.messages.Send("Rain", CMessageBuilder().Long(2).Short(1).Short(10));
  size_t mark = engine.log.Mark();
  engine.messages.Send("Rain", CMessageBuilder().Long(2).Short(1).Short(99));
  EXPECT_EQ(Lines("Rain with index 2 already exists!\n", mark), 1);
  ASSERT_EQ(Weather().rain.size(), 1u);
  EXPECT_EQ(Weather().rain[0].count, 10);
  // Rain and snow number their emitters separately: snow may use 2 although rain has it, and only
  // the second snow message is refused.
  engine.messages.Send("Snow", CMessageBuilder().Long(2).Short(1));
  engine.messages.Send("Snow", CMessageBuilder().Long(2).Short(1));
  EXPECT_EQ(Lines("Snow with index 2 already exists!\n", mark), 1);
  engine.messages.Send("Rain", CMessageBuilder().Long(2).Short(0));
  engine.messages.Send("Rain", CMessageBuilder().Long(8).Short(0));  // none: nothing
  EXPECT_TRUE(Weather().rain.empty());
  EXPECT_EQ(Weather().snow.size(), 1u);
}

TEST_F(CWeatherTest, WeatherPosMovesTheRainOrElseTheSnowEmitterOfItsIndex) {
  engine.messages.Send("Rain", CMessageBuilder().Long(1).Short(1));
  engine.messages.Send("Snow", CMessageBuilder().Long(1).Short(1));
  engine.messages.Send("Snow", CMessageBuilder().Long(2).Short(1));
  // Kind 0 carries one point and kind 1 two corners. Index 1 exists as both rain and snow, and the
  // rain is the one that moves; index 2 exists only as snow.
  engine.messages.Send("WeatherPos", CMessageBuilder().Long(1).Byte(0).Float(5).Float(6).Float(7));
  engine.messages.Send("WeatherPos",
                       CMessageBuilder().Long(2).Byte(1).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6));
  // No emitter has index 9, so the message changes nothing.
  engine.messages.Send("WeatherPos", CMessageBuilder().Long(9).Byte(0).Float(5).Float(6).Float(7));
  const RainEmitter& rain = Weather().rain[0];
  EXPECT_FLOAT_EQ(rain.fixedPosition[2], 7.0f);
  EXPECT_EQ(rain.flags, 1);  // flags unchanged
  EXPECT_FLOAT_EQ(Weather().snow[0].fixedPosition[2], 0.0f);
  EXPECT_FLOAT_EQ(Weather().snow[1].boxA[0], 1.0f);
  EXPECT_FLOAT_EQ(Weather().snow[1].boxB[2], 6.0f);
  // A missing kind byte reads 255: both corners, here missing too.
  engine.messages.Send("WeatherPos", CMessageBuilder().Long(2));
  EXPECT_FLOAT_EQ(Weather().snow[1].boxB[2], -1.0f);
}

TEST_F(CWeatherTest, ReceiveWSetsTheModeAndItsDefaultEmitter) {
  // Index 0 is the one the mode's default emitter uses. Taking it first makes the default refused
  // below, yet the mode is still set.
  engine.messages.Send("Rain", CMessageBuilder().Long(0).Short(1).Short(5));
  size_t mark = engine.log.Mark();
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(1));
  EXPECT_EQ(Weather().mode, 1);
  EXPECT_EQ(Lines("Rain with index 0 already exists!\n", mark), 1);
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(0));
  EXPECT_EQ(Weather().mode, 0);
  EXPECT_TRUE(Weather().rain.empty());  // also the one a Rain message defined
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(1));
  // Going from mode 1 to mode 2 adds the default snow and leaves the rain in place.
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(2));
  ASSERT_EQ(Weather().rain.size(), 1u);
  ASSERT_EQ(Weather().snow.size(), 1u);
  EXPECT_EQ(Weather().rain[0].flags, 1);
  EXPECT_EQ(Weather().rain[0].count, 150);
  EXPECT_EQ(Weather().snow[0].count, 512);
  EXPECT_EQ(Weather().mode, 2);
  // Neither 3 nor the 255 read from an empty message is a known mode, so mode and emitters stay as
  // they were.
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(3));
  engine.messages.Send("ReceiveW");
  EXPECT_EQ(Weather().mode, 2);
  EXPECT_EQ(Weather().snow.size(), 1u);
}

TEST_F(CWeatherTest, ResetsAtInitHudAndVideoStart) {
  engine.messages.Send("ReceiveW", CMessageBuilder().Byte(1));
  engine.messages.Send("Snow", CMessageBuilder().Long(3).Short(1));
  const float spot[3] = {0, 0, 100};
  // Leaves a live particle and a cached rain sprite behind, so the restart has something to clear
  // in both places.
  g_particleMan->SpawnParticle(spot, spot, WeatherDefaultSprite(kSpriteRainDrop), 2, 255, "old");
  size_t mark = engine.log.Mark();
  // A video restart drops particles, emitters and sprites but remembers the mode, and so builds
  // the default rain again. The new map further down also resets the mode.
  HUD_VidInit();
  EXPECT_TRUE(ParticleList().empty());
  EXPECT_TRUE(Weather().snow.empty());
  ASSERT_EQ(Weather().rain.size(), 1u);  // the mode's default is back
  EXPECT_EQ(Weather().rain[0].index, 0);
  EXPECT_EQ(Weather().mode, 1);
  int rainLoads = 0;  // the sprite cache was emptied too
  for (const std::string& a : engine.log.Args("loadSprite", mark))
    if (a == Fmt("sprites/effects/rain.spr")) ++rainLoads;
  EXPECT_EQ(rainLoads, 1);
  Weather_NewMap();
  EXPECT_EQ(Weather().mode, 0);
  EXPECT_TRUE(Weather().rain.empty());
  // One more new map, so that a second registration of the variables would show up in the count
  // below.
  Weather_NewMap();
  // The snow variables exist once, with the flags and values the snow passes expect.
  std::vector<std::string> registered = engine.log.Args("registerCvar");
  int rate = 0;
  for (const std::string& a : registered)
    if (a == Fmt("gl_snow_rate") + ", " + Fmt("512") + ", " + Fmt(1)) ++rate;
  EXPECT_EQ(rate, 1);
  ASSERT_NE(Weather().snowDistance, nullptr);
  EXPECT_FLOAT_EQ(Weather().snowDistance->value, 1024.0f);
  EXPECT_FLOAT_EQ(Weather().snowSpeed->value, 0.0f);
}

TEST_F(CWeatherTest, ANewEngineGetsTheSnowVariablesLookedUpAgain) {
  ASSERT_EQ(Weather().snowRate, engine.cvars.Find("gl_snow_rate"));
  engine.Reset();  // another engine: the first one's variables are gone
  StartHud();
  engine.world = &world;
  // The weather state keeps pointers to the engine's variables, and the reset has replaced those.
  // The new map must look them up again before a snow pass reads them.
  Weather_NewMap();
  ASSERT_NE(engine.cvars.Find("gl_snow_rate"), nullptr);
  EXPECT_EQ(Weather().snowRate, engine.cvars.Find("gl_snow_rate"));
  EXPECT_EQ(Weather().snowDistance, engine.cvars.Find("gl_snow_distance"));
}

TEST_F(CWeatherTest, OnlySafeSpriteNamesReachTheEngine) {
  // The accepted names begin with "sprites/" in lower case, end in ".spr" and have something in
  // between. A "..", a backslash or a colon rules a name out.
  struct Case {
    const char* name;
    bool allowed;
  } const cases[] = {
      {"sprites/rain2.spr", true},
      {"sprites/weather/drop.spr", true},
      {"sprites/../../etc/x.spr", false},
      {"../sprites/x.spr", false},
      {"/sprites/x.spr", false},
      {"sprites\\x.spr", false},
      {"c:/sprites/x.spr", false},
      {"sprites/x:y.spr", false},
      {"sprites/x.txt", false},
      {"models/x.spr", false},
      {"sprites/.spr", false},
      {"SPRITES/x.spr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WeatherSpriteNameAllowed(c.name), c.allowed);
    // Frees index 1; otherwise the second case would be refused as a duplicate and would test
    // nothing.
    Weather_ClearLists();
    size_t mark = engine.log.Mark();
    engine.messages.Send("Snow", CMessageBuilder()
                                     .Long(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .Byte(1)
                                     .Byte(1)
                                     .Byte(1)
                                     .Byte(1)
                                     .Byte(1)
                                     .Byte(1)
                                     .Short(1)
                                     .Short(1)
                                     .Short(1)
                                     .String(c.name));
    int asked = 0;
    for (const std::string& a : engine.log.Args("loadSprite", mark))
      if (a == Fmt(c.name)) ++asked;
    // A refused name is not passed to the engine at all, and the emitter is still created, with
    // the default snowflake.
    EXPECT_EQ(asked, c.allowed ? 1 : 0);
    ASSERT_EQ(Weather().snow.size(), 1u);
    EXPECT_STREQ(Weather().snow[0].flakeSprite->name, c.allowed ? c.name : "sprites/effects/snowflake.spr");
  }
}

TEST_F(CWeatherTest, EmittersAreCappedPerKindWithAConsoleLine) {
  // Fills indices 0 to 63. Index 100 is new, so its refusal below comes from the limit and not
  // from a duplicate.
  for (int i = 0; i < kMaxWeatherEmitters; ++i) engine.messages.Send("Rain", CMessageBuilder().Long(i).Short(1));
  size_t mark = engine.log.Mark();
  engine.messages.Send("Rain", CMessageBuilder().Long(100).Short(1));
  EXPECT_EQ(Weather().rain.size(), static_cast<size_t>(kMaxWeatherEmitters));
  EXPECT_EQ(Lines("Rain with index 100 refused: 64 rain emitters already exist\n", mark), 1);
  engine.messages.Send("Snow", CMessageBuilder().Long(100).Short(1));  // the other kind has its own room
  EXPECT_EQ(Weather().snow.size(), 1u);
}

TEST_F(CWeatherTest, TheWindTurnsAtMostFiveDegreesPerSecond) {
  // The turn takes the shorter way round. From 350 to 10 in 2 s it adds 10 degrees and reaches
  // 360; from 10 to 350 it goes back 5 degrees; from 90 to 80 in half a second it covers 2.5.
  struct Case {
    float from, to, seconds, expected;
  } const cases[] = {
      {0, 90, 1.0f, 5}, {0, 3, 1.0f, 3}, {350, 10, 2.0f, 360}, {10, 350, 1.0f, 5}, {90, 80, 0.5f, 87.5f},
  };
  WeatherState& w = Weather();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    w.wind[0] = 40.0f * std::cos(c.from * 3.14159265f / 180.0f);
    w.wind[1] = 40.0f * std::sin(c.from * 3.14159265f / 180.0f);
    w.targetDirection = c.to;
    w.targetSpeed = 50.0f;
    // The next change lies far ahead, so the update keeps the target set here. lastFrame fixes the
    // elapsed time at exactly the case's seconds.
    w.nextWindChange = 1000.0f;
    w.lastFrame = 10.0f;
    Weather_UpdateWind(10.0f + c.seconds);
    EXPECT_NEAR(w.wind[0], 50.0f * std::cos(c.expected * 3.14159265f / 180.0f), 0.02f);
    EXPECT_NEAR(w.wind[1], 50.0f * std::sin(c.expected * 3.14159265f / 180.0f), 0.02f);
    EXPECT_NEAR(std::hypot(w.wind[0], w.wind[1]), 50.0f, 1e-3f);  // the target speed at once
    EXPECT_FLOAT_EQ(w.wind[2], 0.0f);
  }
  // A new target: (60, 30) points at 26.57 degrees, floored to 26; next change 20 s on.
  engine.randomFloats = {60.0f, 30.0f, 20.0f};
  // The change is now overdue at 30 s. The three queued numbers are used as the two wind parts and
  // the delay: the speed is the root of 3600 + 900, about 67.1, and the next change comes at 30 +
  // 20 = 50.
  w.nextWindChange = 5.0f;
  Weather_UpdateWind(30.0f);
  EXPECT_FLOAT_EQ(w.targetDirection, 26.0f);
  EXPECT_NEAR(w.targetSpeed, std::sqrt(4500.0f), 1e-3f);
  EXPECT_FLOAT_EQ(w.nextWindChange, 50.0f);
}

TEST_F(CWeatherTest, AttemptsAreCountTimesDensityRoundedUpAndCapped) {
  // 2.5 * 1 is rounded up to 3, and 3 * 32767 = 98301 is cut to 4096. Zero and negative densities
  // make nothing.
  struct Case {
    float density;
    int count;
    int attempts;
  } const cases[] = {{2.5f, 1, 3}, {1.0f, 31, 31}, {0.0f, 100, 0}, {-1.0f, 100, 0}, {3.0f, 32767, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The emitter is made anew for each case, so its first pass is due at once; a kept one would
    // still be waiting out its one-second interval.
    Weather_ClearLists();
    engine.cvars.SetFloat("cl_weather", c.density);
    engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, c.count, 0, 0, 0));
    Frame(engine.time + 0.01f);
    EXPECT_EQ(Weather_LastPass().attempts, c.attempts);
    // Under open sky each attempt succeeds, and with puffs off each one makes a single drop, so
    // the two numbers must agree.
    EXPECT_EQ(OfClass("particle_rain").size(), static_cast<size_t>(c.attempts));
    g_particleMan->ClearAll();
  }
}

TEST_F(CWeatherTest, WeatherIsCappedAtThreeAndNoneWithoutAcceleration) {
  engine.cvars.SetFloat("cl_weather", 5.0f);
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 2, 0, 0, 0));
  size_t mark = engine.log.Mark();
  Frame(1.1f);
  // The value is capped in the variable itself, not just for the pass. The two drops of the
  // emitter then become 2 * 3 = 6 attempts.
  ASSERT_EQ(engine.log.Count("setCvarFloat", mark), 1);
  EXPECT_EQ(engine.log.Args("setCvarFloat", mark)[0], Fmt("cl_weather") + ", " + Fmt(3.0f));
  EXPECT_EQ(Weather_LastPass().attempts, 6);
  g_particleMan->ClearAll();
  engine.studioWorld.accelerated = 0;
  // The next pass was due at 2.1, so the missing attempts come from the acceleration flag and not
  // from the interval.
  Frame(2.2f);
  EXPECT_EQ(Weather_LastPass().attempts, 0);
  EXPECT_TRUE(ParticleList().empty());
}

TEST_F(CWeatherTest, DropsSpawnOnlyUnderTheSkyUnlessFlagTwo) {
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 1, 0, 0, 0));
  engine.messages.Send("Rain", FixedRain(2, kWeatherNoPuffs, 1, 1500, 0, 0));                      // under the roof
  engine.messages.Send("Rain", FixedRain(3, kWeatherNoPuffs | kWeatherNoSkyTest, 1, 1600, 0, 0));  // no sky test
  Frame(1.01f);
  std::vector<CBaseParticle*> drops = OfClass("particle_rain");
  ASSERT_EQ(drops.size(), 2u);
  const CBaseParticle* open = drops[0];
  // The centre less the radius, 0 - 1; the third emitter gives 1600 - 1 = 1599 in the same way.
  EXPECT_FLOAT_EQ(open->origin[0], -1.0f);
  EXPECT_FLOAT_EQ(open->origin[1], -1.0f);
  EXPECT_FLOAT_EQ(open->origin[2], 100.0f);
  EXPECT_FLOAT_EQ(drops[1]->origin[0], 1599.0f);
  EXPECT_FLOAT_EQ(open->velocity[0], 0.0f);  // no wind
  EXPECT_FLOAT_EQ(open->velocity[2], -500.0f);
  EXPECT_EQ(open->motionFlags, 1 + 2 + 4 + 32 + 64);
  EXPECT_EQ(open->renderFlags, 8 + 16);
  EXPECT_EQ(open->renderMode, 4);
  EXPECT_FLOAT_EQ(open->alpha, 128.0f);
  EXPECT_FLOAT_EQ(open->size, 2.0f);
  EXPECT_FLOAT_EQ(open->heightFactor, 40.0f);
  EXPECT_FLOAT_EQ(open->gravityScale, 0.0f);
  // Born at 1.01 with the default lifetime of one second.
  EXPECT_FLOAT_EQ(open->dieTime, 2.01f);
  // Emitter flags 256 and 512 drop the world-only and end-in-water bits.
  engine.messages.Send("Rain", FixedRain(4, kWeatherNoPuffs | kWeatherAnyEntity | kWeatherIgnoreWater, 1, 0, 0, 0));
  Frame(1.02f);
  // The sum of 103 above loses 2 and 64, which leaves 37.
  EXPECT_EQ(OfClass("particle_rain").back()->motionFlags, 1 + 4 + 32);
}

TEST_F(CWeatherTest, APuffComesWithTheSixteenthDropAndThenEveryFifteenth) {
  engine.messages.Send("Rain", FixedRain(1, 0, 31, 0, 0, 100));
  Frame(1.01f);
  EXPECT_EQ(OfClass("particle_rain").size(), 31u);
  std::vector<CBaseParticle*> puffs = OfClass("wind_particle");
  // Among 31 drops the 16th and the 31st bring a puff.
  ASSERT_EQ(puffs.size(), 2u);
  // The puff lies on the floor below the centre's height, raised by 0.3 of its size (50).
  EXPECT_NEAR(puffs[0]->origin[2], 15.0f, 0.1f);
  EXPECT_FLOAT_EQ(puffs[0]->size, 50.0f);
  EXPECT_FLOAT_EQ(puffs[0]->growRate, 0.4f);
  EXPECT_EQ(puffs[0]->renderFlags, 8 + 16 + 128);
  // Born at 1.01 with the default puff lifetime of six seconds.
  EXPECT_FLOAT_EQ(puffs[0]->dieTime, 7.01f);
  // One trace per attempt and two more per puff.
  EXPECT_EQ(Weather_LastPass().traces, 31 + 2 * 2);
  // Fifteen drops give none.
  g_particleMan->ClearAll();
  Weather_ClearLists();
  engine.messages.Send("Rain", FixedRain(2, 0, 15, 0, 0, 100));
  Frame(1.02f);
  EXPECT_TRUE(OfClass("wind_particle").empty());
}

TEST_F(CWeatherTest, CentresFollowTheBoxTheFixedPointOrTheViewer) {
  // The box: x and y from corner A (the low bound), z a third up from A.
  CMessageBuilder box;
  box.Long(1).Short(1 | kWeatherBox | kWeatherNoPuffs).Short(1).Short(0);
  box.Float(100).Float(100).Float(0).Float(300).Float(300).Float(600);
  engine.messages.Send("Rain", box);
  Frame(1.01f);
  ASSERT_EQ(OfClass("particle_rain").size(), 1u);
  // A third of the way from 0 to 600.
  EXPECT_FLOAT_EQ(OfClass("particle_rain")[0]->origin[2], 200.0f);
  // Outside the potentially visible set a box or fixed emitter makes nothing.
  g_particleMan->ClearAll();
  engine.hiddenAreas.push_back({{0, 0, -10}, {400, 400, 700}});
  // The interval of 0 became the default 0.3 s, so a pass was due at 1.31. Only the hidden area
  // can keep the list empty here.
  Frame(1.5f);
  EXPECT_TRUE(ParticleList().empty());
  Weather_ClearLists();

  // The viewer: the local origin, or the watched player's in spectator modes other than 3, 36 units up.
  struct Case {
    int mode;
    float x;
  } const cases[] = {{0, 10}, {3, 10}, {4, 500}, {1, 500}, {6, 500}};
  // The watched player stands at 500 and the local one at 10, so the drop's x shows which of them
  // was taken as the centre.
  engine.Entity(5)->origin[0] = 500.0f;
  g_hud.m_origin[0] = 10.0f;
  CMessageBuilder viewer;
  // Neither a box nor a fixed centre is set, which is what makes the emitter follow the viewer.
  // The message ends after the heights, and the remaining fields take their values for missing
  // data.
  viewer.Long(2).Short(1 | kWeatherNoPuffs | kWeatherNoWind).Short(1).Short(0).Short(1).Short(100).Short(0);
  engine.messages.Send("Rain", viewer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_particleMan->ClearAll();
    SpectatorState.mode = c.mode;
    SpectatorState.target = 5;
    // The cases are only 0.01 s apart, inside the interval, so the pass has to be made due by
    // hand.
    Weather().rain[0].nextPass = 0.0f;
    Frame(engine.time + 0.01f);
    ASSERT_EQ(OfClass("particle_rain").size(), 1u);
    EXPECT_FLOAT_EQ(OfClass("particle_rain")[0]->origin[0], c.x - 1.0f);
    EXPECT_FLOAT_EQ(OfClass("particle_rain")[0]->origin[2], 36.0f + 100.0f);
  }
}

TEST_F(CWeatherTest, PassesRunEveryInterval) {
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 1, 0, 0, 0));  // interval 1 s
  Frame(1.25f);
  // The next pass is counted from the frame that ran this one, 1.25 + 1, and not from a fixed grid
  // of seconds.
  EXPECT_FLOAT_EQ(Weather().rain[0].nextPass, 2.25f);
  Frame(1.5f);
  Frame(2.0f);
  EXPECT_FLOAT_EQ(Weather().rain[0].nextPass, 2.25f);
  // A frame exactly at the due time already runs the pass.
  Frame(2.25f);
  EXPECT_FLOAT_EQ(Weather().rain[0].nextPass, 3.25f);
}

TEST_F(CWeatherTest, ADropSplashesOnTheFloorAndRipplesOnThePond) {
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 1, 0, 0, 0));
  engine.messages.Send("Rain", FixedRain(2, kWeatherNoPuffs, 1, -1500, 0, 0));
  Frame(1.0f);
  // Removing the emitters stops new drops, while those in the air go on: they carry all they need
  // for their splash or ripple.
  Weather_ClearLists();
  ASSERT_EQ(OfClass("particle_rain").size(), 2u);
  // A fall of 100 units at 500 per second takes 0.2 s, so both drops have ended by 1.4. The splash
  // lasts 0.3 s and is still alive then; running much longer would lose it.
  RunUntil(1.4f);
  EXPECT_TRUE(OfClass("particle_rain").empty());  // both ended: on impact and on entering water
  EXPECT_EQ(Splashes(), 1);
  std::vector<CBaseParticle*> ripples = Ripples();
  ASSERT_EQ(ripples.size(), 1u);
  EXPECT_GT(ripples[0]->origin[2], 48.0f);  // on the air side of the surface, within 4 units
  EXPECT_LE(ripples[0]->origin[2], 52.0f);
  EXPECT_FLOAT_EQ(ripples[0]->origin[0], -1501.0f);
  EXPECT_FLOAT_EQ(ripples[0]->angles[0], 270.0f);  // facing up
  EXPECT_EQ(ripples[0]->renderFlags, 8 + 64);
  EXPECT_FLOAT_EQ(ripples[0]->growRate, 1.0f);
}

TEST_F(CWeatherTest, TheSplashIsAShortOneShotAnimation) {
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 1, 0, 0, 0));
  Frame(1.0f);
  Weather_ClearLists();
  CBaseParticle* splash = nullptr;
  // Stops at the first frame that shows the splash, since its start time is needed below. The
  // limit of 2 s ends the search if no splash comes.
  while (!splash && engine.time < 2.0f) {
    Frame(engine.time + 0.05f);
    for (CBaseParticle* p : ParticleList())
      if (std::strcmp(p->className, "particle") == 0) splash = p;
  }
  ASSERT_NE(splash, nullptr);
  // The splash is born in the frame that found it, so its lifetime can be measured from here.
  float impact = engine.time;
  // The drop's origin plus the floor's normal; the drop stopped within one frame's fall of the floor.
  EXPECT_FLOAT_EQ(splash->origin[0], -1.0f);
  EXPECT_GT(splash->origin[2], 1.0f);
  // One frame of fall is 500 * 0.05 = 25 units, which with the normal gives an upper limit of 26.
  EXPECT_LT(splash->origin[2], 1.0f + 500.0f * 0.05f);
  EXPECT_FLOAT_EQ(splash->size, 20.0f);
  EXPECT_EQ(splash->renderFlags, 8 + 64 + 128);
  EXPECT_EQ(splash->motionFlags, 16);
  EXPECT_EQ(splash->framesPerSecond, 30);
  EXPECT_FLOAT_EQ(splash->gravityScale, 0.1f);
  EXPECT_FLOAT_EQ(splash->dieTime, impact + 0.3f);
  // One frame beyond the lifetime of 0.3 s. The empty list also shows that the drop itself is
  // gone.
  RunUntil(impact + 0.35f);
  EXPECT_TRUE(ParticleList().empty());
}

TEST_F(CWeatherTest, WithFlag512ADropFallsThroughWaterAndSplashesOnlyInDeepWater) {
  struct Case {
    float x;
    int splashes;
  } const cases[] = {{-1500, 1}, {-2750, 0}};  // deep pond: 32 units up is water; puddle: it is air
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    g_particleMan->ClearAll();
    engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs | kWeatherIgnoreWater, 1, c.x, 0, 0));
    Frame(engine.time + 0.05f);
    // Besides leaving a single drop in the air, this frees index 1 for the next case.
    Weather_ClearLists();
    RunUntil(engine.time + 0.5f);
    // The drop makes its ripple on passing the surface in both ponds and then goes on to the
    // bottom, where the depth decides about the splash.
    EXPECT_EQ(Ripples().size(), 1u);
    EXPECT_EQ(Splashes(), c.splashes);
    EXPECT_TRUE(OfClass("particle_rain").empty());
  }
}

TEST_F(CWeatherTest, SnowVariablesOverrideEveryEmitter) {
  engine.messages.Send("Snow", FixedSnow(1, 0, 10, 0, 0, 0));
  Frame(1.01f);
  // The emitter asks for 10 flakes within radius 1, but gl_snow_rate is 512 and gl_snow_distance
  // 1024, and variables above zero win over the message.
  EXPECT_EQ(Weather_LastPass().attempts, 512);
  std::vector<CBaseParticle*> flakes = OfClass("snow_particle");
  ASSERT_EQ(flakes.size(), 512u);
  EXPECT_FLOAT_EQ(flakes[0]->origin[0], -1024.0f);
  g_particleMan->ClearAll();
  // Zero turns an override off, which brings back the emitter's own count of 10 and radius of 1.
  engine.cvars.SetFloat("gl_snow_rate", 0.0f);
  engine.cvars.SetFloat("gl_snow_distance", 0.0f);
  engine.cvars.SetFloat("gl_snow_speed", 2.0f);
  engine.cvars.SetFloat("gl_snow_size", 7.0f);
  engine.cvars.SetFloat("gl_snow_melttime", 9.0f);
  // Late enough for the one-second interval to have passed since 1.01.
  Frame(2.5f);
  flakes = OfClass("snow_particle");
  ASSERT_EQ(flakes.size(), 10u);
  EXPECT_FLOAT_EQ(flakes[0]->origin[0], -1.0f);
  // gl_snow_speed multiplies the fall speed: 131 * 2 = 262 downwards.
  EXPECT_FLOAT_EQ(flakes[0]->velocity[2], -262.0f);
  EXPECT_FLOAT_EQ(flakes[0]->size, 7.0f);
  // The melt time of 9 s replaces the lifetime: 2.5 + 9.
  EXPECT_FLOAT_EQ(flakes[0]->dieTime, 11.5f);
  // The emitter itself keeps its own values.
  EXPECT_EQ(Weather().snow[0].count, 10);
}

TEST_F(CWeatherTest, AFlakeLandsAndMeltsInHalfASecond) {
  engine.cvars.SetFloat("gl_snow_rate", 0.0f);
  engine.cvars.SetFloat("gl_snow_distance", 0.0f);
  engine.messages.Send("Snow", FixedSnow(1, 0, 1, 0, 0, 0));
  Frame(1.0f);
  Weather_ClearLists();
  ASSERT_EQ(OfClass("snow_particle").size(), 1u);
  // The cast relies on the class name used in the search. The pointer is good only while the flake
  // lives, so nothing may read it after the last frame of this test.
  auto* flake = static_cast<CPartSnowFlake*>(OfClass("snow_particle")[0]);
  EXPECT_FLOAT_EQ(flake->alpha, kSnowStartAlpha);
  EXPECT_EQ(flake->renderFlags, 8 + 16 + 128);
  EXPECT_EQ(flake->motionFlags, 1 + 2 + 32);
  EXPECT_FLOAT_EQ(flake->velocity[2], -131.0f);
  EXPECT_FALSE(flake->drifting);
  // 100 units at 131 per second.
  while (!flake->landed && engine.time < 2.5f) Frame(engine.time + 0.05f);
  // At 131 per second the 100 units take about 0.76 s, so the landing comes near 1.8, well before
  // the loop's limit of 2.5.
  ASSERT_TRUE(flake->landed);
  float landedAt = engine.time;
  // It stops short of the floor: the collision step moves it by its slowed velocity only.
  EXPECT_GT(flake->origin[2], 0.0f);
  EXPECT_LT(flake->origin[2], 131.0f * 0.05f);
  // Landing replaces the three-second lifetime with half a second from now.
  EXPECT_FLOAT_EQ(flake->dieTime, landedAt + 0.5f);
  Frame(landedAt + 0.25f);
  // The alpha falls evenly with the time left, so half the melting time leaves half the alpha.
  EXPECT_NEAR(flake->alpha, kSnowStartAlpha / 2.0f, 0.5f);
  Frame(landedAt + 0.5f);
  EXPECT_TRUE(ParticleList().empty());
}

TEST_F(CWeatherTest, AFlakeMeltsOnceWhenItSinksIntoWaterAndThenLands) {
  engine.cvars.SetFloat("gl_snow_rate", 0.0f);
  engine.cvars.SetFloat("gl_snow_distance", 0.0f);
  // Fast enough to reach the pond's floor (48 deep) within its half second of melting.
  engine.messages.Send("Snow", FixedSnow(1, 0, 1, -1500, 0, 0, 400));
  Frame(1.0f);
  Weather_ClearLists();
  auto* flake = static_cast<CPartSnowFlake*>(OfClass("snow_particle").at(0));
  while (!flake->inWater && engine.time < 2.0f) Frame(engine.time + 0.02f);
  ASSERT_TRUE(flake->inWater);
  float melting = flake->dieTime;
  // Touching water starts the same half second of melting as landing does.
  EXPECT_FLOAT_EQ(melting, engine.time + 0.5f);
  while (!flake->landed && engine.time < melting - 0.05f) Frame(engine.time + 0.02f);
  ASSERT_TRUE(flake->landed);
  // The landing must not start the half second again, or a flake that sinks would live longer than
  // one that falls on dry ground.
  EXPECT_FLOAT_EQ(flake->dieTime, melting);
}

TEST_F(CWeatherTest, AHeightBandThatIsNotABandStartsEveryDropAtItsLowEnd) {
  // Real random numbers are needed here: with the low bound every drop would start at its low end,
  // whether the band is valid or not.
  engine.uniformRandom = true;
  engine.messages.Send("Rain", FixedRain(1, kWeatherNoPuffs, 20, 0, 0, 0, 200, 150));
  engine.messages.Send("Rain", FixedRain(2, kWeatherNoPuffs, 20, 0, 0, 0, 100, 300));
  Frame(1.01f);
  std::vector<CBaseParticle*> drops = OfClass("particle_rain");
  // Both emitters run in the same frame, in the order they were added, so the first 20 drops come
  // from the band whose high end of 150 lies below its low end of 200.
  ASSERT_EQ(drops.size(), 40u);
  int spread = 0;
  for (size_t i = 0; i < drops.size(); ++i) {
    if (i < 20) EXPECT_FLOAT_EQ(drops[i]->origin[2], 200.0f);
    else spread += drops[i]->origin[2] != 100.0f;
    EXPECT_GE(drops[i]->origin[2], 100.0f);
    EXPECT_LE(drops[i]->origin[2], 300.0f);
  }
  // Not all 20 need to differ from the low end, but more than half must, which rules out a band
  // that is ignored.
  EXPECT_GT(spread, 10) << "a real band spreads the drops";
}

TEST_F(CWeatherTest, AFlakeFadesInTowardTheMessageAlphaButNeverBelowItsStart) {
  engine.cvars.SetFloat("gl_snow_rate", 0.0f);
  engine.cvars.SetFloat("gl_snow_distance", 0.0f);
  engine.messages.Send("Snow", FixedSnow(1, 0, 1, 0, 0, 0, 0, 200));
  engine.messages.Send("Snow", FixedSnow(2, 0, 1, 0, 0, 0, 0, 100));
  Frame(1.0f);
  Weather_ClearLists();
  std::vector<CBaseParticle*> flakes = OfClass("snow_particle");
  ASSERT_EQ(flakes.size(), 2u);
  // Twenty frames allow up to 20 * 4.5 = 90 of alpha, enough for the first flake to finish its
  // climb.
  for (int i = 0; i < 20; ++i) Frame(engine.time + 0.02f);
  // The alpha grows in steps of 4.5 and stops once it has passed 200. fmod gives what is left of
  // the climb after the whole steps, and one more step goes beyond 200 by 4.5 less that rest.
  EXPECT_FLOAT_EQ(flakes[0]->alpha, 200.0f - std::fmod(200.0f - kSnowStartAlpha, 4.5f) + 4.5f);
  // A target of 100 lies below the starting alpha, so the flake stays where it began instead of
  // fading down.
  EXPECT_FLOAT_EQ(flakes[1]->alpha, kSnowStartAlpha);
}

TEST_F(CWeatherTest, LiveParticlesStayCappedUnderAFloodOfEmitters) {
  engine.cvars.SetFloat("cl_weather", 3.0f);
  for (int i = 0; i < kMaxWeatherEmitters; ++i) {
    CMessageBuilder m;
    // With density 3 each emitter reaches the limit of 4096 attempts, so the 64 of them try 262144
    // drops in a frame. The interval of 0.01 s makes all of them due again in the second frame.
    m.Long(i).Short(1 | kWeatherNoSkyTest | kWeatherNoPuffs).Short(32767).Short(1);
    engine.messages.Send("Rain", m);
  }
  // Logging is off for the two heavy frames, since each attempt makes engine calls that would all
  // be stored as text.
  engine.log.enabled = false;
  Frame(1.01f);
  Frame(1.02f);
  engine.log.enabled = true;
  // Equality checks both sides: the flood does reach the limit, and the second frame does not go
  // past it.
  EXPECT_EQ(ParticleList().size(), kMaxLiveParticles);
}

}  // namespace
