// Health, damage tiles, pain arrows, the player records, corpses, the flashlight and the geiger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/hud_random.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

namespace {
// Exercises the health display and its neighbours by sending them game messages and reading back
// what they ask of a recording test engine. The usual path is: send a message, take a mark in the
// engine log, call Draw, then compare the calls logged after the mark, as text, with expected
// positions, rectangles and colours. Some tests read a part's fields or the shared player records
// instead. The parts and their inputs are globals, so the fixture puts them in a known state
// before a test. Expected numbers follow from a 640 by 480 screen and the sprite rectangles listed
// in SetUp.
constexpr unsigned kSuit = 1u << 31;

class HealthTest : public CUnitTest {
 protected:
  // The order matters: the sprite list, the pain sprite and the charset variables go into the
  // engine before StartHud, and the suit bit, frame time and spectator state are set after it, so
  // that start-up cannot overwrite them.
  void SetUp() override {
    CUnitTest::SetUp();
    std::string list = "30\n";
    // Digit d sits at x = d * 20, so 7 covers 140 to 160. With a rectangle of its own for every
    // digit, logged draws can be turned back into numbers.
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    list += "cross 640 640hud7 0 24 24 24\n";
    list += "dmg_bio 640 640hud8 0 0 32 24\n";
    // Tile i has its own cell at x = i * 32 in the row at y = 24. Tile 3 therefore appears in the
    // log as "96 128 24 48": left, right, top, bottom.
    for (int i = 0; i < 12; ++i)
      list += "dmg_" + std::to_string(i) + " 640 640hud8 " + std::to_string(i * 32) + " 24 32 24\n";
    list +=
        "flash_empty 640 640hud9 0 0 24 24\n"
        "flash_full 640 640hud9 24 0 24 24\n"
        "flash_beam 640 640hud9 48 0 24 24\n";
    list += "unused 640 640hud9 0 48 8 8\n";
    list += "unused2 640 640hud9 0 56 8 8\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.sprites.Add("sprites/640_pain.spr", 32, 16, 4);
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    StartHud();
    capture.LearnDigits(engine);
    g_hud.m_weaponBits = static_cast<int>(kSuit);
    // With no time passing per frame, flashes and arrows keep their full strength until a test
    // sets a frame time itself.
    g_hud.m_frameTime = 0.0;
    SpectatorState = {};
  }
  void TearDown() override {
    // The build number and the spectator state are globals that outlive the fixture. Left set, a
    // build number would make later Damage messages vibrate, and observer mode 4 would hide the
    // flashlight.
    g_bridge.buildNumber = 0;
    SpectatorState = {};
  }
  // Colour of the first setSprite since the mark, without its handle.
  std::string FirstSpriteColor(size_t mark) const {
    // A logged setSprite reads "handle, r, g, b"; cutting after the first comma leaves the colour.
    // With no call at all the result is "none", so a comparison fails with a readable text instead
    // of indexing an empty list.
    std::vector<std::string> args = engine.log.Args("setSprite", mark);
    if (args.empty()) return "none";
    return args[0].substr(args[0].find(", ") + 2);
  }
  // An entry reads "frame, x, y, rectangle", where the rectangle is left, right, top and bottom,
  // or null when none was passed.
  std::vector<std::string> Additive(size_t mark) const { return engine.log.Args("drawSpriteAdditive", mark); }
  CDrawnText capture;
};

// The colours are a base colour scaled by alpha / 255 and cut to whole numbers. The HUD colour
// 255, 160, 0 at alpha 100 gives 100, 62, 0; red 250 at alpha 215 gives 210, and at 255 stays 250.
TEST_F(HealthTest, HealthColourAndAlphaFollowTheValue) {
  struct Case {
    int health;
    double frameTime;
    const char* color;
    int x;  // flags 5 keep the hundreds place
  } cases[] = {
      {100, 0.5, "100, 62, 0", 34},  // unchanged: no flash, alpha 100 in the HUD colour
      {20, 0.5, "210, 0, 0", 54},    // flash 100 falls to 90: alpha 215, red
      {10, 0.5, "250, 0, 0", 54},    // 15 or less: opaque red
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    // Every case starts from 100 without a flash, so the message for 100 counts as no change while
    // 20 and 10 start a flash. Without this reset a case would inherit the value and flash of the
    // one before.
    g_hud.m_health.m_iHealth = 100;
    g_hud.m_health.m_healthFlash = 0.0f;
    engine.messages.Send("Health", CMessageBuilder().Byte(c.health));
    g_hud.m_frameTime = c.frameTime;
    size_t mark = engine.log.Mark();
    g_hud.m_health.Draw(1.0f);
    EXPECT_EQ(FirstSpriteColor(mark), c.color);
    ASSERT_FALSE(Additive(mark).empty());
    EXPECT_EQ(Additive(mark)[0], "0, 12, 444, 0 24 24 48");  // the cross at (cw / 2, H - 24 - 12)
    std::vector<DrawnRun> runs = capture.Runs(engine, mark);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].text, std::to_string(c.health));
    // The digits are 20 wide and a missing hundreds digit still takes its place, so 100 starts at
    // 34 and a two-digit value at 54.
    EXPECT_EQ(runs[0].x, c.x);
  }
}

// The Health message carries one byte and cannot express more than 255. A HealthInfo value of 300
// for the local player therefore replaces the 80, while 200, which would fit a byte, leaves the 80
// on screen. The player index has to match localPlayerIndex, here 3.
TEST_F(HealthTest, HealthInfoAboveByteRangeOfTheLocalPlayerIsDrawnInstead) {
  engine.localPlayerIndex = 3;
  engine.messages.Send("Health", CMessageBuilder().Byte(80));
  engine.messages.Send("HealthInfo", CMessageBuilder().Byte(3).Long(300));
  size_t mark = engine.log.Mark();
  g_hud.m_health.Draw(1.0f);
  std::vector<DrawnRun> runs = capture.Runs(engine, mark);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].text, "300");

  engine.messages.Send("HealthInfo", CMessageBuilder().Byte(3).Long(200));
  mark = engine.log.Mark();
  g_hud.m_health.Draw(1.0f);
  runs = capture.Runs(engine, mark);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].text, "80");
}

// One condition is tested at a time: the hide flag is cleared again before the suit bit is
// removed, so the second empty result can come only from the missing suit.
TEST_F(HealthTest, NothingDrawnWhileHiddenOrWithoutSuit) {
  engine.messages.Send("Health", CMessageBuilder().Byte(50));
  g_hud.m_hiddenParts = 8;
  size_t mark = engine.log.Mark();
  g_hud.m_health.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  g_hud.m_hiddenParts = 0;
  g_hud.m_weaponBits = 0;
  mark = engine.log.Mark();
  g_hud.m_health.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
}

TEST_F(HealthTest, PlayerMessagesFillTheRecordsOfPlayersOneTo64Only) {
  // Flag value 2 is left out of the sum, and hasBomb is the field that must stay false; the other
  // three flags show up as dead, vip and hasDefuseKit.
  engine.messages.Send("ScoreAttrib", CMessageBuilder().Byte(5).Byte(1 | 4 | 8));
  engine.messages.Send("HealthInfo", CMessageBuilder().Byte(5).Long(77));
  engine.messages.Send("Account", CMessageBuilder().Byte(5).Long(16000));
  HudPlayerRecord* p = HudPlayer(5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dead, 1);
  EXPECT_FALSE(p->radar.hasBomb);
  EXPECT_TRUE(p->radar.vip);
  EXPECT_EQ(p->hasDefuseKit, 1);
  EXPECT_EQ(p->health, 77);
  EXPECT_EQ(p->account, 16000);
  engine.messages.Send("Account", CMessageBuilder().Byte(5).Short(3));  // short: the long reads as -1
  EXPECT_EQ(p->account, -1);

  HudPlayerRecord before[kMaxHudPlayers + 1];
  // The records are copied and compared as raw bytes, padding included, so a stray write anywhere
  // in the array shows up, also in slot 0 or in player 5's record filled above.
  std::memcpy(before, g_hudPlayers, sizeof before);
  // These are the values just outside 1 to 64, one in the middle, and the largest a byte can hold.
  // An index used unchecked would write to slot 0 or past the end of the array.
  for (int player : {0, 65, 200, 255}) {
    engine.messages.Send("ScoreAttrib", CMessageBuilder().Byte(player).Byte(15));
    engine.messages.Send("HealthInfo", CMessageBuilder().Byte(player).Long(1));
    engine.messages.Send("Account", CMessageBuilder().Byte(player).Long(1));
  }
  // An empty payload has no player byte to read, and it too must leave the records as they were.
  engine.messages.Send("HealthInfo", std::vector<uint8_t>{});
  EXPECT_EQ(std::memcmp(before, g_hudPlayers, sizeof before), 0);
}

TEST_F(HealthTest, DamageTilesStackBlinkAndEnd) {
  g_hud.m_time = 10.0f;
  // The source at 0, 0, 0 clears the pain arrows, so these messages add tiles and no arrows to the
  // drawing.
  engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(5).Long(0x20000).Coord(0).Coord(0).Coord(0));
  engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(5).Long(0x4000).Coord(0).Coord(0).Coord(0));
  CHudHealth& h = g_hud.m_health;
  // First type moved up by one icon width when the second came in at the bottom.
  EXPECT_EQ(h.m_damageTiles[0].x, 3);
  EXPECT_EQ(h.m_damageTiles[0].y, 480 - 64 - 32);
  // Tile slots belong to a damage type, not to a position: the later 0x4000 uses slot 3 and takes
  // the bottom place at 416, while 0x20000 in slot 0 has moved up to 384.
  EXPECT_EQ(h.m_damageTiles[3].y, 480 - 64);
  EXPECT_EQ(h.m_damageBits, 0x20000 | 0x4000);

  // A bright blink past the expiry keeps both.
  size_t mark = engine.log.Mark();
  h.Draw(12.9f);
  std::vector<std::string> drawn = Additive(mark);
  // The rectangles prove which icon is where: "0 32" is the cell of dmg_0 and "96 128" that of
  // dmg_3.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "0, 3, 384, 0 32 24 48"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "0, 3, 416, 96 128 24 48"), drawn.end());
  EXPECT_EQ(h.m_damageBits, 0x20000 | 0x4000);

  // The bottom tile ends at a dim blink; the one above moves down into its place.
  h.m_damageTiles[0].expire = 1000.0f;
  // The time, 4 pi or about 12.57, is chosen for a dim moment of the blink, because an expired
  // tile stays until its brightness is low. The ended tile gets y = 0 and its bit is cleared,
  // which lets slot 0 drop from 384 to 416.
  h.Draw(4.0f * 3.14159265f);
  EXPECT_EQ(h.m_damageBits, 0x20000);
  EXPECT_EQ(h.m_damageTiles[3].y, 0);
  EXPECT_EQ(h.m_damageTiles[0].y, 416);
}

// The frame number tells the side: 0 front, 1 right, 2 behind, 3 left. With this view, positive x
// lies ahead and positive y to the left. Damage bits of 0 keep tiles out of the drawing.
TEST_F(HealthTest, PainArrowsPointToTheSourceAndFade) {
  struct Case {
    float x, y, z;
    std::vector<int> frames;
  } cases[] = {
      {0, 0, 0, {}},              // the origin clears all arrows
      {100, 0, 0, {0}},           // ahead
      {-100, 0, 0, {2}},          // behind
      {0, -100, 0, {1}},          // to the right
      {0, 100, 0, {3}},           // to the left
      {10, 10, 0, {0, 1, 2, 3}},  // within 50 units
      {0, 0, 200, {}},            // straight above: neither side reaches 0.4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    // Arrows from the previous case would otherwise still be lit, since frame time is zero and
    // nothing fades.
    g_hud.m_health.Reset();
    engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(10).Long(0).Coord(c.x).Coord(c.y).Coord(c.z));
    size_t mark = engine.log.Mark();
    g_hud.m_health.Draw(1.0f);
    std::vector<int> frames;
    for (const std::string& a : Additive(mark))
      if (a.find("null") != std::string::npos) frames.push_back(std::stoi(a));
    EXPECT_EQ(frames, c.frames);
  }
  // 2 per second: with 1/8 s frames the arrow shows at 1, 0.75 and 0.5 (drawn as 0.5), then goes.
  g_hud.m_health.Reset();
  engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(10).Long(0).Coord(10).Coord(0).Coord(0));
  // One frame takes 0.125 * 2 = 0.25 off the strength. White at 0.75 is 255 * 0.75 = 191, at 0.5
  // it is 127, and the last two of the five frames add no shade.
  g_hud.m_frameTime = 0.125;
  std::vector<std::string> shades;
  for (int f = 0; f < 5; ++f) {
    size_t mark = engine.log.Mark();
    g_hud.m_health.Draw(1.0f);
    std::vector<std::string> colors = engine.log.Args("setSprite", mark);
    // A source 10 units away lights all four arrows, so the front one is singled out by frame and
    // position; x is 320 - 32 / 2 = 304. Its colour is read from the last setSprite of the frame,
    // which relies on the arrows being drawn after the health digits.
    for (const std::string& a : Additive(mark))
      if (a.rfind("0, 304, 192, null", 0) == 0) shades.push_back(colors.back().substr(colors.back().find(", ") + 2));
  }
  EXPECT_EQ(shades, (std::vector<std::string>{"255, 255, 255", "191, 191, 191", "127, 127, 127"}));
}

TEST_F(HealthTest, VibratesOnlyWithAKnownBuild) {
  // This mark also covers the later messages, so the final comparison proves there were exactly
  // two vibrations: the strong hit gives 200, the slight one 10, and the hit of zero none.
  size_t mark = engine.log.Mark();
  engine.messages.Send("Damage", CMessageBuilder().Byte(50).Byte(50).Long(0).Coord(0).Coord(0).Coord(0));
  EXPECT_EQ(engine.log.Count("mobileApi.vibrate", mark), 0);
  g_bridge.buildNumber = 4034;
  engine.messages.Send("Damage", CMessageBuilder().Byte(50).Byte(50).Long(0).Coord(0).Coord(0).Coord(0));
  engine.messages.Send("Damage", CMessageBuilder().Byte(1).Byte(2).Long(0).Coord(0).Coord(0).Coord(0));
  engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(0).Long(0).Coord(0).Coord(0).Coord(0));
  EXPECT_EQ(engine.log.Args("mobileApi.vibrate", mark), (std::vector<std::string>{"200, 0", "10, 0"}));
}

// A bare name is expanded to models/player/name/name.mdl, and a text starting with models/ is used
// as it is. Parent steps, backslashes, colons, another extension, an empty text or a path that is
// too long lead to the plain player model. Thirty letters expand to 14 + 30 + 1 + 30 + 4 = 79
// characters, over the limit of 63.
TEST_F(HealthTest, CorpseModelIsCheckedAndHandedOn) {
  struct Case {
    std::string text;
    const char* path;
  } cases[] = {
      {"sas", "models/player/sas/sas.mdl"},
      {"my-skin_2", "models/player/my-skin_2/my-skin_2.mdl"},
      {"models/player/x/x.mdl", "models/player/x/x.mdl"},
      {"models/../../../etc/x.mdl", "models/player.mdl"},
      {"models\\x.mdl", "models/player.mdl"},
      {"../models/x.mdl", "models/player.mdl"},
      {"models/c:x.mdl", "models/player.mdl"},
      {"models/x.wav", "models/player.mdl"},
      {"sas/../../x", "models/player.mdl"},
      {"", "models/player.mdl"},
      {std::string(30, 'a'), "models/player.mdl"},  // the formed path would not fit 63 characters
      {"models/" + std::string(60, 'a') + ".mdl", "models/player.mdl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t mark = engine.log.Mark();
    int result = engine.messages.Send("ClCorpse", CMessageBuilder()
                                                      .String(c.text)
                                                      .Long(128 * 10)
                                                      .Long(128 * 20)
                                                      .Long(-128 * 30)
                                                      .Short(8 * 90)
                                                      .Short(0)
                                                      .Short(0)
                                                      .Long(150)
                                                      .Byte(7)
                                                      .Byte(1)
                                                      .Byte(2));
    // A refused name is not a failed message: the handler still returns 0 and a corpse model is
    // still looked up, exactly once.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.log.Args("eventApi.modelIndex", mark),
              (std::vector<std::string>{std::string("\"") + c.path + "\""}));
  }
}

// The wire values are scaled: positions by 128, so 128 * 10 arrives as 10, and the delay in
// hundredths of a second, so 150 is 1.5 s. Added to the engine time of 3.0, that gives an
// animation start of 4.5.
TEST_F(HealthTest, CorpseAnimationStartsAfterTheDelayAtTheOrigin) {
  engine.time = 3.0f;
  // The model is given an index beforehand so that the lookup during the message finds it.
  engine.modelIndices["models/player/gign/gign.mdl"] = engine.AddModel("models/player/gign/gign.mdl");
  engine.messages.Send("ClCorpse", CMessageBuilder()
                                       .String("gign")
                                       .Long(128 * 10)
                                       .Long(128 * 20)
                                       .Long(-128 * 30)
                                       .Short(8 * 90)
                                       .Short(0)
                                       .Short(0)
                                       .Long(150)
                                       .Byte(7)
                                       .Byte(1)
                                       .Byte(2));
  std::vector<std::string> models = engine.log.Args("effectsApi.tempModel");
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].substr(0, 12), "(10 20 -30),");
  std::vector<TempEntityRecord*> active = engine.tempEntities.Active();
  ASSERT_FALSE(active.empty());
  TempEntityRecord* corpse = active[0];
  EXPECT_FLOAT_EQ(corpse->entity.curState.animTime, 4.5f);
  EXPECT_EQ(corpse->entity.curState.sequence, 7);
  EXPECT_EQ(corpse->entity.curState.body, 1);
}

// The icon stands at 640 - 24 - 12 = 604. At 10 percent, 24 * 0.9 = 21 columns are used up, so the
// full sprite is drawn from 604 + 21 = 625 with its rectangle starting at 24 + 21 = 45. The beam
// at 628 appears while the light is on.
TEST_F(HealthTest, FlashlightLowBatteryIsRedWithTheUsedPartEmpty) {
  engine.messages.Send("Flashlight", CMessageBuilder().Byte(1).Byte(10));
  size_t mark = engine.log.Mark();
  g_hud.m_flashlight.Draw(1.0f);
  EXPECT_EQ(Additive(mark),
            (std::vector<std::string>{"0, 604, 12, 0 24 0 24", "0, 628, 12, 48 72 0 24", "0, 625, 12, 45 48 0 24"}));
  EXPECT_EQ(FirstSpriteColor(mark), "225, 14, 14");

  engine.messages.Send("FlashBat", CMessageBuilder().Byte(50));
  engine.messages.Send("Flashlight", CMessageBuilder().Byte(0).Byte(50));
  mark = engine.log.Mark();
  g_hud.m_flashlight.Draw(1.0f);
  EXPECT_EQ(Additive(mark), (std::vector<std::string>{"0, 604, 12, 0 24 0 24", "0, 616, 12, 36 48 0 24"}));
  EXPECT_EQ(FirstSpriteColor(mark), "100, 62, 0");

  // A battery byte above 100 shows a full battery, never the sprite's neighbours left of it.
  for (int battery : {101, 200, 255}) {
    engine.messages.Send("FlashBat", CMessageBuilder().Byte(battery));
    mark = engine.log.Mark();
    g_hud.m_flashlight.Draw(1.0f);
    EXPECT_EQ(Additive(mark), (std::vector<std::string>{"0, 604, 12, 0 24 0 24", "0, 604, 12, 24 48 0 24"})) << battery;
  }
  // The Flashlight message carries a battery byte of its own, so the same limit is checked on this
  // second path.
  engine.messages.Send("Flashlight", CMessageBuilder().Byte(0).Byte(180));
  mark = engine.log.Mark();
  g_hud.m_flashlight.Draw(1.0f);
  EXPECT_EQ(Additive(mark), (std::vector<std::string>{"0, 604, 12, 0 24 0 24", "0, 604, 12, 24 48 0 24"}));

  SpectatorState.mode = 4;
  mark = engine.log.Mark();
  g_hud.m_flashlight.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
}

TEST_F(HealthTest, GeigerClicksGrowDenserAndByte251HidesIt) {
  CHudGeiger& g = g_hud.m_geiger;
  engine.messages.Send("Geiger", CMessageBuilder().Byte(251));
  EXPECT_EQ(g.m_iFlags & kHudDraw, 0);
  engine.messages.Send("Geiger", CMessageBuilder().Byte(250));
  EXPECT_EQ(g.m_iFlags & kHudDraw, kHudDraw);

  // Sends one range byte and draws 2560 frames, returning how many sounds were played. The names
  // and arguments are also handed out when a list is given; null means that the count is enough.
  auto clicks = [&](int byte, std::vector<std::string>* sounds) {
    engine.messages.Send("Geiger", CMessageBuilder().Byte(byte));
    size_t mark = engine.log.Mark();
    // A chance of n in 128 per Draw gives about 20 * n clicks over 2560 frames: 40 for 2, 160 for
    // 8 and 1900 for 95. The bounds below leave wide room around these, so they do not depend on
    // the exact random sequence.
    for (int i = 0; i < 2560; ++i) g.Draw(1.0f);
    std::vector<std::string> played = engine.log.Args("playSoundByName", mark);
    if (sounds) *sounds = played;
    return static_cast<int>(played.size());
  };
  HudRandomSeed(1234);
  std::vector<std::string> first, again;
  int far = clicks(200, &first);  // range 800: chance 2 of 128, about 40
  // The same seed must be set again right before the second run, because the first run has moved
  // the generator on.
  HudRandomSeed(1234);
  clicks(200, &again);
  EXPECT_EQ(first, again);  // a seeded generator repeats itself
  EXPECT_GT(far, 10);
  EXPECT_LT(far, 100);
  std::vector<std::string> mid;
  int middle = clicks(100, &mid);  // range 400: chance 8, three sounds
  EXPECT_GT(middle, 80);
  EXPECT_LT(middle, 250);
  bool third = false;
  // The logged call also holds arguments after the name, so the name is matched as a prefix.
  for (const std::string& s : mid) third |= s.rfind("\"player/geiger3.wav\"", 0) == 0;
  EXPECT_TRUE(third);
  std::vector<std::string> near;
  int close = clicks(10, &near);  // range 40: chance 95, two sounds
  EXPECT_GT(close, 1700);
  for (const std::string& s : near) EXPECT_EQ(s.find("geiger3"), std::string::npos);
  EXPECT_EQ(clicks(0, nullptr), 0);  // range 0: silent
}
}  // namespace
