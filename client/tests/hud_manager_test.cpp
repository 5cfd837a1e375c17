// The HUD manager from inside: element order, flags, sprites, colours, field of view and names.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "extensions/build_info.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/voice_helper.h"
#include "hud/voice_status.h"
#include "hud/weapon_registry.h"
#include "tests/unit_fixture.h"

namespace {

// Follows the manager's linked list from its head. Comparing the pointers in sequence catches a
// wrong order, a missing element and one listed twice.
std::vector<CHudBase*> ListedElements() {
  std::vector<CHudBase*> out;
  for (HudElementNode* node = g_hud.m_elementList; node; node = node->next) out.push_back(node->element);
  return out;
}

// The sniper scope and the spectator's touch interface join only on a known engine build.
std::vector<CHudBase*> ExpectedOrder(bool withSpectatorGui, bool withScope = false) {
  CHud& h = g_hud;
  // The 23 entries include the scope at the front. With the spectator interface, the scoreboard
  // and the message of the day there are 26, and the voice HUD follows as a 27th entry.
  std::vector<CHudBase*> order = {
      &h.m_sniperScope, &h.m_nvg,           &h.m_ammo,        &h.m_health,      &h.m_radio,       &h.m_timer,
      &h.m_money,       &h.m_ammoSecondary, &h.m_train,       &h.m_battery,     &h.m_statusIcons, &h.m_radar,
      &h.m_scenario,    &h.m_sayText,       &h.m_spectator,   &h.m_geiger,      &h.m_flashlight,  &h.m_message,
      &h.m_statusBar,   &h.m_deathNotice,   &h.m_textMessage, &h.m_progressBar, &h.m_menu};
  // The scope is the first entry, so erasing the front leaves the order of the others as it is.
  if (!withScope) order.erase(order.begin());
  if (withSpectatorGui) order.push_back(&h.m_spectatorGui);
  order.push_back(&h.m_scoreboard);
  order.push_back(&h.m_motd);
  // The voice HUD joins from the voice status's start-up, which runs after the elements'.
  order.push_back(&g_voiceStatusHud);
  return order;
}

// An element that writes down what the manager asked of it.
class CRecordingElement : public CHudBase {
 public:
  // The journal belongs to the test and is shared by several elements, so it must outlive them.
  // One common journal is what lets the test check the order of calls between elements.
  CRecordingElement(std::string name, int32_t flags, std::vector<std::string>* journal)
      : name_(std::move(name)), journal_(journal) {
    // The flags are set here directly, so each element takes part in drawing or thinking just as
    // the test chose.
    m_iFlags = flags;
  }
  int Draw(float time) override {
    journal_->push_back("draw " + name_);
    return 1;
  }
  void Think() override { journal_->push_back("think " + name_); }
  void Reset() override { journal_->push_back("reset " + name_); }
  void OnInitHUD() override { journal_->push_back("inithud " + name_); }
  void Shutdown() override { journal_->push_back("shutdown " + name_); }
  int VidInit() override {
    journal_->push_back("vidinit " + name_);
    return 1;
  }

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

}  // namespace

using HudElements = CUnitTest;

TEST_F(HudElements, TheTwentySixElementsAreListedInTheirFixedOrder) {
  // The version has to be set before StartHud, because the elements that depend on the engine
  // build join the list during start-up.
  engine.cvars.Set("host_ver", "4500");
  StartHud();
  EXPECT_EQ(ListedElements(), ExpectedOrder(true, true));
  EXPECT_EQ(g_hud.m_expansionMode, 0);
}

TEST_F(HudElements, ASecondStartUpRebuildsTheListWithoutDuplicates) {
  StartHud();
  // The test engine's messages and commands are emptied, so the second HUD_Init begins as the
  // first did while g_hud still holds the old list. Appending to that list instead of rebuilding
  // it would show up as duplicates.
  engine.messages.Clear();
  engine.commands.Clear();
  HUD_Init();
  EXPECT_EQ(ListedElements(), ExpectedOrder(false));
}

TEST_F(HudElements, TheExpansionGameFolderDropsTheSpectatorGui) {
  struct Case {
    const char* folder;
    int mode;
  };
  // The last path component is compared as a whole and without regard to case, after either kind
  // of slash and with its extension dropped. "HALVORN.ext" therefore matches halvorn, while
  // "halvornrx" matches neither name.
  const Case cases[] = {
      {"halvornr", 2}, {"HALVORN.ext", 1}, {"/games/halvorn", 1}, {"C:\\games\\Halvornr", 2}, {"dunmark", 0},
      {"", 0},         {"halvornrx", 0}};
  StartHud();
  for (const Case& c : cases) {
    engine.gameDirectory = c.folder;
    EXPECT_EQ(IsGameFolder("halvornr"), c.mode == 2) << c.folder;
    EXPECT_EQ(IsGameFolder("halvorn"), c.mode == 1) << c.folder;
  }
  engine.gameDirectory = "halvornr";
  // The expansion mode is worked out at start-up, so a changed folder needs another HUD_Init
  // before m_expansionMode follows it.
  HUD_Init();
  EXPECT_EQ(g_hud.m_expansionMode, 2);
  EXPECT_EQ(ListedElements(), ExpectedOrder(false));
}

TEST_F(HudElements, DrawingFollowsTheFlagsTheIntermissionAndTheHiddenParts) {
  StartHud();
  std::vector<std::string> journal;
  CRecordingElement plain("plain", kHudDraw, &journal), always("always", kHudDraw | kHudIntermission, &journal),
      idle("idle", 0, &journal), thinker("thinker", kHudThink, &journal);
  // Registered after StartHud, these four are visited in the order given here, which is the order
  // the journal is expected to show.
  for (CHudBase* e : std::initializer_list<CHudBase*>{&plain, &always, &idle, &thinker}) g_hud.RegisterElement(e);

  // The second argument is the intermission state. Outside intermission kHudDraw is enough to be
  // drawn; idle and thinker lack it and stay out of the journal.
  HUD_Redraw(2.0f, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"draw plain", "draw always"}));
  journal.clear();
  // In intermission an element needs kHudIntermission as well, so plain drops out.
  HUD_Redraw(2.1f, 1);
  EXPECT_EQ(journal, std::vector<std::string>{"draw always"});
  journal.clear();
  g_hud.m_hiddenParts = 4;
  HUD_Redraw(2.2f, 0);
  EXPECT_TRUE(journal.empty()) << "only the scoreboard draws";
  HUD_Redraw(2.3f, 1);
  EXPECT_EQ(journal, std::vector<std::string>{"draw always"}) << "the hidden parts do not apply in intermission";
  journal.clear();
  g_hud.m_hiddenParts = 0;
  engine.cvars.Set("hud_draw", "0");
  HUD_Redraw(2.4f, 0);
  EXPECT_TRUE(journal.empty());

  ClientDataRecord data{};
  // Thinking hangs on the client data update and not on drawing: hud_draw is still 0 here, yet
  // thinker runs.
  HUD_UpdateClientData(&data, 2.5f);
  EXPECT_EQ(journal, std::vector<std::string>{"think thinker"});
  journal.clear();

  // These four events ignore the flags and reach idle too. Each one passes through the whole list
  // before the next begins, hence the grouping by event in the journal.
  HUD_Reset();
  engine.messages.Send("InitHUD");
  HUD_VidInit();
  HUD_Shutdown();
  EXPECT_EQ(journal,
            (std::vector<std::string>{"reset plain", "reset always", "reset idle", "reset thinker", "inithud plain",
                                      "inithud always", "inithud idle", "inithud thinker", "vidinit plain",
                                      "vidinit always", "vidinit idle", "vidinit thinker", "shutdown plain",
                                      "shutdown always", "shutdown idle", "shutdown thinker"}));
}

TEST_F(HudElements, TheFrameTimeNeverGoesNegative) {
  StartHud();
  HUD_Redraw(5.0f, 0);
  HUD_Redraw(7.5f, 0);
  // The step is 7.5 - 5.0 = 2.5, and m_oldTime keeps the time of the frame before, not of the
  // current one.
  EXPECT_DOUBLE_EQ(g_hud.m_frameTime, 2.5);
  EXPECT_EQ(g_hud.m_oldTime, 5.0f);
  // The clock jumps back, which would give 1.0 - 7.5 = -6.5; the step is held at zero instead.
  HUD_Redraw(1.0f, 0);
  EXPECT_DOUBLE_EQ(g_hud.m_frameTime, 0.0);
}

using HudValues = CUnitTest;

TEST_F(HudValues, HudColourTexts) {
  struct Case {
    const char* text;
    int color;
  };
  // Each part is clamped to 0..255 and packed as red, green, blue: "300 -5 20" gives FF, 00, 14.
  // With fewer than three numbers the default 255 160 0 is used, and a fourth number is ignored.
  const Case cases[] = {{"300 -5 20", 0xFF0014}, {"1 2", 0xFFA000},   {"0 0 0", 0x000000}, {nullptr, 0xFFA000},
                        {"255 160 0", 0xFFA000}, {"1 1 1", 0x010101}, {"abc", 0xFFA000},   {"10 20 30 40", 0x0A141E}};
  for (const Case& c : cases) EXPECT_EQ(ParseHudColor(c.text), c.color) << (c.text ? c.text : "null");

  StartHud();
  engine.cvars.Set("hud_color", "0 255 0");
  // The colour variable is read during the redraw, so a change shows from the next frame without a
  // restart.
  HUD_Redraw(1.0f, 0);
  EXPECT_EQ(g_hud.m_hudColor, 0x00FF00);
}

TEST_F(HudValues, TheBuildNumberComesFromTheBuildDate) {
  EXPECT_STREQ(BuildInfo_DateText(), "Nov 15 2026");
  // The number counts days: Jan 1 to Nov 15 2026 is 318 days, and 3716 + 318 = 4034. From Mar 1
  // 2024 to Jan 1 2026 it is 671 days, and 3045 + 671 = 3716. Month names match in either case.
  EXPECT_EQ(ComputeBuildNumber("Nov 15 2026"), 4034);
  EXPECT_EQ(ComputeBuildNumber("nov 15 2026"), 4034);
  EXPECT_EQ(ComputeBuildNumber("Mar  1 2024"), 3045);
  EXPECT_EQ(ComputeBuildNumber("Jan  1 2026"), 3716);
  EXPECT_STREQ(BuildNumberText(), "4034");

  char text[16];
  // A day below ten is padded with a blank to two places, the same form ComputeBuildNumber is
  // given above.
  FormatBuildDate("2026-03-01", text);
  EXPECT_STREQ(text, "Mar  1 2026");
  // A month of 13, the year 1900, plain words and a date without a day are each replaced by the
  // fixed date. The buffer still holds the previous result, so the text must really be written
  // again.
  for (const char* bad : {"2026-13-01", "1900-01-01", "soon", "2026-11"}) {
    FormatBuildDate(bad, text);
    EXPECT_STREQ(text, "Nov 15 2026") << bad;
  }
}

TEST_F(HudValues, LevelNamesAreCutOnlyWhereTheyHaveFolderAndExtension) {
  struct Case {
    const char* level;
    const char* map;
    const char* prefix;
  };
  // The prefix runs up to and including the first underscore, so "a_b_c" gives "a_". A name
  // without one gets an underscore added, "x" to "x_", and an empty name gives an empty prefix.
  // The extension is recognised in capitals too.
  const Case cases[] = {{"maps/de_dust2.bsp", "de_dust2", "de_"},
                        {"de_dust2", "de_dust2", "de_"},
                        {"maps/x.bsp", "x", "x_"},
                        {".bsp", "", ""},
                        {"maps/", "", ""},
                        {nullptr, "", ""},
                        {"maps/a_b_c.BSP", "a_b_c", "a_"},
                        {"_lead", "_lead", "_"}};
  for (const Case& c : cases) {
    char map[64], prefix[64];
    SplitLevelName(c.level, map, sizeof map, prefix, sizeof prefix);
    EXPECT_STREQ(map, c.map) << (c.level ? c.level : "null");
    EXPECT_STREQ(prefix, c.prefix) << (c.level ? c.level : "null");
  }
  // In a 64-byte buffer the map name keeps 63 characters and the terminator. The prefix gives up
  // one more for its added underscore: 62 + 1 + 1 = 64.
  std::string longName = "maps/" + std::string(100, 'q') + ".bsp";
  char map[64], prefix[64];
  SplitLevelName(longName.c_str(), map, sizeof map, prefix, sizeof prefix);
  EXPECT_EQ(std::string(map), std::string(63, 'q'));
  EXPECT_EQ(std::string(prefix), std::string(62, 'q') + "_");
}

TEST_F(HudValues, SpriteLookupsRefuseIndicesOutsideTheTable) {
  engine.files.Add("sprites/hud.txt",
                   "4\n"
                   "number_0 640 640hud7 0 0 20 24\n"
                   "abcdefghijklmnopqrstuvwxYZ 640 640hud1 5 6 10 12\n"
                   "small 320 320hud1 0 0 1 1\n"
                   "dmg_bio 640 640hud4 1 2 3 4\n");
  StartHud();
  // Of the four records the one for resolution 320 is not kept, so the indices close up and
  // dmg_bio gets 2, not 3.
  EXPECT_EQ(g_hud.m_hudSpriteCount, 3);
  EXPECT_EQ(g_hud.m_numberSprite, 0);
  EXPECT_EQ(g_hud.m_numberWidth, 20);
  EXPECT_EQ(g_hud.m_numberHeight, 24);
  // The listed name has 26 letters and x is the 24th, so the trailing YZ plays no part in the
  // match.
  EXPECT_EQ(GetSpriteIndex("abcdefghijklmnopqrstuvwx"), 1);
  EXPECT_EQ(GetSpriteIndex("abcdefghijklmnopqrstuvwxQQ"), 1) << "names compare over 24 characters";
  EXPECT_EQ(GetSpriteIndex("dmg_bio"), 2);
  size_t mark = engine.log.Mark();
  EXPECT_EQ(GetSpriteIndex("small"), -1) << "a record of another resolution";
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"GetSpriteIndex: small sprite not found\n\""});

  EXPECT_NE(GetSpriteHandle(2), 0);
  // The record holds position and size, 5 6 10 12, while the rectangle holds edges: right is 5 +
  // 10 = 15 and bottom is 6 + 12 = 18.
  HudSpriteRect r = GetSpriteBounds(1);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.bottom, 18);
  // With three sprites kept, 3 is the first index past the end. An index outside the table gives
  // handle 0 and an empty rectangle, so callers need no range check of their own.
  for (int index : {-1, 3, 4, 14, 1000}) {
    EXPECT_EQ(GetSpriteHandle(index), 0) << index;
    HudSpriteRect empty = GetSpriteBounds(index);
    // The OR of the four edges is zero only if each of them is zero.
    EXPECT_EQ(empty.left | empty.right | empty.top | empty.bottom, 0) << index;
  }
}

TEST_F(HudValues, TeamColoursAndVoiceColours) {
  StartHud();
  // The team numbers are written straight into the records, including -1 and 5, which lie outside
  // the teams 1 to 4 used in the first table.
  g_hudPlayers[1].teamNumber = 1;
  g_hudPlayers[2].teamNumber = 2;
  g_hudPlayers[3].teamNumber = 4;
  g_hudPlayers[4].teamNumber = 3;
  g_hudPlayers[5].teamNumber = -1;
  g_hudPlayers[6].teamNumber = 5;
  struct Case {
    int player;
    float r, g, b;
  };
  // Players 0 and 65 get the same grey as team 3.
  const Case cases[] = {{1, 1.0f, 0.25f, 0.25f}, {2, 0.6f, 0.8f, 1.0f}, {3, 0.0f, 1.0f, 0.0f},
                        {4, 0.8f, 0.8f, 0.8f},   {0, 0.8f, 0.8f, 0.8f}, {65, 0.8f, 0.8f, 0.8f}};
  for (const Case& c : cases) {
    const float* color = GetClientTeamColor(c.player);
    EXPECT_EQ(color[0], c.r) << c.player;
    EXPECT_EQ(color[1], c.g) << c.player;
    EXPECT_EQ(color[2], c.b) << c.player;
  }
  struct VoiceCase {
    int player;
    int r, g, b;
  };
  // The voice colours are the team colours scaled to 255 and rounded: 0.25 x 255 = 63.75 becomes
  // 64, and 0.6 x 255 is 153. Indices -1 and 64 give white. Team -1 falls to grey, and team 5
  // shares the colour of team 2.
  const VoiceCase voices[] = {{64, 255, 255, 255}, {-1, 255, 255, 255}, {1, 255, 64, 64},
                              {5, 204, 204, 204},  {6, 153, 204, 255},  {2, 153, 204, 255}};
  for (const VoiceCase& v : voices) {
    int color[3];
    g_voiceHelper.PlayerTextColor(v.player, color);
    EXPECT_EQ(color[0], v.r) << v.player;
    EXPECT_EQ(color[1], v.g) << v.player;
    EXPECT_EQ(color[2], v.b) << v.player;
  }
  EXPECT_EQ(g_voiceHelper.GetBottomMargin(), 3 * (g_hud.m_numberHeight + 2));
  EXPECT_STREQ(g_voiceHelper.GetPlayerLocation(0), "");
  std::strcpy(g_hudPlayers[7].location, "Bombsite A");
  EXPECT_STREQ(g_voiceHelper.GetPlayerLocation(7), "Bombsite A");
}

TEST_F(HudValues, ZoomSensitivityFollowsTheFieldOfView) {
  engine.cvars.Set("sensitivity", "3");
  StartHud();
  engine.messages.Send("SetFOV", CMessageBuilder().Byte(40));
  EXPECT_EQ(g_hud.m_fov, 40);
  // For a field of 40 this is 40 / 90 x 3 x 1.2 = 1.6.
  EXPECT_NEAR(g_hud.zoomSensitivity, 40.0f / 90.0f * 3.0f * 1.2f, 1e-5);
  // A field of view of 0 stands for the default of 90, at which the zoom sensitivity is zero.
  engine.messages.Send("SetFOV", CMessageBuilder().Byte(0));
  EXPECT_EQ(g_hud.m_fov, 90);
  EXPECT_EQ(g_hud.zoomSensitivity, 0.0f);
  // Zooming in again gives ResetHUD a value other than zero to clear.
  engine.messages.Send("SetFOV", CMessageBuilder().Byte(40));
  engine.messages.Send("ResetHUD");
  EXPECT_EQ(g_hud.zoomSensitivity, 0.0f);
}

TEST_F(HudValues, ConsoleNumbersBecomeIntegersBySaturation) {
  StartHud();
  // Text that gives nan or an infinity counts as no number and takes the default of each setting.
  // A finite number outside the integer range stops at INT_MAX or INT_MIN, and a fraction is cut
  // off, so 800.7 gives 800.
  const struct {
    const char* text;
    int size;     // vid_width and vid_height: none when no number
    int inset;    // spec_pip_internal: its default 1
    int history;  // hud_drawhistory_time: its default 5
  } cases[] = {
      {"nan", 0, 1, 5},
      {"inf", 0, 1, 5},
      {"-inf", 0, 1, 5},
      {"1e30", INT_MAX, INT_MAX, INT_MAX},
      {"-3e9", INT_MIN, INT_MIN, INT_MIN},
      {"800.7", 800, 800, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    engine.cvars.Set("vid_width", c.text);
    engine.cvars.Set("vid_height", c.text);
    // The video size is read in VidInit, so it has to run again for each text.
    g_hud.VidInit();
    EXPECT_EQ(g_hud.m_vidWidth, c.size);
    EXPECT_EQ(g_hud.m_vidHeight, c.size);
    engine.cvars.Set("spec_pip_internal", c.text);
    EXPECT_EQ(g_hud.m_spectator.InsetMode(), c.inset);
    engine.cvars.Set("hud_drawhistory_time", c.text);
    // Adding a pickup is what brings the console value into the static historyTime.
    g_weaponRegistry.history.AddPickup(kHistoryWeapon, 3, 1);
    EXPECT_EQ(PickupHistory::historyTime, c.history);
  }
  // The registry is global, so the pickups added by the loop are removed to keep them out of later
  // tests.
  g_weaponRegistry.history.Clear();
}

TEST_F(HudValues, ShortMessagesTakeTheirFallbacks) {
  StartHud();
  // With no byte to read, the mode becomes 255.
  engine.messages.Send("GameMode");
  EXPECT_EQ(g_hud.m_gameMode, 255);
  engine.messages.Send("Concuss", CMessageBuilder().Byte(9));
  EXPECT_EQ(g_hud.m_concussion, 9);
  // Two of the three colour bytes are present: the third becomes 255, and the density, read past
  // the end, has every bit set.
  engine.messages.Send("Fog", CMessageBuilder().Byte(1).Byte(2));
  EXPECT_EQ(g_hud.m_fog.color[0], 1.0f);
  EXPECT_EQ(g_hud.m_fog.color[2], 255.0f);
  // All bits set is a NaN, which compares unequal even to itself, so the density is compared by
  // its bits.
  uint32_t bits;
  std::memcpy(&bits, &g_hud.m_fog.density, sizeof bits);
  EXPECT_EQ(bits, 0xFFFFFFFFu);
  engine.messages.Send("Fog", CMessageBuilder().Byte(3).Byte(4).Byte(5).Float(0.125f));
  EXPECT_EQ(g_hud.m_fog.density, 0.125f);
}

TEST_F(HudValues, InitHudClearsEveryPlayerRecord) {
  StartHud();
  // The records are filled first, so that the values checked below can come only from InitHUD.
  for (HudPlayerRecord& p : g_hudPlayers) {
    p.teamNumber = 2;
    p.health = 100;
  }
  engine.messages.Send("InitHUD");
  // Players are numbered from 1, so the last index is included. Record 0 is no player and is
  // cleared to zero, without the -1 that marks an unknown value.
  for (int i = 0; i <= kMaxHudPlayers; ++i) {
    EXPECT_EQ(g_hudPlayers[i].teamNumber, 0) << i;
    EXPECT_EQ(g_hudPlayers[i].health, i == 0 ? 0 : -1) << "a player's health is not known yet " << i;
    EXPECT_EQ(g_hudPlayers[i].account, i == 0 ? 0 : -1) << i;
  }
}

TEST_F(HudValues, CodePageFollowsTheConsoleCharset) {
  struct Case {
    const char* con;
    const char* client;
    int codePage;
    bool utf8;
  };
  // Upper and lower case count the same. For the console "UTF8" selects 1251 and the unlisted
  // "koi8" gives 0, whereas the client setting counts as UTF-8 only in the spelling with a hyphen.
  const Case cases[] = {{"cp1251", "utf-8", 1251, true},
                        {"UTF8", "cp1252", 1251, false},
                        {"CP1252", "UTF-8", 1252, true},
                        {"koi8", "utf8", 0, false}};
  engine.cvars.Set("con_charset", "");
  engine.cvars.Set("cl_charset", "");
  StartHud();
  for (const Case& c : cases) {
    engine.cvars.Set("con_charset", c.con);
    engine.cvars.Set("cl_charset", c.client);
    // Both settings are read again in the redraw, and the one start-up serves all four cases.
    HUD_Redraw(1.0f, 0);
    EXPECT_EQ(g_hud.m_codePage, c.codePage) << c.con;
    EXPECT_EQ(g_hud.m_utf8Input, c.utf8) << c.client;
  }
}

TEST_F(HudValues, VoiceStatusMarksOnlyRecordedPlayers) {
  engine.maxClients = 32;
  StartHud();
  // The time is set by hand because no frame is drawn here; the start of the flashing is taken
  // from it.
  g_hud.m_time = 12.5f;
  HUD_VoiceStatus(3, 1);
  EXPECT_EQ(g_hudPlayers[3].radar.flashCount, 99999);
  EXPECT_EQ(g_hudPlayers[3].radar.flashStart, 12.5f);
  // The end of speech sets the count to 0 and the start to -1, so no old start time stays behind.
  HUD_VoiceStatus(3, 0);
  EXPECT_EQ(g_hudPlayers[3].radar.flashCount, 0);
  EXPECT_EQ(g_hudPlayers[3].radar.flashStart, -1.0f);
  // Player 33 has a record, but maxClients is 32, so the call must leave it alone. Index 0 below
  // is refused at the other end of the range.
  HUD_VoiceStatus(33, 1);
  EXPECT_EQ(g_hudPlayers[33].radar.flashCount, 0) << "beyond the engine's client count";
  HUD_VoiceStatus(0, 1);
  EXPECT_EQ(g_hudPlayers[0].radar.flashCount, 0);
}
