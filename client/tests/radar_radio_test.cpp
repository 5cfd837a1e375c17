// The radar's marks, icons, hostages, bomb and location, and the radio element's sounds and blinks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/player_records.h"
#include "hud/hud.h"
#include "tests/unit_fixture.h"

namespace {
// Bit 31 is the sign bit of an int, hence the unsigned constant here and the cast where SetUp
// stores it.
constexpr unsigned kSuit = 1u << 31;

// Leaves the local player as number 1, on team 2, at the origin and looking along x. The build
// number is not set here, so marks come out as filled rectangles; a test that wants icons sets it
// and calls VidInit itself.
class RadarTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // The sprite list has to be in place before StartHud. Its 128 pixel wide radar gives the
    // radius of 64 that the positions below are worked out from.
    engine.files.Add("sprites/hud.txt",
                     "2\n"
                     "radar 640 640hud_radar 0 0 128 128\n"
                     "radaropaque 640 640hud_radar 0 0 128 128\n");
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    engine.localPlayerIndex = 1;
    StartHud();
    g_hud.m_weaponBits = static_cast<int>(kSuit);
    // The player records are global and outlive a test, so they are cleared here. The team of
    // player 1 must be set after this loop, or the loop would wipe it.
    for (int i = 1; i <= kMaxHudPlayers; ++i) g_hudPlayers[i] = HudPlayerRecord{};
    g_hudPlayers[1].teamNumber = 2;
    g_client.origin[0] = g_client.origin[1] = g_client.origin[2] = 0.0f;
    g_client.viewAngles[0] = g_client.viewAngles[1] = g_client.viewAngles[2] = 0.0f;
  }
  // g_bridge is global too; without this a test that sets a build number would pass it on to the
  // next one.
  void TearDown() override { g_bridge.buildNumber = 0; }
  // Copies the local player's team as it is at the call, so a test that changes that team has to
  // do so first. The position then arrives as the Radar message would bring it.
  void TeamMate(int player, float x, float y, float z) {
    g_hudPlayers[player].teamNumber = g_hudPlayers[1].teamNumber;
    engine.messages.Send("Radar", CMessageBuilder().Byte(player).Coord(x).Coord(y).Coord(z));
  }
  // The rectangles filled since the mark, each as text in the order x, y, width, height, red,
  // green, blue, alpha.
  std::vector<std::string> Fills(size_t mark) const { return engine.log.Args("fillRect", mark); }
};

TEST_F(RadarTest, WorldToRadarPlacesByBearingAndDistance) {
  const float origin[3] = {0, 0, 0}, ahead[3] = {320, 0, 0}, far[3] = {4000, 0, 0}, same[3] = {0, 0, 0};
  const float facingX[3] = {0, 0, 0};
  CHudRadar& radar = g_hud.m_radar;
  ASSERT_EQ(radar.m_radius, 64);
  // The scale is 32 units to a pixel, and up on the radar is negative y: 320 / 32 = 10 gives -10.
  // The far point would land at 4000 / 32 = 125 and is held to the radius of 64.
  CHudRadar::Offset o = radar.WorldToRadar(origin, ahead, facingX);
  EXPECT_NEAR(o.x, 0.0f, 1e-4f);
  EXPECT_NEAR(o.y, -10.0f, 1e-4f) << "320 units ahead: 10 pixels up";
  o = radar.WorldToRadar(origin, far, facingX);
  EXPECT_NEAR(o.y, -64.0f, 1e-4f) << "clamped to the rim";
  o = radar.WorldToRadar(origin, same, facingX);
  // With no distance there is no bearing to work from. A NaN offset would fail this comparison, so
  // it also guards against a division by zero.
  EXPECT_LT(std::abs(o.x), 1e-5f);
  EXPECT_FLOAT_EQ(o.x, o.y) << "both offsets 0.00001: a bearing of 45 degrees";
  const float lookingLeft[3] = {0, 90, 0};
  o = radar.WorldToRadar(origin, ahead, lookingLeft);
  EXPECT_NEAR(o.x, 10.0f, 1e-4f) << "a mate straight along x is to the right when looking along y";
}

TEST_F(RadarTest, UntexturedShapesFollowTheHeightDifference) {
  // The radar's centre is 64, 64, so a mate 320 units ahead is centred on 64, 54 and its 4 by 4
  // dot starts at 62, 52. A height difference of 100 still gives the dot, while 200 either way
  // changes the shape. The fills are compared in order: bar then stem for a higher mate, stem then
  // bar for a lower one.
  struct Case {
    float z;
    std::vector<std::string> fills;
  } cases[] = {
      {100.0f, {"62, 52, 4, 4, 255, 255, 255, 255"}},                                       // a dot
      {200.0f, {"62, 52, 6, 2, 255, 255, 255, 255", "64, 54, 2, 4, 255, 255, 255, 255"}},   // a T: the mate is higher
      {-200.0f, {"64, 52, 2, 4, 255, 255, 255, 255", "62, 56, 6, 2, 255, 255, 255, 255"}},  // below: inverted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    // Each round moves the same player 5, so one mark is on the radar at a time.
    TeamMate(5, 320, 0, c.z);
    size_t mark = engine.log.Mark();
    g_hud.m_radar.Draw(1.0f);
    EXPECT_EQ(Fills(mark), c.fills);
  }
}

TEST_F(RadarTest, OnlyLivingTeamMatesShowAndSlotsAbove32Count) {
  TeamMate(40, 320, 0, 0);
  TeamMate(6, 320, 0, 0);
  // Player 6 is alive when the position arrives and dies afterwards, so the drawing has to look at
  // the player's present state.
  g_hudPlayers[6].dead = 1;
  // Sent without TeamMate, which would put player 7 on the local player's side.
  engine.messages.Send("Radar", CMessageBuilder().Byte(7).Coord(320).Coord(0).Coord(0));
  g_hudPlayers[7].teamNumber = 1;
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(Fills(mark).size(), 1u) << "player 40 only: 6 is dead, 7 on the other side";

  g_client.hiddenParts = 8;
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  // Put back before the next check, so that the missing background there is due to spectatorOnly
  // alone.
  g_client.hiddenParts = 0;
  engine.spectatorOnly = 1;
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  engine.spectatorOnly = 0;
}

TEST_F(RadarTest, TheBombForTheBombSideAndThePlantedCrossHidesTheTimer) {
  g_hudPlayers[1].teamNumber = 1;
  // Set by hand so that clearing it can be seen: the message ending in 0 (dropped) must leave it,
  // the one ending in 1 (planted) must zero it.
  g_hud.m_timer.m_iFlags = 1;
  engine.messages.Send("BombDrop", CMessageBuilder().Coord(320).Coord(0).Coord(0).Byte(0));
  EXPECT_EQ(g_hud.m_timer.m_iFlags, 1) << "dropped, not planted";
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  std::vector<std::string> fills = Fills(mark);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0], "62, 52, 4, 4, 255, 0, 0, 255") << "the bomb colour's default";

  engine.messages.Send("BombDrop", CMessageBuilder().Coord(320).Coord(0).Coord(0).Byte(1));
  EXPECT_EQ(g_hud.m_timer.m_iFlags, 0);
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(Fills(mark).size(), 5u) << "the planted cross";
  engine.messages.Send("BombPickup", CMessageBuilder());
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(2.0f);
  EXPECT_TRUE(Fills(mark).empty());
  // The bomb is dropped again after the change of side, so the empty radar comes from the team and
  // not from the pickup before.
  g_hudPlayers[1].teamNumber = 2;
  engine.messages.Send("BombDrop", CMessageBuilder().Coord(320).Coord(0).Coord(0).Byte(0));
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(3.0f);
  EXPECT_TRUE(Fills(mark).empty()) << "the rescuing side never sees it";
}

TEST_F(RadarTest, AKilledHostageTurnsRedAndBlinksFifteenTimes) {
  engine.messages.Send("HostagePos", CMessageBuilder().Byte(1).Byte(3).Coord(320).Coord(0).Coord(0));
  engine.messages.Send("HostagePos", CMessageBuilder().Byte(1).Byte(25).Coord(0).Coord(0).Coord(0));
  // The clock is set before the kill message and the first frame is drawn at the same time, so the
  // blink is followed from its start.
  g_client.time = 10.0f;
  engine.messages.Send("HostageK", CMessageBuilder().Byte(3));
  int shown = 0, red = 0;
  float t = 10.0f;
  // Forty frames of 0.05 s cover 2 seconds, enough for 15 toggles of 0.1 s, which take 1.5. Marks
  // are counted over the whole run because the blink leaves some frames without one.
  for (int frame = 0; frame < 40; ++frame, t += 0.05f) {
    size_t mark = engine.log.Mark();
    g_hud.m_radar.Draw(t);
    for (const std::string& f : Fills(mark)) {
      ++shown;
      red += f.find("255, 0, 0") != std::string::npos;
    }
  }
  // Equal counts mean that no mark in another colour was drawn, so hostage 25, sent at the
  // player's own position, may not show up as an ordinary one.
  EXPECT_EQ(shown, red) << "only the dead hostage's red mark";
  EXPECT_GT(shown, 0);
  EXPECT_EQ(g_hud.m_radar.m_hostages[3].flashCount, 0) << "15 toggles at 0.1 s";
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(t + 1.0f);
  EXPECT_TRUE(Fills(mark).empty()) << "no longer drawn once the toggles are spent";
}

TEST_F(RadarTest, ALocationWithoutTranslationIsNotDrawn) {
  // The leading # asks for a translation, and this name has none.
  engine.messages.Send("Location", CMessageBuilder().Byte(1).String("#NoSuchPlace"));
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(engine.log.Count("drawConsoleString", mark), 0);
  engine.messages.Send("Location", CMessageBuilder().Byte(1).String("Bombsite A, the long way round, beyond the 31"));
  // The text is cut to 31 characters, which ends it at the comma after "round".
  EXPECT_EQ(std::strlen(g_hudPlayers[1].location), 31u);
  mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  ASSERT_EQ(engine.log.Count("drawConsoleString", mark), 1);
  EXPECT_NE(engine.log.Args("drawConsoleString", mark)[0].find("Bombsite A"), std::string::npos);
  EXPECT_EQ(engine.log.Args("setTextColor", mark)[0], "0, 1, 0");
}

// The same scene with the icons made. The build number must be set before VidInit, as that call
// decides between icons and filled rectangles.
class TexturedRadarTest : public RadarTest {
 protected:
  void SetUp() override {
    RadarTest::SetUp();
    g_bridge.buildNumber = 8684;  // a known engine build: the icons are made
    g_hud.m_radar.VidInit();
  }
};

TEST_F(TexturedRadarTest, IconsAreMadeFromTheirMasksAndFreedAtShutdown) {
  ASSERT_EQ(g_hud.m_radar.m_textured, 1);
  std::vector<const CTestEngine::CTexture*> icons;
  for (const auto& [id, t] : engine.textures)
    if (t.name.rfind("radar", 0) == 0) icons.push_back(&t);
  ASSERT_EQ(icons.size(), 3u);
  const CTestEngine::CTexture& cross = engine.textures.at(g_hud.m_radar.m_crossTexture);
  EXPECT_EQ(cross.name, "radarcross");
  EXPECT_EQ(cross.flags, 71681);
  ASSERT_EQ(cross.rgba.size(), 8u * 8u * 4u);
  // 0xC3 is 11000011 in binary with the highest bit as the leftmost pixel, so columns 0, 1, 6 and
  // 7 are opaque. The mask goes into alpha alone; red stays 255 in the clear pixels too.
  const uint8_t firstRow = 0xC3;
  for (int col = 0; col < 8; ++col) {
    const uint8_t* p = &cross.rgba[col * 4];
    EXPECT_EQ(p[3], ((firstRow >> (7 - col)) & 1) ? 255 : 0) << col;
    EXPECT_EQ(p[0], 255);
  }
  const CTestEngine::CTexture& t = engine.textures.at(g_hud.m_radar.m_tTexture);
  // Row 2, column 3 of an 8 pixel wide picture is pixel 19, whose alpha is byte 19 * 4 + 3 = 79.
  EXPECT_EQ(t.rgba[(2 * 8 + 3) * 4 + 3], 255) << "the T's stem";
  EXPECT_EQ(t.rgba[(2 * 8 + 0) * 4 + 3], 0);

  // A mate 200 units higher gets the T, now as one bound texture in place of the two rectangles.
  TeamMate(5, 320, 0, 200);
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_TRUE(Fills(mark).empty());
  std::vector<std::string> binds = engine.log.Args("renderApi.bindTexture", mark);
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_EQ(binds[0], "0, " + std::to_string(g_hud.m_radar.m_tTexture));

  HUD_Shutdown();
  for (const auto& [id, tex] : engine.textures) EXPECT_NE(tex.name.rfind("radar", 0), 0u) << tex.name << " left";
}

TEST_F(RadarTest, ARefusedIconFreesTheOthersAndDrawsUntextured) {
  // Fewer than the three icons the radar makes, so the set can't be completed. The limit has to be
  // set before VidInit asks for them.
  engine.refuseTexturesAfter = 2;
  g_bridge.buildNumber = 8684;
  g_hud.m_radar.VidInit();
  EXPECT_EQ(g_hud.m_radar.m_textured, 0);
  // The icons made before the refusal must be gone as well: the radar has either the whole set or
  // none.
  for (const auto& [id, tex] : engine.textures) EXPECT_NE(tex.name.rfind("radar", 0), 0u) << tex.name << " left";
  TeamMate(5, 320, 0, 0);
  size_t mark = engine.log.Mark();
  g_hud.m_radar.Draw(1.0f);
  EXPECT_EQ(Fills(mark).size(), 1u);
}

TEST_F(RadarTest, ResetStopsEveryBlink) {
  // The player's blink is set directly, while the hostage's and the bomb's records are filled by
  // messages; Reset must clear all three kinds.
  g_hudPlayers[4].radar.flashCount = 22;
  engine.messages.Send("HostagePos", CMessageBuilder().Byte(1).Byte(2).Coord(0).Coord(0).Coord(0));
  engine.messages.Send("BombDrop", CMessageBuilder().Coord(0).Coord(0).Coord(0).Byte(0));
  g_hud.m_radar.Reset();
  EXPECT_EQ(g_hudPlayers[4].radar.flashCount, 0);
  EXPECT_EQ(g_hud.m_radar.m_hostages[2].flashCount, 0);
  EXPECT_EQ(g_hud.m_radar.m_bomb.flashCount, 0);
}

using RadioTest = RadarTest;

TEST_F(RadioTest, RadioSentencesPlayWithoutThePercentAndBlinkTheSender) {
  g_client.time = 7.0f;
  // The percent sign is dropped and the rest is played at volume 1 with the message's pitch, 110.
  // The sender's mark gets 22 toggles of 0.5 s, counted from the client's time.
  engine.messages.Send("SendAudio", CMessageBuilder().Byte(3).String("%!MRAD_GO").Short(110));
  std::vector<std::string> played = engine.log.Args("playVoiceSoundByName");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "\"!MRAD_GO\", 1, 110");
  EXPECT_EQ(g_hudPlayers[3].radar.flashCount, 22);
  EXPECT_FLOAT_EQ(g_hudPlayers[3].radar.flashStart, 7.0f);
  EXPECT_FLOAT_EQ(g_hudPlayers[3].radar.flashInterval, 0.5f);

  size_t mark = engine.log.Mark();
  // The message ends after the name, and the absent pitch is passed on as -1.
  engine.messages.Send("SendAudio", CMessageBuilder().Byte(4).String("radio/go.wav"));
  EXPECT_EQ(engine.log.Args("playVoiceSoundByName", mark)[0], "\"radio/go.wav\", 1, -1") << "no pitch field";
  EXPECT_EQ(g_hudPlayers[4].radar.flashCount, 0) << "a plain file blinks only with the restore off";
  // The same message is sent again with just this variable changed, so the blink that follows is
  // due to it.
  engine.cvars.Set("orza_radar_restore", "0");
  engine.messages.Send("SendAudio", CMessageBuilder().Byte(4).String("radio/go.wav"));
  EXPECT_EQ(g_hudPlayers[4].radar.flashCount, 22);

  mark = engine.log.Mark();
  // A step up the tree, a backslash, a drive colon and a leading slash each keep a name from being
  // played. All four carry a valid pitch, so the name is the one reason for the silence.
  for (const char* bad : {"../../x.wav", "sound\\x.wav", "c:x.wav", "/etc/x.wav"})
    engine.messages.Send("SendAudio", CMessageBuilder().Byte(5).String(bad).Short(100));
  EXPECT_EQ(engine.log.Count("playVoiceSoundByName", mark), 0);
  // No expectation follows for sender 70; the test passes this step if the handler returns.
  engine.messages.Send("SendAudio", CMessageBuilder().Byte(70).String("%!MRAD_GO"));
}

TEST_F(RadioTest, ReloadSoundVolumeAndKind) {
  // The first byte is the volume out of 255, so 128 gives 128 / 255 = 0.501961. A second byte of 0
  // picks the shot reload sound; 1 or no second byte picks the generic one. An empty message plays
  // the generic sound at full volume.
  struct Case {
    CMessageBuilder message;
    const char* played;
  } cases[] = {
      {CMessageBuilder().Byte(128), "\"weapons/generic_reload.wav\", 0.501961"},
      {CMessageBuilder().Byte(128).Byte(0), "\"weapons/generic_shot_reload.wav\", 0.501961"},
      {CMessageBuilder().Byte(255).Byte(1), "\"weapons/generic_reload.wav\", 1"},
      {CMessageBuilder(), "\"weapons/generic_reload.wav\", 1"},
  };
  for (const Case& c : cases) {
    size_t mark = engine.log.Mark();
    engine.messages.Send("ReloadSound", c.message);
    std::vector<std::string> played = engine.log.Args("playSoundByName", mark);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], c.played);
  }
}

TEST_F(RadioTest, BotVoiceBlinksLikeRealVoice) {
  g_client.time = 3.0f;
  // The first byte switches the voice on or off and the second names the player. On starts a blink
  // at the client's time with a count of 99999, far more than a sentence's 22, so that it lasts
  // until the off message sets the count to 0 and the start to -1.
  engine.messages.Send("BotVoice", CMessageBuilder().Byte(1).Byte(3));
  EXPECT_EQ(g_hudPlayers[3].radar.flashCount, 99999);
  EXPECT_FLOAT_EQ(g_hudPlayers[3].radar.flashStart, 3.0f);
  engine.messages.Send("BotVoice", CMessageBuilder().Byte(0).Byte(3));
  EXPECT_EQ(g_hudPlayers[3].radar.flashCount, 0);
  EXPECT_FLOAT_EQ(g_hudPlayers[3].radar.flashStart, -1.0f);
}
}  // namespace
