// The extension layer's services as the client calls them, with no engine extension offered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extensions/chat_ext.h"
#include "extensions/client_ext.h"
#include "extensions/game_menu_ext.h"
#include "extensions/killfeed_ext.h"
#include "extensions/minmodels.h"
#include "extensions/motd.h"
#include "extensions/radar_sound_ext.h"
#include "extensions/scoreboard_ext.h"
#include "extensions/server_text_ext.h"
#include "extensions/streamer.h"
#include "extensions/text_ext.h"
#include "fresh_process.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "tests/unit_fixture.h"

using ExtensionSeam = CUnitTest;

TEST_F(ExtensionSeam, StartUpRegistersItsVariablesAndFallsBackWithNoNameOffered) {
  StartHud();
  for (const char* name : {"gl_snow_speed", "gl_snow_rate", "gl_snow_distance", "gl_snow_melttime", "gl_snow_size",
                           "orza_con_info", "orza_spec_minimap"})
    EXPECT_TRUE(engine.cvars.Exists(name)) << name;
  EXPECT_EQ(engine.cvars.Find("orza_con_info")->flags, 1025);
  EXPECT_EQ(engine.log.Count("ORZA_SetClientVersion") + engine.log.Count("ORZA_SetClientBuildInfo"), 0)
      << "asked, not offered, nothing reported";
  EXPECT_EQ(ConsoleLinesBesideMissingData(engine.log).size(), 6u)
      << "menu factory and the five missing HUD sprite lines (two the radar's), no start-up line at debug 0";

  // A second start-up on a reset engine, this time with orza_debug at 1 so that the level-1 line
  // gets through. The check on the last element also requires that HUD_Init prints nothing after
  // it.
  engine.Reset();
  engine.cvars.Set("orza_debug", "1");
  HUD_Init();
  std::vector<std::string> printed = engine.log.Args("conPrintf");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "\"^3[^5orza^3]^7 ^5DK16Client ^8[^34034^8] ^2initialized^7\n\"");
}

TEST_F(ExtensionSeam, TextServices) {
  StartHud();
  EXPECT_STREQ(ConsoleColors_StripIfPlain("^1red ^2green"), "red green");
  // A caret followed by a space or by the end of the text is no colour code. With nothing to
  // strip, the caller gets its own pointer back and no buffer is used, which is why the pointers
  // are compared.
  const char* plain = "no codes ^ here^";
  EXPECT_EQ(ConsoleColors_StripIfPlain(plain), plain);
  // Three further calls fill the other three buffers, and the fourth comes round to this one, so
  // first then reads "b". A caller that needs a result for longer has to copy it.
  const char* first = ConsoleColors_StripIfPlain("^1a");
  for (int i = 0; i < 3; ++i) ConsoleColors_StripIfPlain("^1b");
  EXPECT_STREQ(first, "a") << "a result stays valid for three more calls";
  ConsoleColors_StripIfPlain("^1b");
  EXPECT_STREQ(first, "b") << "four rotating buffers";
  // With hud_colored on, the codes are wanted, so even a text that has them comes back as the same
  // pointer.
  engine.cvars.Set("hud_colored", "1");
  const char* colored = "^1kept";
  EXPECT_EQ(ConsoleColors_StripIfPlain(colored), colored);

  EXPECT_TRUE(IsBlankText(nullptr));
  EXPECT_TRUE(IsBlankText(" \t\n"));
  EXPECT_FALSE(IsBlankText(" x "));

  struct Case {
    const char* text;
    size_t size;
    const char* result;
  };
  // The size is that of the whole buffer. "abc" with a newline and the ending zero needs 5 bytes,
  // so 5 is just enough and 4 leaves the text as it was. A text that ends in a carriage return
  // gets no newline, and an empty one stays empty.
  const Case cases[] = {{"abc", 16, "abc\n"}, {"abc\n", 16, "abc\n"}, {"abc\r", 16, "abc\r"},
                        {"", 16, ""},         {"abc", 5, "abc\n"},    {"abc", 4, "abc"}};
  for (const Case& c : cases) {
    char buffer[16] = {};
    std::strcpy(buffer, c.text);
    EnsureTrailingNewline(buffer, c.size);
    EXPECT_STREQ(buffer, c.result) << c.text << " " << c.size;
  }
}

TEST_F(ExtensionSeam, GlyphsFallBackToTheConsoleFont) {
  engine.screen.charWidths['A'] = 9;
  engine.screen.charHeight = 14;
  StartHud();
  EXPECT_FALSE(Glyphs_UseTrueType(1.5f));
  // The -1 shows that a refused draw leaves the advance alone, so a caller must not use it unless
  // the call returned true.
  int advance = -1;
  EXPECT_FALSE(Glyphs_DrawHudChar(0, 0, 'A', 255, 255, 255, 2.0f, &advance));
  EXPECT_EQ(advance, -1);
  // The zero character has no width. At scale 1.5 the width 9 becomes 13.5 and is rounded up to
  // 14, and a scale of 0 is taken as 1.
  EXPECT_EQ(Glyphs_CharAdvance(0, 1.0f), 0);
  EXPECT_EQ(Glyphs_CharAdvance('A', 1.0f), 9);
  EXPECT_EQ(Glyphs_CharAdvance('A', 1.5f), 14);
  EXPECT_EQ(Glyphs_CharAdvance('A', 0.0f), 9);
  // Without the engine's answer the width passed in, 11, comes back, not the screen's 9.
  EXPECT_EQ(Glyphs_HudCharWidth('A', 11), 11);
  EXPECT_EQ(Glyphs_SetElement(3), 0);
  EXPECT_EQ(Glyphs_ScaledLineHeight(1.0f), 14);
  EXPECT_EQ(Glyphs_ScaledLineHeight(1.5f), 21);
  EXPECT_EQ(Glyphs_MaxMessageWidth(300), 300);

  // Which text element a message belongs to: 8 for no message at all, 7 for the name HUD_MESSAGE,
  // and 6 for another name or none.
  HudTitleMessage message{};
  EXPECT_EQ(Glyphs_ElementForMessage(nullptr), 8);
  EXPECT_EQ(Glyphs_ElementForMessage(&message), 6);
  message.name = "HUD_MESSAGE";
  EXPECT_EQ(Glyphs_ElementForMessage(&message), 7);
  message.name = "Custom";
  EXPECT_EQ(Glyphs_ElementForMessage(&message), 6);
  EXPECT_EQ(Glyphs_TextScaleForMessage(&message), 1.0f);
}

TEST_F(ExtensionSeam, KillFeedLayout) {
  StartHud();
  Killfeed_RegisterCvars();  // the kill feed's start-up has registered them already
  EXPECT_TRUE(engine.cvars.Exists("orza_killfeed_highlight_all_border"));
  // A row is the larger of the height passed in and the text height, plus the span, which is 4
  // until it is set. So 30 gives 34, and once the text is 26 high, 10 gives 30.
  EXPECT_EQ(Killfeed_RowHeight(10), 24);
  EXPECT_EQ(Killfeed_RowHeight(30), 34);
  engine.screen.charHeight = 26;
  // Run again so that the HUD takes up the changed character height.
  HUD_VidInit();
  EXPECT_EQ(Killfeed_RowHeight(10), 30) << "the text height of Wg";
  engine.cvars.Set("orza_killfeed_span", "500");
  EXPECT_EQ(Killfeed_RowHeight(10), 126) << "the span is clamped to 100";
  EXPECT_EQ(Killfeed_ComputeTop(50), 50);
  // The top moves down by 10, from 50 to 60. The negative orza_killfeed_span_top adds nothing.
  engine.cvars.Set("orza_killfeed_span_down", "10");
  engine.cvars.Set("orza_killfeed_span_top", "-40");
  EXPECT_EQ(Killfeed_ComputeTop(50), 60);
  EXPECT_EQ(Killfeed_DrawHighlight(100, 10, "killer", true, 20, 1), 68);

  g_hudPlayers[3].teamNumber = 1;
  g_hudPlayers[4].teamNumber = 2;
  // The row takes the team of the first index, and that of the second when the first is 0. Indexes
  // that lead to no player record, such as 255 or 70 and 90, give 0 instead of reading outside the
  // records.
  EXPECT_EQ(Killfeed_RowTeam(3, 4), 1);
  EXPECT_EQ(Killfeed_RowTeam(4, 4), 2);
  EXPECT_EQ(Killfeed_RowTeam(0, 4), 2);
  EXPECT_EQ(Killfeed_RowTeam(0, 255), 0);
  EXPECT_EQ(Killfeed_RowTeam(70, 90), 0);
  EXPECT_EQ(Killfeed_ResolveKiller(3), 3);
  EXPECT_STREQ(Killfeed_ResolveKillerName(3, "Alice"), "Alice");
}

TEST_F(ExtensionSeam, ChatPlacementAndColours) {
  StartHud();
  EXPECT_EQ(ChatSpan_ComputeTop(77, 0, 5), 77);
  ChatSpan_RegisterCvars();
  // On a screen 480 high this comes to 336. While spectating, 6 and 96 take the place of the 60,
  // so the chat sits 42 higher, at 294.
  EXPECT_EQ(ChatSpan_ComputeTop(77, 12, 5), 480 - 60 - 72 - 12) << "orza_chat_span_top 12 raises the chat";
  SpectatorState.mode = 1;
  EXPECT_EQ(ChatSpan_ComputeTop(77, 12, 5), 480 - 6 - 96 - 72 - 12);
  engine.cvars.Set("orza_chat_span_right", "10");
  EXPECT_EQ(ChatSpan_ComputeLeft(5), 15);

  // The team is written straight into the record, without ChatColors_OnTeamInfo, so the snapshot
  // is still pending.
  g_hudPlayers[2].teamNumber = 1;
  ChatSenderColor* record = ChatColors_SnapshotSender(2);
  EXPECT_EQ(record->color[0], 1.0f);
  EXPECT_EQ(record->color[1], 0.25f);
  EXPECT_TRUE(record->pending);
  // The pointer from the snapshot stays tied to the stored line, so the colour change shows
  // through it. Once the team has been announced, a new snapshot is no longer pending.
  g_hudPlayers[2].teamNumber = 2;
  ChatColors_OnTeamInfo(2, 2);
  EXPECT_EQ(record->color[0], 0.6f) << "a pending line takes the new team's colour";
  EXPECT_FALSE(ChatColors_SnapshotSender(2)->pending);

  // Until it is set to 0, this variable keeps chat out of the console. Lines are queued and
  // printed at the next redraw, hence a HUD_Redraw before each check. A shown line gets a colour
  // code and a newline, and an empty one is dropped.
  CvarRecord* hide = ChatEcho_RegisterCvar();
  ASSERT_NE(hide, nullptr);
  size_t mark = engine.log.Mark();
  ChatEcho_QueueLine(hide, "hidden line", 2);
  HUD_Redraw(2.0f, 0);
  EXPECT_EQ(engine.log.Count("conPrintf", mark), 0);
  engine.cvars.Set("orza_hide_saytext_console", "0");
  ChatEcho_QueueLine(hide, "shown line", 2);
  ChatEcho_QueueLine(hide, "", 2);
  HUD_Redraw(2.1f, 0);
  EXPECT_EQ(engine.log.Args("conPrintf", mark), std::vector<std::string>{"\"^3shown line\n\""});
}

TEST_F(ExtensionSeam, ServerTextFilters) {
  StartHud();
  EXPECT_TRUE(ConnectMsgs_IsJoinKey("#Game_join_terrorist_auto"));
  // The bare "#Game_join" is not a join key: more has to follow it.
  EXPECT_FALSE(ConnectMsgs_IsJoinKey("#Game_join"));
  EXPECT_FALSE(ConnectMsgs_IsJoinKey(nullptr));
  EXPECT_FALSE(ConnectMsgs_ShouldHide("#Game_connected"));
  // Connection messages are hidden when orza_con_info is 0. A null text is never reported as one
  // to hide.
  engine.cvars.Set("orza_con_info", "0");
  EXPECT_TRUE(ConnectMsgs_ShouldHide("#Game_connected"));
  EXPECT_FALSE(ConnectMsgs_ShouldHide(nullptr));

  EXPECT_FALSE(AmxxFilter_CenterMessage(false, "plugin text"));
  EXPECT_FALSE(AmxxFilter_StatusText("1 %p2"));
  EXPECT_FALSE(AmxxFilter_StatusText("plugin status"));
  engine.cvars.Set("orza_hide_amxx_statusmsg", "1");
  // The filter stamps the engine's time when it hides a text, so the clock is set to a value that
  // can be recognised. The status value below gets its own stamp, at 8.
  engine.time = 7.0f;
  EXPECT_TRUE(AmxxFilter_StatusText("plugin status"));
  EXPECT_EQ(AmxxFilter_LastHiddenTime(), 7.0f);
  EXPECT_FALSE(AmxxFilter_StatusText("1 %p2")) << "conditional formats are never hidden";
  EXPECT_FALSE(AmxxFilter_StatusText(""));
  engine.time = 8.0f;
  AmxxFilter_NoteStatusValue(1, nullptr, "", 2);
  EXPECT_EQ(AmxxFilter_LastValueTime(), 8.0f);
  EXPECT_FALSE(MapHud_FilterText("#Dunmark_Titles_Game_Commencing"));

  // The two messages have the same content, yet one does not count as a repeat of the other: it
  // has to be the same object. Then the start moves to the current time plus 0.25, here 5.25, and
  // otherwise it is left alone.
  HudTitleMessage a{}, b{};
  float start = 1.0f;
  EXPECT_FALSE(HudMessageExt_ExtendRepeat(nullptr, &a, &start, 5.0f));
  EXPECT_FALSE(HudMessageExt_ExtendRepeat(&a, &b, &start, 5.0f));
  EXPECT_EQ(start, 1.0f);
  EXPECT_TRUE(HudMessageExt_ExtendRepeat(&a, &a, &start, 5.0f));
  EXPECT_EQ(start, 5.25f);

  int x = 10, y = 20;
  StatusSpan_RegisterCvars();
  // Left is subtracted, so 10 becomes 6. The 5000 is cut to 4096 before it is added to y.
  engine.cvars.Set("orza_statustext_span_left", "4");
  engine.cvars.Set("orza_statustext_span_down", "5000");
  StatusSpan_Apply(&x, &y, 0, 0, 0);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 20 + 4096);
}

TEST_F(ExtensionSeam, RadarAndSounds) {
  StartHud();
  // Starting at 1 makes it visible that the call writes the values, including the zero.
  int r = 1, g = 1, b = 1;
  RadarExt_BombColor(&r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  // The radar registered the variables at start-up: the bomb carrier takes the bomb colour's default.
  EXPECT_TRUE(RadarExt_BlipColor(true, false, &r, &g, &b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  RadarExt_RegisterCvars();
  // The text is read as three numbers, red, green and blue, at each call, so a change takes effect
  // without registering again.
  engine.cvars.Set("orza_radar_color_bomb", "1 2 3");
  EXPECT_TRUE(RadarExt_BlipColor(true, false, &r, &g, &b));
  EXPECT_EQ(b, 3);
  EXPECT_TRUE(RadarExt_BlipColor(false, true, &r, &g, &b));
  EXPECT_EQ(r, 255);
  // On a level whose name begins with AS_, here in capitals, the second flag gives no colour of
  // its own.
  engine.levelName = "maps/AS_oilrig.bsp";
  EXPECT_FALSE(RadarExt_BlipColor(false, true, &r, &g, &b));
  EXPECT_FALSE(RadarExt_BlipColor(false, false, &r, &g, &b));

  RadarPlayerInfo player{};
  EXPECT_EQ(RadarExt_FlashAlpha(1.0f, &player), 255);
  // Four intervals of 0.5 s from 1.0 end at 3.0. One interval in, at 1.5, the alpha is 30 % of
  // 255, which is 76.5 and rounds to 77. The call at 3.0 finds the time used up, clears the count
  // and returns full alpha. With orza_radar_restore off the answer is -1, not an alpha.
  player.flashCount = 4;
  player.flashStart = 1.0f;
  player.flashInterval = 0.5f;
  EXPECT_EQ(RadarExt_FlashAlpha(1.0f, &player), 255) << "the pulse starts at its top";
  EXPECT_EQ(RadarExt_FlashAlpha(1.5f, &player), 77) << "and dips to 30 %";
  EXPECT_EQ(RadarExt_FlashAlpha(3.0f, &player), 255);
  EXPECT_EQ(player.flashCount, 0);
  EXPECT_EQ(player.flashPhase, 1);
  engine.cvars.Set("orza_radar_restore", "0");
  EXPECT_EQ(RadarExt_FlashAlpha(3.0f, &player), -1);

  EXPECT_TRUE(RadarExt_IsRadioSound("radio/go.wav")) << "restore off: every sound";
  // With restore on, a radio sound is known by its "!MRAD_" name, with or without a leading
  // percent sign, and a wave file path is not enough. With orza_radar_flash at 0 even such a name
  // is refused.
  engine.cvars.Set("orza_radar_restore", "1");
  EXPECT_TRUE(RadarExt_IsRadioSound("%!MRAD_GO"));
  EXPECT_TRUE(RadarExt_IsRadioSound("!MRAD_GO"));
  EXPECT_FALSE(RadarExt_IsRadioSound("radio/go.wav"));
  engine.cvars.Set("orza_radar_flash", "0");
  EXPECT_FALSE(RadarExt_IsRadioSound("!MRAD_GO"));

  size_t mark = engine.log.Mark();
  // The first talk sound plays because blocking is off, the second is blocked. The weapon sounds
  // depend on the menu: it is last seen open at 10.0, so the one after the redraw at 10.2 is still
  // held back and the one after 10.6 plays. The redraws are needed, as they are what notices the
  // menu.
  engine.cvars.Set("orza_sound_block_ui", "0");
  SoundBlock_FilterUiSound("misc/talk.wav", 1.0f);
  engine.cvars.Set("orza_sound_block_ui", "1");
  SoundBlock_FilterUiSound("misc/talk.wav", 1.0f);
  g_hud.m_menu.m_menuShown = 1;
  HUD_Redraw(10.0f, 0);
  g_hud.m_menu.m_menuShown = 0;
  HUD_Redraw(10.2f, 0);
  SoundBlock_FilterUiSound("common/wpn_select.wav", 0.5f);
  HUD_Redraw(10.6f, 0);
  SoundBlock_FilterUiSound("common/wpn_moveselect.wav", 0.5f);
  EXPECT_EQ(engine.log.Args("playSoundByName", mark),
            (std::vector<std::string>{"\"misc/talk.wav\", 1", "\"common/wpn_moveselect.wav\", 0.5"}));
}

TEST_F(ExtensionSeam, ForcedModelsAndEventHooks) {
  StartHud();
  struct Case {
    const char* t;
    const char* ct;
    int team1, team2;
  };
  // Model numbers that do not fit the side fall back to its default: 2 and 0 give 6 for team 1,
  // and 1 gives 4 for team 2. Another team number has no forced model and gives 0.
  const Case cases[] = {{"6", "4", 6, 4}, {"11", "10", 11, 10}, {"2", "1", 6, 4}, {"8", "9", 8, 9}, {"0", "7", 6, 7}};
  for (const Case& c : cases) {
    engine.cvars.Set("cl_min_t", c.t);
    engine.cvars.Set("cl_min_ct", c.ct);
    EXPECT_EQ(MinModels_ForcedModelIndex(1), c.team1) << c.t;
    EXPECT_EQ(MinModels_ForcedModelIndex(2), c.team2) << c.ct;
    EXPECT_EQ(MinModels_ForcedModelIndex(3), 0);
  }
  ModelRecord model{};
  EntityRecord entity{};
  // With nothing to replace, the same model pointer comes back, so callers can go on with the
  // result.
  EXPECT_EQ(MinModels_ReplaceWeaponModel(&entity, &model), &model);
  EXPECT_EQ(MinModels_ResolveModelName(&model, 3), &model);

  MinModels_NoteCurrentWeapon(1, 7);
  EXPECT_EQ(MinModels_CurrentWeapon(), 7);
  MinModels_NoteCurrentWeapon(0, 9);
  EXPECT_EQ(MinModels_CurrentWeapon(), 7) << "state 0 keeps the weapon";
  // A negative weapon is stored as 0, so readers never see the -1.
  MinModels_NoteCurrentWeapon(1, -1);
  EXPECT_EQ(MinModels_CurrentWeapon(), 0);
  MinModels_NotePredictedWeapon(28);
  EXPECT_EQ(MinModels_PredictedWeapon(), 28);

  // Static, because a lambda without captures can still use it.
  static int reached = 0;
  const size_t hooked = engine.eventScripts.size();  // the library's own hooks came first
  MinModels_HookEvent("events/ak47.sc", [](EventArgs* args) { reached = args->iparam1; });
  ASSERT_EQ(engine.eventScripts.size(), hooked + 1);
  EXPECT_EQ(engine.eventScripts.back(), "events/ak47.sc");
  EventArgs args{};
  args.iparam1 = 42;
  // Called through the hook the engine was given, not directly, to show that the event arguments
  // reach the handler along the registered path.
  engine.eventHooks.back()(&args);
  EXPECT_EQ(reached, 42);
}

TEST_F(ExtensionSeam, GameMenuAndMessageOfTheDay) {
  engine.localPlayerIndex = 2;
  StartHud();
  // Each step changes one condition: no team blocks, a live player on a team does not, and a dead
  // one blocks again. Watching another player in mode 4 lifts the block although the local player
  // is still dead, and an open message of the day outranks that.
  SpectatorState.mode = 0;
  EXPECT_TRUE(GameMenu_BlocksWeaponSelect()) << "no team yet";
  g_hudPlayers[2].teamNumber = 1;
  g_hud.m_health.m_iHealth = 100;
  EXPECT_FALSE(GameMenu_BlocksWeaponSelect());
  g_hudPlayers[2].dead = 1;
  EXPECT_TRUE(GameMenu_BlocksWeaponSelect());
  SpectatorState.mode = 4;
  SpectatorState.target = 5;
  EXPECT_FALSE(GameMenu_BlocksWeaponSelect()) << "watching a player in the eye";
  g_hud.m_motd.m_shown = 1;
  EXPECT_TRUE(GameMenu_BlocksWeaponSelect());

  g_hud.m_menu.m_menuShown = 1;
  g_hud.m_menu.m_iFlags = kHudDraw;
  GameMenu_ApplySwitches(28);
  EXPECT_EQ(g_hud.m_menu.m_menuShown, 1) << "without the engine's game menu the numbered menu stays";
  GameMenu_OnBuyClose();

  EXPECT_TRUE(engine.cvars.Exists("cl_hide_motd"));
  EXPECT_FALSE(Motd_IsSuspended());
  EXPECT_FALSE(Motd_DeferMenu(-1));
  EXPECT_FALSE(MotdPanel_KeyEvent(1, 27));
  EXPECT_FALSE(MotdPanel_BlocksLook());
  // An open page of kind 1 holds the view still. Setting cl_hide_motd lifts that at once, while
  // m_open stays 1.
  g_hud.m_motd.m_open = 1;
  g_hud.m_motd.m_pageKind = 1;
  EXPECT_TRUE(MotdPanel_BlocksLook());
  engine.cvars.Set("cl_hide_motd", "1");
  EXPECT_FALSE(MotdPanel_BlocksLook());
}

// The board's answers before its first placement are seen only in a process that has placed none.
class ExtensionSeamFreshProcess : public FreshProcess<ExtensionSeam> {};

TEST_F(ExtensionSeamFreshProcess, FrameHooksAndScoreboardRows) {
  InFreshProcess([&] {
    StartHud();
    EXPECT_TRUE(SpecMinimap_Enabled());
    // While the minimap is enabled the redraw leaves this value alone. Once it is disabled, the
    // next redraw forces the value to 0.
    engine.cvars.Set("spec_pip_internal", "2");
    HUD_Redraw(1.0f, 0);
    EXPECT_EQ(engine.cvars.Float("spec_pip_internal"), 2.0f);
    engine.cvars.Set("orza_spec_minimap", "0");
    EXPECT_FALSE(SpecMinimap_Enabled());
    HUD_Redraw(1.1f, 0);
    EXPECT_EQ(engine.cvars.Float("spec_pip_internal"), 0.0f);

    // Just the empty handle is filled in. Null is accepted for the handles the caller does not
    // want.
    CvarRecord* speed = nullptr;
    CvarRecord* rate = engine.cvars.Register("my_rate", "1", 0);
    ClientExt_FindSnowCvars(&speed, &rate, nullptr, nullptr, nullptr);
    EXPECT_EQ(speed, engine.cvars.Find("gl_snow_speed"));
    EXPECT_EQ(rate, engine.cvars.Find("my_rate")) << "a handle already held is kept";

    EXPECT_EQ(ScoreboardExt_RowHeight(), 16.0f) << "no number sprite";
    ScoreboardExt_RegisterCvars();
    EXPECT_TRUE(engine.cvars.Exists("orza_scoreboard_winup"));
    EXPECT_EQ(ScoreboardExt_TextScale(), 0.0f);
    // The board's lower edge is measured from the bottom of the screen: 480 less 100.
    EXPECT_EQ(ScoreboardExt_BottomY(100), 380);
    EXPECT_EQ(ScoreboardExt_FontLineHeight(), 0);
    engine.cvars.Set("orza_ttf_fonts", "1");
    EXPECT_EQ(ScoreboardExt_FontLineHeight(), 2);

    EXPECT_FALSE(Streamer_NamesActive());
    // Null means there is no replacement, so the caller keeps the real name, and the text below
    // stays unchanged for the same reason.
    EXPECT_EQ(Streamer_NameFor(1), nullptr);
    char text[16] = "alice";
    Streamer_ReplaceNames(text, sizeof text);
    EXPECT_STREQ(text, "alice");
  });
}
