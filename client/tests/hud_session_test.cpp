// The HUD manager through the built library: registrations, messages, sprites, the logo and a whole session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/library_fixture.h"

namespace {

// Runs the built library against a scripted engine and compares its start-up, messages, sprite
// loads and a full session with tables of expected engine calls. The tables hold arguments as the
// log prints them, with strings in quotes, and their order counts, because registrations and hooks
// are compared in sequence. Engine files and variables that steer the start-up must be set before
// lib.Start. Later steps go through lib.table or the engine's messages and commands, mostly read
// back from a log mark.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The spectator's overview sprites, loaded at every video start after the pain arrows.
const std::vector<std::string> kOverviewSprites = {
    "\"sprites/iplayer.spr\"",     "\"sprites/iplayerblue.spr\"", "\"sprites/iplayerred.spr\"",
    "\"sprites/iplayerdead.spr\"", "\"sprites/iplayervip.spr\"",  "\"sprites/iplayerc4.spr\"",
    "\"sprites/tile.spr\"",        "\"sprites/laserbeam.spr\"",   "\"sprites/camera.spr\"",
    "\"sprites/ic4.spr\"",         "\"sprites/ibackpack.spr\"",   "\"sprites/ihostage.spr\""};

// Takes its list by value and returns it with the twelve overview sprites placed right after the
// pain arrows. The list must contain 640_pain.spr, since the insertion point is one past the place
// where it is found.
std::vector<std::string> WithOverviewSprites(std::vector<std::string> loaded) {
  auto pain = std::find(loaded.begin(), loaded.end(), "\"sprites/640_pain.spr\"");
  loaded.insert(pain + 1, kOverviewSprites.begin(), kOverviewSprites.end());
  return loaded;
}

// Name, default and flags, the last as the log prints the number. The four fog variables must stay
// at the end: a start-up without "developer" is compared with the first 30 rows only.
const char* const kHudCvars[][3] = {
    {"_kgui_menus", "1", "3"},
    {"_cl_autowepswitch", "1", "3"},
    {"_ah", "0", "3"},
    {"numericalmenu", "1", "1"},
    {"numericalmenu_clientonly", "1", "1"},
    {"checkscoreboard", "1", "1"},
    {"dkcl_currentmap", "", "0"},
    {"dkcl_mapprefix", "", "0"},
    {"dkcl_currentmoney", "0", "0"},
    {"teammenu_showscores", "0", "1"},
    {"menu_bg_fill", "0", "1"},
    {"buymenu_stayon", "0", "1"},
    {"hud_textmode", "0", "1"},
    {"hud_colored", "0", "1"},
    {"cl_righthand", "1", "1"},
    {"cl_weather", "1", "1"},
    {"cl_minmodels", "0", "1"},
    {"cl_min_t", "6", "1"},
    {"cl_min_ct", "4", "1"},
    {"default_fov", "90", "0"},
    {"hud_draw", "1", "1"},
    {"fastsprites", "0", "1"},
    {"cl_gunsmoke", "0", "1"},
    {"cl_weapon_sparks", "1", "1"},
    {"cl_weapon_wallpuff", "1", "1"},
    {"zoom_sensitivity_ratio", "1.2", "0"},
    {"cl_viewbob", "1", "1"},
    {"scoreboard_showhealth", "1", "1"},
    {"scoreboard_showmoney", "1", "1"},
    {"hud_color", "255 160 0", "1"},
    {"cl_fog_density", "0", "0"},
    {"cl_fog_r", "0", "0"},
    {"cl_fog_g", "0", "0"},
    {"cl_fog_b", "0", "0"},
};

// The hooks of a start-up without a known engine build, in the order they are made. A known build
// adds two more, which the test for it inserts.
const std::vector<std::string> kHudMessages = {
    "Logo", "ResetHUD", "GameMode", "InitHUD", "ViewMode", "SetFOV", "Concuss", "ServerName", "ShadowIdx", "ADStop",
    "ItemStatus", "ForceCam", "Spectator", "Fog", "Rain", "Snow", "WeatherPos", "ReceiveW",
    // then the elements', in element order
    "NVGToggle", "CurWeapon", "WeaponList", "AmmoPickup", "WeapPickup", "ItemPickup", "HideWeapon", "AmmoX",
    "Crosshair", "Brass", "Health", "Damage", "ScoreAttrib", "ClCorpse", "HealthInfo", "Account", "SendAudio",
    "ReloadSound", "BotVoice", "RoundTime", "ShowTimer", "Money", "BlinkAcct", "SecAmmoVal", "SecAmmoIcon", "Train",
    "Battery", "ArmorType", "StatusIcon", "Radar", "HostageK", "HostagePos", "BombDrop", "BombPickup", "Location",
    "Scenario", "SayText", "Geiger", "Flashlight", "FlashBat", "HudText", "GameTitle", "HudTextPro", "HudTextArgs",
    "StatusText", "StatusValue", "DeathMsg", "TextMsg", "BarTime", "BarTime2", "BotProgress", "ShowMenu", "KGUIMenu",
    "BuyClose", "AllowSpec", "ScoreInfo", "TeamScore", "TeamInfo", "MOTD",
    // then the voice status's, which starts after the elements
    "VoiceMask", "ReqState"};

// The health element's, the radar's, the chat's, the spectator's, the status bar's with its span, and the kill
// feed's variables follow the ammunition element's.
const char* const kElementCvars[] = {"\"cl_corpsestay\", \"600\", 1",
                                     "\"cl_radartype\", \"0\", 1",
                                     "\"orza_radar_restore\", \"1\", 1025",
                                     "\"orza_radar_color_bomb\", \"255 0 0\", 1025",
                                     "\"orza_radar_flash\", \"1\", 1025",
                                     "\"hud_saytext_internal\", \"1\", 0",
                                     "\"hud_saytext_time\", \"5\", 0",
                                     "\"orza_hide_saytext_console\", \"1\", 1025",
                                     "\"orza_chat_span_top\", \"12\", 1025",
                                     "\"orza_chat_span_down\", \"0\", 1025",
                                     "\"orza_chat_span_left\", \"0\", 1025",
                                     "\"orza_chat_span_right\", \"0\", 1025",
                                     "\"spec_drawnames_internal\", \"1\", 0",
                                     "\"spec_drawcone_internal\", \"1\", 0",
                                     "\"spec_drawstatus_internal\", \"1\", 0",
                                     "\"spec_autodirector_internal\", \"1\", 0",
                                     "\"hud_saytext_internal\", \"1\", 0",
                                     "\"spec_pip_internal\", \"1\", 0",
                                     "\"hud_centerid\", \"0\", 1",
                                     "\"orza_statustext_span_top\", \"0\", 1025",
                                     "\"orza_statustext_span_left\", \"0\", 1025",
                                     "\"orza_statustext_span_right\", \"0\", 1025",
                                     "\"orza_statustext_span_down\", \"0\", 1025",
                                     "\"hud_deathnotice_time\", \"6\", 1",
                                     "\"cl_killsound\", \"0\", 1",
                                     "\"cl_killsound_path\", \"buttons/bell1.wav\", 1"};
// Taken from the table, so the offsets computed in the test follow when a row is added.
constexpr size_t kElementCvarCount = sizeof kElementCvars / sizeof kElementCvars[0];

// The ammunition element's, after the night vision's one.
const char* const kAmmoCvars[] = {"hud_drawhistory_time",
                                  "hud_fastswitch",
                                  "cl_crosshair_color",
                                  "cl_crosshair_translucent",
                                  "cl_crosshair_size",
                                  "cl_dynamiccrosshair",
                                  "xhair_enable",
                                  "xhair_gap",
                                  "xhair_size",
                                  "xhair_thick",
                                  "xhair_pad",
                                  "xhair_dot",
                                  "xhair_t",
                                  "xhair_dynamic_scale",
                                  "xhair_gap_useweaponvalue",
                                  "xhair_dynamic_move",
                                  "xhair_color",
                                  "xhair_additive"};
constexpr size_t kAmmoCvarCount = sizeof kAmmoCvars / sizeof kAmmoCvars[0];

// The scoreboard's variables and its placement variables come between the HUD's and the last element's.
const char* const kScoreboardCvars[] = {
    "\"cl_showpacketloss\", \"0\", 1",           "\"cl_showplayerversion\", \"0\", 0",
    "\"cl_show_scoreboard_on_death\", \"0\", 1", "\"orza_scoreboard_x\", \"0\", 1025",
    "\"orza_scoreboard_y\", \"0\", 1025",        "\"orza_auto_scale\", \"1\", 1025",
    "\"orza_scoreboard_winup\", \"0\", 1025"};

}  // namespace

using HudStartUp = CLibraryTest;

// Each block's position is computed from the sizes of those before it, so a variable added or
// moved anywhere shifts all later checks. Without "developer" the HUD's block starts at 46, the
// night vision's variable is at 46 + 30 = 76, the ammunition element's 18 begin at 77, and the
// health element's block begins at 95.
TEST_F(HudStartUp, VariablesAreRegisteredInOrderAndTheFogOnesOnlyForDevelopers) {
  for (bool developer : {false, true}) {
    engine.Reset();
    // Loading afresh gives the library's globals their first values again, and the engine's reset
    // leaves the log with this start-up alone.
    lib.Unload();
    ASSERT_TRUE(lib.Load());
    // Has to be set before the start, because the choice to register the fog variables is made
    // there.
    if (developer) engine.cvars.Set("developer", "1");
    ASSERT_TRUE(lib.Start(engine));
    std::vector<std::string> registered = engine.log.Args("registerCvar");
    size_t count = developer ? 34 : 30;
    // After the particle manager's, the input's twenty variables, the camera's twelve and the view's twelve.
    const size_t first = 2 + 44;
    // Guards the indexing below: the 1 is the night vision's variable, the 8 are the scoreboard's
    // seven and the last element's one.
    ASSERT_GE(registered.size(), first + count + 1 + kAmmoCvarCount + kElementCvarCount + 8);
    EXPECT_EQ(registered[0], "\"cl_oldtouchmenus\", \"0\", 17");
    EXPECT_EQ(registered[1], "\"cl_pmanstats\", \"0\", 0");
    for (size_t i = 0; i < count; ++i) {
      std::string expected = Quoted(kHudCvars[i][0]) + ", " + Quoted(kHudCvars[i][1]) + ", " + kHudCvars[i][2];
      EXPECT_EQ(registered[first + i], expected) << i;
    }
    EXPECT_EQ(registered[first + count], "\"cl_fancy_nvg\", \"0\", 1");
    const size_t ammo = first + count + 1;
    // Only the start of each entry is compared, so these rows fix the names and their order but
    // not defaults or flags.
    for (size_t i = 0; i < kAmmoCvarCount; ++i)
      EXPECT_EQ(registered[ammo + i].rfind(Quoted(kAmmoCvars[i]), 0), 0u) << registered[ammo + i];
    const size_t health = ammo + kAmmoCvarCount;
    for (size_t i = 0; i < kElementCvarCount; ++i) EXPECT_EQ(registered[health + i], kElementCvars[i]) << i;
    // Then the kill-feed extension's own, the menu's, then the scoreboard's.
    auto board = std::find(registered.begin() + static_cast<long>(health + kElementCvarCount), registered.end(),
                           std::string(kScoreboardCvars[0]));
    // The entry before this one is read next, so a missing scoreboard block has to stop the test
    // here.
    ASSERT_NE(board, registered.end());
    EXPECT_EQ(*(board - 1), "\"_extended_menus\", \"1\", 1");
    // The number of kill-feed variables is left open; whatever lies between the two blocks must
    // carry their prefix.
    for (auto at = registered.begin() + static_cast<long>(health + kElementCvarCount); at != board - 1; ++at)
      EXPECT_NE(at->find("\"orza_killfeed"), std::string::npos) << *at;
    size_t b = static_cast<size_t>(board - registered.begin());
    ASSERT_GE(registered.size(), b + 8);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(registered[b + i], kScoreboardCvars[i]) << i;
    EXPECT_EQ(registered[b + 7], "\"cl_hide_motd\", \"0\", 1") << "the last element registers after them";
  }
}

// "gunsmoke" flips its variable on each run, from the default 0 to 1 and back to 0.
TEST_F(HudStartUp, MessagesAreHookedInOrderAndCommandsAdded) {
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_EQ(engine.messages.Names(), kHudMessages);
  EXPECT_TRUE(engine.commands.Has("special"));
  EXPECT_TRUE(engine.commands.Run("gunsmoke"));
  EXPECT_EQ(engine.cvars.Float("cl_gunsmoke"), 1.0f);
  EXPECT_TRUE(engine.commands.Run("gunsmoke"));
  EXPECT_EQ(engine.cvars.Float("cl_gunsmoke"), 0.0f);
  EXPECT_TRUE(engine.commands.Run("special"));
}

TEST_F(HudStartUp, OnAKnownBuildTheSpectatorInterfaceHooksItsMessagesAfterTheMenusAndAddsItsCommands) {
  // The build is read during the start-up, so setting it later would add neither the messages nor
  // the commands.
  engine.cvars.Set("host_ver", "4500");
  ASSERT_TRUE(lib.Start(engine));
  std::vector<std::string> expected = kHudMessages;
  // ScoreInfo is the first hook after the menu's own, so inserting before it puts the two messages
  // right behind AllowSpec.
  auto board = std::find(expected.begin(), expected.end(), "ScoreInfo");
  expected.insert(board, {"SpecHealth", "SpecHealth2"});
  EXPECT_EQ(engine.messages.Names(), expected);
  const std::vector<std::string> added = engine.log.Args("addCommand");
  const std::vector<std::string> spectator = {
      "\"spec_mode\"",     "\"spec_decal\"",      "\"spec_help\"",   "\"spec_menu\"",         "\"spec_drawnames\"",
      "\"spec_drawcone\"", "\"spec_drawstatus\"", "\"hud_saytext\"", "\"spec_autodirector\"", "\"spec_pip\""};
  // Only the first name is searched for; the ones after it must follow without a gap, which checks
  // the order of the whole group.
  auto first = std::find(added.begin(), added.end(), spectator[0]);
  ASSERT_NE(first, added.end());
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(spectator.size())), spectator);
  const std::vector<std::string> gui = {"\"_spec_toggle_menu\"",
                                        "\"_spec_toggle_menu_options\"",
                                        "\"_spec_toggle_menu_options_settings\"",
                                        "\"_spec_toggle_menu_spectate_options\"",
                                        "\"_spec_find_next_player\"",
                                        "\"_spec_find_next_player_reverse\""};
  auto menu = std::find(added.begin(), added.end(), gui[0]);
  ASSERT_NE(menu, added.end());
  EXPECT_GT(menu, first) << "the touch interface comes after the spectator HUD";
  EXPECT_EQ(std::vector<std::string>(menu, menu + static_cast<long>(gui.size())), gui);
}

// The library stays loaded, so its globals still hold the state of the first start when hudInit
// runs again. The second pass must not skip or double a hook.
TEST_F(HudStartUp, ASecondStartUpHooksAndRegistersAgainWithoutTrouble) {
  ASSERT_TRUE(lib.Start(engine));
  // Empties the engine's side first, so the names compared below come from the second start-up
  // alone.
  engine.messages.Clear();
  engine.commands.Clear();
  lib.table.hudInit();
  EXPECT_EQ(engine.messages.Names(), kHudMessages);
}

// Sends each message with 0 to 8 bytes, once all 0xFF and once all zero, which is 18 payloads per
// name. Most are too short or out of range for their handler, which still has to give its usual
// answer. The messages arrive one after another in the same session, so each handler also meets
// the state the earlier ones left.
TEST_F(HudStartUp, EveryHudMessageAnswersOneWhateverItsLength) {
  ASSERT_TRUE(lib.Start(engine));
  for (const std::string& name : kHudMessages) {
    // A refused weapon record and a weapon id out of range answer 0.
    if (name == "CurWeapon" || name == "WeaponList") continue;
    const int expected = name == "ClCorpse" ? 0 : 1;  // the corpse handler answers 0
    for (size_t length = 0; length <= 8; ++length) {
      EXPECT_EQ(engine.messages.Send(name, std::vector<uint8_t>(length, 0xFF)), expected) << name << " " << length;
      EXPECT_EQ(engine.messages.Send(name, std::vector<uint8_t>(length, 0x00)), expected) << name << " " << length;
    }
  }
}

// The map name loses its folder and ".bsp". The prefix runs up to and including the underscore;
// without one it is the whole name with an underscore added, so "x" gives "x_". An empty level
// name leaves both empty instead of giving "_".
TEST_F(HudStartUp, ResetHudStoresTheMapAndItsPrefix) {
  ASSERT_TRUE(lib.Start(engine));
  struct Case {
    const char* level;
    const char* map;
    const char* prefix;
  };
  const Case cases[] = {{"maps/de_dust2.bsp", "de_dust2", "de_"},
                        {"cs_italy", "cs_italy", "cs_"},
                        {"maps/nounderscore.bsp", "nounderscore", "nounderscore_"},
                        {"maps/a.bsp", "a", "a_"},
                        {"x", "x", "x_"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    engine.levelName = c.level;
    size_t mark = engine.log.Mark();
    engine.messages.Send("ResetHUD");
    EXPECT_EQ(
        engine.log.Args("setCvarString", mark),
        (std::vector<std::string>{"\"dkcl_currentmap\", " + Quoted(c.map), "\"dkcl_mapprefix\", " + Quoted(c.prefix)}))
        << c.level;
    // The three shell models are looked up again at every ResetHUD, not just at the first one.
    EXPECT_EQ(
        engine.log.Args("eventApi.modelIndex", mark),
        (std::vector<std::string>{"\"models/rshell.mdl\"", "\"models/pshell.mdl\"", "\"models/shotgunshell.mdl\""}));
  }
}

// A nonzero SetFOV value wins over default_fov, as 75 does over 80. Zero means the default, and a
// default of 0 falls back to 90.
TEST_F(HudStartUp, TheFieldOfViewFollowsSetFovAndTheDefault) {
  ASSERT_TRUE(lib.Start(engine));
  ClientDataRecord data{};
  struct Step {
    int setFov;
    const char* defaultFov;
    float expected;
  };
  const Step steps[] = {{40, "90", 40}, {0, "90", 90}, {0, "100", 100}, {0, "0", 90}, {75, "80", 75}};
  for (const Step& s : steps) {
    engine.cvars.Set("default_fov", s.defaultFov);
    engine.messages.Send("SetFOV", CMessageBuilder().Byte(s.setFov));
    // The message alone does not reach the engine's record; the field of view is written there by
    // this update.
    lib.table.hudUpdateClientData(&data, 2.0f);
    EXPECT_EQ(data.fov, s.expected) << s.setFov << " " << s.defaultFov;
  }
}

using HudSprites = CLibraryTest;

TEST_F(HudSprites, OnlyTheRecordsOfTheHudResolutionAreLoaded) {
  AddHudSprites();
  engine.cvars.Set("host_ver", "4500");
  ASSERT_TRUE(lib.Start(engine));
  std::vector<std::string> loaded = engine.log.Args("loadSprite");
  // Each matching record loads its own handle, so a sheet used by two records appears twice. Nine
  // loads here and twelve overview sprites make 21.
  EXPECT_EQ(loaded, WithOverviewSprites({"\"sprites/640hud7.spr\"", "\"sprites/640hud7.spr\"", "\"sprites/radar.spr\"",
                                         "\"sprites/radar.spr\"", "\"sprites/640hud1.spr\"", "\"sprites/640hud3.spr\"",
                                         "\"sprites/gas_puff_01.spr\"", "\"sprites/640_pain.spr\"",
                                         "\"sprites/voiceicon.spr\""}));
  // The voice HUD's two icons at start-up, then the white texture, the sniper scope's arcs and the spectator
  // interface's six pictures at the video start.
  const std::vector<std::string> textures = engine.log.Args("renderApi.loadTexture");
  // 2 voice icons, 1 white texture, 4 scope arcs and 6 spectator pictures. The last group
  // therefore starts at index 7.
  ASSERT_EQ(textures.size(), 13u);
  EXPECT_EQ(textures[0], "\"gfx/kgui/icntlk_pl.tga\", null, 0, 6145");
  EXPECT_EQ(textures[1], "\"gfx/kgui/speaker4.tga\", null, 0, 6145");
  EXPECT_EQ(textures[2], "\"*white\", null, 0, 0");
  const char* const spectatorTextures[] = {"timer",        "640_checked",    "1920_arrowdown",
                                           "1920_arrowup", "1920_arrowleft", "1920_arrowright"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(textures[7 + i], "\"gfx/kgui/" + std::string(spectatorTextures[i]) + ".tga\", null, 0, 6145");
  EXPECT_EQ(engine.log.Count("renderApi.errorBox"), 0);

  // A later video start reloads the handles only.
  size_t mark = engine.log.Mark();
  lib.table.hudVidInit();
  // The sprite list is read once and kept; a later video start only needs new handles for the
  // records it already has.
  EXPECT_EQ(engine.log.Count("loadSpriteList", mark), 0);
  EXPECT_EQ(engine.log.Count("loadSprite", mark), 21);  // the pain arrows', the overview's and the voice icon's too
}

// On a known build the digits are required: without number_0 the video start reports it and goes
// no further, so neither its textures nor the gas puff sprite are loaded.
TEST_F(HudSprites, AMissingNumberSpriteStopsTheVideoStartOnAKnownEngine) {
  engine.files.Add("sprites/hud.txt", "1\nradar 640 radar 0 0 128 128\n");
  engine.cvars.Set("host_ver", "4500");
  ASSERT_TRUE(lib.Start(engine));
  // The last line printed, since nothing after the failed lookup gets to run.
  EXPECT_EQ(engine.log.Args("conPrintf").back(), Quoted("GetSpriteIndex: number_0 sprite not found\n"));
  EXPECT_EQ(engine.log.Args("renderApi.errorBox"),
            std::vector<std::string>{Quoted("Failed to get number_0 sprite index. Check your game data!")});
  // Only the voice HUD's two icons of the start-up: the video start loads no texture.
  EXPECT_EQ(engine.log.Count("renderApi.loadTexture"), 2);
  for (const std::string& path : engine.log.Args("loadSprite")) EXPECT_NE(path, "\"sprites/gas_puff_01.spr\"");
}

TEST_F(HudSprites, WithoutABuildNumberTheVideoStartGoesOn) {
  ASSERT_TRUE(lib.Start(engine));  // no sprite list at all
  EXPECT_EQ(engine.log.Count("renderApi.errorBox"), 1) << "only the engine version warning";
  // The sprites that do not come from the list are still loaded, the overview's among them, so the
  // missing number_0 did not end the video start.
  EXPECT_EQ(
      engine.log.Args("loadSprite"),
      WithOverviewSprites({"\"sprites/gas_puff_01.spr\"", "\"sprites/640_pain.spr\"", "\"sprites/voiceicon.spr\""}));
}

// The frame depends on the redraw time alone, so the times can be picked freely. The right edge is
// kept: 640 - 64 = 576.
TEST_F(HudSprites, TheLogoCyclesThroughItsFrames) {
  AddHudSprites();
  engine.sprites.Add("sprites/640_logo.spr", 64, 32, 31);
  ASSERT_TRUE(lib.Start(engine));
  engine.messages.Send("Logo", CMessageBuilder().Byte(1));
  struct Frame {
    float time;
    int frame;
  };
  // These values fit 20 steps a second in a cycle of 56: 2.825 s is step 56, which wraps to 0,
  // 2.875 s is step 57 or 1, and 3.0 s is step 60 or 4. Steps and frames are not one to one, as
  // step 13 at 0.675 s shows frame 12.
  const Frame frames[] = {{0.0f, 0}, {0.675f, 12}, {1.175f, 13}, {2.825f, 0}, {2.875f, 1}, {3.0f, 4}};
  for (const Frame& f : frames) {
    size_t mark = engine.log.Mark();
    lib.table.hudRedraw(f.time, 0);
    EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark),
              std::vector<std::string>{std::to_string(f.frame) + ", 576, 16, null"})
        << f.time;
  }
  // The video start accounts for 21 loads, so one more is left for all six redraws: the handle is
  // kept after the first.
  EXPECT_EQ(engine.log.Count("loadSprite", 0) - 21, 1) << "the logo sprite is loaded once";
  engine.messages.Send("Logo", CMessageBuilder().Byte(0));
  size_t mark = engine.log.Mark();
  lib.table.hudRedraw(4.0f, 0);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
}

using HudSession = CLibraryTest;

// Plays a session from start to unloading in the order of the engine's calls: start, level
// messages, two seconds of frames, reset, video restart and shutdown. Most results are checked
// only for the usual answer; the main checks are that the engine counted no violation and that the
// library can be unloaded.
TEST_F(HudSession, AWholeSessionRunsCleanly) {
  AddHudSprites();
  engine.OfferGameMenu();
  // A known build, so the parts that stay off without one take part, and they need the video size
  // set below.
  engine.cvars.Set("host_ver", "4600");
  engine.cvars.Set("vid_width", "1280");
  engine.cvars.Set("vid_height", "960");
  engine.localPlayerIndex = 1;
  engine.SetPlayer(1, "local");
  engine.SetPlayer(2, "other");
  ASSERT_TRUE(lib.Start(engine));

  // Level start.
  engine.levelName = "maps/de_dust2.bsp";
  engine.messages.Send("InitHUD");
  engine.messages.Send("ResetHUD");
  engine.messages.Send("ServerName", CMessageBuilder().String("Test server"));
  engine.messages.Send("GameMode", CMessageBuilder().Byte(1));
  engine.messages.Send("Fog", CMessageBuilder().Byte(40).Byte(40).Byte(50).Float(0.001f));
  engine.messages.Send("Logo", CMessageBuilder().Byte(1));

  ClientDataRecord data{};
  EntityStateRecord state{}, destination{};
  // 120 frames at 60 a second, from time 1.0 to just under 3.0.
  for (int frame = 0; frame < 120; ++frame) {
    engine.time = 1.0f + frame / 60.0f;
    if (frame == 30) engine.messages.Send("SetFOV", CMessageBuilder().Byte(40));
    // Zero returns to default_fov, which gives the 90 expected after the loop.
    if (frame == 60) engine.messages.Send("SetFOV", CMessageBuilder().Byte(0));
    if (frame == 90) engine.messages.Send("Concuss", CMessageBuilder().Byte(25));
    EXPECT_EQ(lib.table.hudUpdateClientData(&data, engine.time), 1);
    // The second argument is 1 for the last nine frames, 111 to 119, so both values are drawn in
    // one session.
    EXPECT_EQ(lib.table.hudRedraw(engine.time, frame > 110 ? 1 : 0), 1);
    lib.table.hudFrame(engine.time);
    for (int player = 1; player <= 2; ++player) {
      // Both records carry the same player number, as the entity added on the next step does.
      state.number = destination.number = player;
      lib.table.hudProcessPlayerState(&destination, &state);
      EXPECT_EQ(lib.table.hudAddEntity(1, engine.Entity(player), "models/player.mdl"), 1);
    }
    lib.table.hudCreateEntities();
    lib.table.hudDrawNormalTriangles();
    lib.table.hudDrawTransparentTriangles();
    // Player 2 speaks for ten frames and is silent for ten, so the speaker is added and removed
    // several times while frames are drawn.
    lib.table.hudVoiceStatus(2, frame % 20 < 10);
  }
  EXPECT_EQ(data.fov, 90.0f);
  lib.table.hudReset();
  // A video start after the reset and without a new hudInit, as on a change of level, so the
  // handles are loaded a second time before the shutdown.
  lib.table.hudVidInit();
  lib.table.hudShutdown();
  EXPECT_EQ(engine.log.Violations(), 0);
  lib.Unload();
  // A reference still held on the library would keep it mapped after the unload, and the next load
  // would then meet old globals.
  EXPECT_FALSE(lib.StillMapped());
}
