// The status line built on its own and drawn by its element, and the four status icons with the bomb's blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "hud/status_bar.h"
#include "prediction/prediction_outputs.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The line's outside world as plain tables.
struct LineWorld {
  std::map<int, std::string> names;
  std::map<std::string, std::string> titles;
  std::vector<std::pair<int, int>> reports;
  // Rows 0 to 64, so a player number indexes the table directly. The tests compare row addresses,
  // not the three floats.
  float colors[65][3]{};
};
// The lookup functions take no context argument, so they reach the running test's tables through
// this pointer. It is null outside a StatusLineTest, and the lookups dereference it unchecked.
LineWorld* g_world = nullptr;

// A player missing from the table gives null, one with an empty name gives a pointer to "". Both
// kinds of "no name" can thus be tried. The pointer belongs to the map entry and holds only while
// that entry is unchanged.
const char* WorldName(int player) {
  auto it = g_world->names.find(player);
  return it == g_world->names.end() ? nullptr : it->second.c_str();
}
const char* WorldTitle(const char* name) {
  auto it = g_world->titles.find(name);
  return it == g_world->titles.end() ? nullptr : it->second.c_str();
}
// No range check: player must be 0 to 64.
const float* WorldColor(int player) { return g_world->colors[player]; }
void WorldReport(int player, int value) { g_world->reports.emplace_back(player, value); }
const StatusLineLookups kWorld = {WorldName, WorldTitle, WorldColor, WorldReport};

class StatusLineTest : public testing::Test {
 protected:
  void SetUp() override {
    g_world = &world;
    // Player 9 has a name that is present but empty, and player 40 one of 40 letters, longer than
    // the line will show.
    world.names = {{2, "Mate"}, {5, "Foe"}, {9, ""}, {40, std::string(40, 'n')}};
  }
  void TearDown() override { g_world = nullptr; }
  // The set argument is a flat list of index and value pairs: {1, 2, 2, 5} makes values[1] = 2 and
  // values[2] = 5. Values not listed stay 0, except values[0], which starts at 1. State is made
  // anew on each call, while titles and reports in world carry over from one call to the next
  // within a test.
  std::string Build(const char* format, std::vector<int32_t> set, int statusPlayer = 0) {
    int32_t values[kStatusValues] = {1};
    // Stopping at i + 1 leaves out an unpaired last number. The indices themselves are not
    // checked, so they must be below kStatusValues.
    for (size_t i = 0; i + 1 < set.size(); i += 2) values[set[i]] = set[i + 1];
    state = StatusLineState{statusPlayer, kStatusDefaultColor};
    char out[kStatusTextSize];
    size_t n = BuildStatusLine(format, values, kWorld, state, out, sizeof out);
    // The returned length counts the characters before the terminator, also when the line was cut.
    EXPECT_EQ(n, std::string(out).size());
    return out;
  }
  LineWorld world;
  StatusLineState state{};
};

TEST_F(StatusLineTest, TheTwoFormatsOfTheAimedAtPlayer) {
  // The leading "1" is a condition on values[1] and is not printed, but the space after it is.
  // Relation 2 becomes "Enemy" and player 5 "Foe".
  EXPECT_EQ(Build("1 %c1: %p2", {1, 2, 2, 5}), " Enemy: Foe");
  EXPECT_EQ(state.statusPlayer, 5);
  // Both sides are pointers: the state must hold the very row the colour lookup returned.
  EXPECT_EQ(state.color, world.colors[5]) << "the named player's team colour";

  // The newline only separates two segments, which end up on one line. The second appears because
  // values[2], the player number, is not 0.
  EXPECT_EQ(Build("1 %c1: %p2\n2  %h: %i3%%", {1, 1, 2, 2, 3, 87}), " Friend: Mate  Health: 87%");
  EXPECT_EQ(world.reports, (std::vector<std::pair<int, int>>{{2, 87}})) << "the mate's health for the next seconds";

  // Titles are looked up by the built-in English word, which stays in use when there is no title,
  // as in the first two builds.
  world.titles = {{"Friend", "Ally"}, {"Health", "HP"}, {"Enemy", std::string(40, 'E')}};
  EXPECT_EQ(Build("1 %c1: %p2\n2  %h: %i3%%", {1, 1, 2, 2, 3, 87}), " Ally: Mate  HP: 87%");
  EXPECT_EQ(Build("1 %c1", {1, 2}), std::string(" ").append(31, 'E')) << "a title is cut at 31 characters";
}

TEST_F(StatusLineTest, SegmentsShowByTheirConditions) {
  struct Case {
    const char* format;
    std::vector<int32_t> values;
    const char* line;
  };
  // A leading number names the value that must be non-zero, negative ones included, and a segment
  // without a number always shows. An index past the values, or too large for a number, hides its
  // segment. Leading zeros are harmless: "007" is index 7.
  const Case cases[] = {
      {"5 hidden\nalways", {5, 0}, "always"},
      {"5 shown\nalways", {5, -1}, " shownalways"},
      {"1 a\n\n\n1 b\n", {1, 1}, " a b"},
      {"12 beyond the values\n007 seven", {7, 3}, " seven"},
      {"8 no value eight", {}, ""},
      {"99999999999999 huge", {}, ""},
      {"\n\n", {}, ""},
      {"", {}, ""},
      {"0 zero is always one", {}, " zero is always one"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.format, c.values), c.line) << c.format;
}

TEST_F(StatusLineTest, InsertionsAndWhatTheyLeaveOut) {
  struct Case {
    const char* format;
    std::vector<int32_t> values;
    const char* line;
  };
  // With no titles set, the words are the built-in ones. An insertion that cannot be resolved
  // vanishes and the text around it closes up, but a player without a name leaves six asterisks.
  const Case cases[] = {
      {"%p2", {2, 0}, "******"},                             // player 0
      {"%p2", {2, 70}, "******"},                            // not a player number
      {"%p2", {2, 9}, "******"},                             // a player without a name
      {"%p2", {2, 40}, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},  // names cut at 32
      {"a%x1b", {1, 3}, "ab"},                               // unknown letter
      {"a%p9b", {}, "ab"},                                   // index past the values
      {"a%c1b", {1, 4}, "ab"},                               // no relation 4
      {"%i1 %i2", {1, -7, 2, 32767}, "-7 32767"},
      {"a 5%%", {}, "a 5%"},
      {"end%", {}, "end"},
      {"%h", {}, "Health"},
      {"%c1 %c2 %c3", {1, 1, 2, 2, 3, 3}, "Friend Enemy Hostage"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.format, c.values), c.line) << c.format;
  Build("%p2", {2, 0});
  EXPECT_EQ(state.statusPlayer, 0);
  EXPECT_EQ(state.color, kStatusDefaultColor) << "no name, no colour";
  EXPECT_EQ(Build("%i1", {1, 50}), "50");
  // Reports pile up over the whole test, so this also covers the "%i1 %i2" row of the table above.
  EXPECT_TRUE(world.reports.empty()) << "no player named yet: no report";
  EXPECT_EQ(Build("%i1", {1, 50}, 5), "50");
  EXPECT_EQ(world.reports, (std::vector<std::pair<int, int>>{{5, 50}})) << "the player named by an earlier line";
}

TEST_F(StatusLineTest, TheLineStopsAt127Characters) {
  std::string long_(200, 'x');
  EXPECT_EQ(Build(long_.c_str(), {}), std::string(127, 'x'));
  std::string nearEnd(120, 'y');
  // 120 letters leave room for 7 of the name's, and " after" is lost entirely.
  EXPECT_EQ(Build((nearEnd + "%p2 after").c_str(), {2, 40}), nearEnd + std::string(7, 'n'));
  char small[8];
  int32_t values[kStatusValues] = {1};
  StatusLineState s{0, kStatusDefaultColor};
  // The limit follows the size passed in: 8 bytes hold 7 characters and the terminator, so "Health
  // and more" ends after the space.
  EXPECT_EQ(BuildStatusLine("%h and more", values, kWorld, s, small, sizeof small), 7u);
  EXPECT_STREQ(small, "Health ");
}

class StatusBarTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    engine.SetPlayer(2, "Mate");
    // Players 2 and 5 get their names from the engine here, while their teams are set below in the
    // HUD's own records.
    engine.SetPlayer(5, "Foe");
    StartHud();
    // These are globals that outlive a single test, so they are put back to known values. It is
    // done after StartHud so that nothing set during start-up replaces them.
    SpectatorState = {};
    g_hud.m_health.m_statusPlayer = 0;
    g_hudPlayers[2].teamNumber = 1;
    g_hudPlayers[5].teamNumber = 2;
    g_hud.m_time = 20.0f;
  }
  void TearDown() override { SpectatorState = {}; }
  // Text and Value go through the engine's message dispatch, so the tests cover the parsing of the
  // bytes as well as the bar's own state.
  void Text(int line, const std::string& text) {
    engine.messages.Send("StatusText", CMessageBuilder().Byte(line).String(text));
  }
  void Value(int index, int value) { engine.messages.Send("StatusValue", CMessageBuilder().Byte(index).Short(value)); }
  CHudStatusBar& Bar() { return g_hud.m_statusBar; }
};

TEST_F(StatusBarTest, AnEnemyLineIsDrawnNearTheBottomInItsTeamColour) {
  Text(0, "1 %c1: %p2");
  Value(1, 2);
  Value(2, 5);
  // The messages alone set the draw bit. The line itself is built in Draw, which then clears
  // m_reparse.
  EXPECT_NE(Bar().m_iFlags & kHudDraw, 0);
  size_t mark = engine.log.Mark();
  EXPECT_EQ(Bar().Draw(20.0f), 1);
  EXPECT_STREQ(Bar().m_statusString, " Enemy: Foe");
  EXPECT_EQ(g_hud.m_health.m_statusPlayer, 5);
  // 480 - int(36.5) - 4.
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark), Strings{"4, 440, \" Enemy: Foe\""});
  EXPECT_EQ(engine.log.Args("setTextColor", mark), Strings{"0.6, 0.8, 1"});
  EXPECT_EQ(Bar().m_reparse, 0);
}

TEST_F(StatusBarTest, AMatesHealthIsReportedForFiveSecondsFromTheTitles) {
  engine.hud.AddTitle("Health", "HP");
  Text(0, "1 %c1: %p2\n2  %h: %i3%%");
  Value(1, 1);
  Value(2, 2);
  Value(3, 87);
  Bar().Draw(20.0f);
  EXPECT_STREQ(Bar().m_statusString, " Friend: Mate  HP: 87%");
  EXPECT_EQ(g_hudPlayers[2].reportedHealth, 87);
  // Time 20 plus the five seconds.
  EXPECT_FLOAT_EQ(g_hudPlayers[2].reportedUntil, 25.0f);
  Bar().Reset();
  // Reset ends the report early by zeroing its end time.
  EXPECT_EQ(g_hudPlayers[2].reportedUntil, 0.0f);
}

TEST_F(StatusBarTest, IgnoredLinesAndIndicesAndAShortValue) {
  Text(1, "1 other line");
  // A message without any bytes must leave the text and the draw bit as they were.
  engine.messages.Send("StatusText");
  EXPECT_EQ(Bar().m_iFlags & kHudDraw, 0);
  EXPECT_STREQ(Bar().m_statusText, "");
  // Index 0 is refused along with those past the end: values[0] has to stay 1, since a "0"
  // condition relies on it.
  for (int index : {0, 8, 255}) {
    engine.messages.Send("StatusValue", CMessageBuilder().Byte(index).Short(9));
    EXPECT_EQ(Bar().m_iFlags & kHudDraw, 0) << index;
  }
  EXPECT_EQ(Bar().m_statusValues[0], 1);
  // A short needs two bytes and only one is sent. The failed read gives -1, which is stored like
  // any value, so the bar still asks to be drawn and parsed again.
  engine.messages.Send("StatusValue", CMessageBuilder().Byte(4).Byte(9));
  EXPECT_EQ(Bar().m_statusValues[4], -1) << "without both value bytes";
  EXPECT_NE(Bar().m_iFlags & kHudDraw, 0);
  EXPECT_EQ(Bar().m_reparse, 1);
  Text(0, std::string(300, 'z'));
  EXPECT_EQ(std::string(Bar().m_statusText), std::string(127, 'z'));
}

TEST_F(StatusBarTest, CentredOneLineBelowTheMiddleWithHudCentreId) {
  engine.cvars.Set("hud_centerid", "1");
  Text(0, "1 %c1: %p2");
  Value(1, 2);
  Value(2, 5);
  size_t mark = engine.log.Mark();
  Bar().Draw(20.0f);
  // 11 characters of 8: x = (640 - 88) / 2; y = 12 x 1 + 240.
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark), Strings{"276, 252, \" Enemy: Foe\""});
  // No message is sent before the second Draw, so the position must come from the cvars at each
  // drawing. Right is added to x, 4 + 10 = 14, and top is taken from y, 440 - 30 = 410.
  engine.cvars.Set("hud_centerid", "0");
  engine.cvars.Set("orza_statustext_span_right", "10");
  engine.cvars.Set("orza_statustext_span_top", "30");
  mark = engine.log.Mark();
  Bar().Draw(20.0f);
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark), Strings{"14, 410, \" Enemy: Foe\""}) << "moved by the span";
}

TEST_F(StatusBarTest, SpectatorsSeeNothingAndAnEmptyLineClearsTheDrawBit) {
  Text(0, "always");
  SpectatorState.mode = 1;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(Bar().Draw(20.0f), 0);
  EXPECT_EQ(engine.log.Count("drawConsoleString", mark), 0);
  EXPECT_STREQ(Bar().m_statusString, "always") << "built all the same";
  SpectatorState.mode = 0;
  // values[5] is still 0, so the line comes out empty. Draw then returns 1 but drops its own draw
  // bit.
  Text(0, "5 hidden");
  EXPECT_EQ(Bar().Draw(20.0f), 1);
  EXPECT_EQ(Bar().m_iFlags & kHudDraw, 0);
}

TEST_F(StatusBarTest, InTextModeTheLineTakesThePendingColour) {
  engine.cvars.Set("hud_textmode", "1");
  CDrawnText capture;
  Text(0, "1 %p2");
  Value(1, 1);
  Value(2, 5);
  size_t mark = engine.log.Mark();
  Bar().Draw(20.0f);
  std::vector<DrawnRun> runs = capture.Runs(engine, mark);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, " Foe");
  EXPECT_EQ(runs[0].x, 4);
  EXPECT_EQ(runs[0].y, 440);
  // 0.6 x 255 = 153.
  EXPECT_EQ(runs[0].r, 153) << "0.6 of the team colour";
}

// Icon sprites 16 high, "C4" in upper case a sprite of its own.
class StatusIconsTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // The leading 8 is the number of entries that follow and must change along with the list of
    // names below.
    std::string list = "8\n";
    for (const char* name : {"a", "b", "c", "d", "e", "c4", "C4", "dmg_concuss"})
      list += std::string(name) + " 640 640hud9 0 0 16 16\n";
    engine.files.Add("sprites/hud.txt", list);
    StartHud();
    PredictionOutputs = PredictionOutputsRecord{};
  }
  void TearDown() override { PredictionOutputs = PredictionOutputsRecord{}; }
  // Passing an empty rgb sends a message that ends after the name, to try missing colour bytes.
  void Icon(int state, const std::string& name, std::vector<int> rgb = {10, 20, 30}) {
    CMessageBuilder m;
    m.Byte(state).String(name);
    for (int c : rgb) m.Byte(c);
    engine.messages.Send("StatusIcon", m);
  }
  Strings Names() {
    Strings out;
    // A slot counts as free when its sprite is 0, whatever name is left in it.
    for (const StatusIconSlot& s : g_hud.m_statusIcons.m_icons) out.push_back(s.sprite ? s.name : "-");
    return out;
  }
  // Draws the icons once and returns one "r, g, b" string per icon, in slot order. Each logged
  // call starts with the sprite handle, which is cut off at the first comma.
  Strings Colours(float time) {
    size_t mark = engine.log.Mark();
    g_hud.m_statusIcons.Draw(time);
    Strings out;
    for (const std::string& a : engine.log.Args("setSprite", mark)) out.push_back(a.substr(a.find(", ") + 2));
    return out;
  }
};

TEST_F(StatusIconsTest, FourSlotsAndAFifthNameTakesSlotZero) {
  for (const char* name : {"a", "b", "c", "d"}) Icon(1, name);
  EXPECT_EQ(Names(), (Strings{"a", "b", "c", "d"}));
  Icon(1, "b", {1, 2, 3});
  EXPECT_EQ(Names(), (Strings{"a", "b", "c", "d"})) << "recoloured in its slot";
  EXPECT_EQ(g_hud.m_statusIcons.m_icons[1].red, 1);
  // With all four slots taken and no matching name, slot 0 is overwritten and "a" is gone.
  Icon(1, "e");
  EXPECT_EQ(Names(), (Strings{"e", "b", "c", "d"}));
  // Hiding finds its slot without regard to case, so "C" frees the slot of "c".
  Icon(0, "C");
  EXPECT_EQ(Names(), (Strings{"e", "b", "-", "d"}));
  Icon(1, "a");
  EXPECT_EQ(Names(), (Strings{"e", "b", "a", "d"})) << "the freed slot first";

  size_t mark = engine.log.Mark();
  g_hud.m_statusIcons.Draw(1.0f);
  // Up from the middle: 240 - 21, - 21, ...
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark),
            (Strings{"0, 5, 219, 0 16 0 16", "0, 5, 198, 0 16 0 16", "0, 5, 177, 0 16 0 16", "0, 5, 156, 0 16 0 16"}));
}

TEST_F(StatusIconsTest, SpritesAreFoundWithCaseAndMissingOnesLeaveTheSlotFree) {
  size_t mark = engine.log.Mark();
  Icon(1, "A");
  EXPECT_EQ(Names(), (Strings{"-", "-", "-", "-"}));
  EXPECT_EQ(ConsoleLinesBesideMissingData(engine.log, mark), Strings{"\"GetSpriteIndex: A sprite not found\n\""});
  Icon(1, "a", {});
  EXPECT_EQ(g_hud.m_statusIcons.m_icons[0].red, 255) << "missing colour bytes";
  // The slot is found without case, the sprite with it: "B" takes the slot of "b" and finds no sprite.
  Icon(1, "b");
  // The failed lookup empties the slot it matched, so the "b" icon is lost, while slot 0 keeps its
  // sprite and colour.
  Icon(1, "B");
  EXPECT_EQ(Names(), (Strings{"a", "-", "-", "-"}));
  EXPECT_EQ(g_hud.m_statusIcons.m_icons[0].blue, 255);
  Icon(1, std::string(30, 'q'));
  // The name is stored, cut to 23 characters, even though no such sprite exists and the slot stays
  // free.
  EXPECT_EQ(std::string(g_hud.m_statusIcons.m_icons[1].name), std::string(23, 'q'));
}

TEST_F(StatusIconsTest, OnlyTheLowerCaseBombBlinksAndOnlyInABombZone) {
  Icon(1, "c4", {0, 160, 0});
  Icon(1, "C4", {0, 160, 0});
  // "C4" finds the "c4" slot without case; give the upper-case one a slot of its own through a free name.
  EXPECT_EQ(Names(), (Strings{"C4", "-", "-", "-"}));
  g_hud.m_statusIcons.Reset();
  Icon(1, "c4", {0, 160, 0});
  g_hud.m_statusIcons.ShowIcon("a", 0, 160, 0);
  // Only the name is changed: the slot keeps the sprite of "a", so it is still drawn. The two
  // icons now share a colour and differ in the case of their names.
  std::snprintf(g_hud.m_statusIcons.m_icons[1].name, kStatusIconNameSize, "C4");
  const std::string own = "0, 160, 0", red = "255, 16, 16";
  EXPECT_EQ(Colours(1.0f), (Strings{own, own}));
  // The same time turns the icon red further down, so here it is the missing zone that keeps the
  // colour.
  EXPECT_EQ(Colours(1.1f), (Strings{own, own})) << "outside a bomb zone";
  PredictionOutputs.inBombZone = 1;
  EXPECT_EQ(Colours(1.0f), (Strings{own, own}));
  // Slot 0 alternates between red and its own colour as time passes, while the upper-case name in
  // slot 1 keeps its own throughout.
  EXPECT_EQ(Colours(1.1f), (Strings{red, own}));
  EXPECT_EQ(Colours(1.25f), (Strings{own, own}));
  EXPECT_EQ(Colours(1.35f), (Strings{red, own}));
}

TEST_F(StatusIconsTest, AConcussionAloneDoesNotMakeTheIconsDraw) {
  g_hud.m_statusIcons.Reset();
  engine.messages.Send("Concuss", CMessageBuilder().Byte(1));
  // The concussion message takes an ordinary slot, using the "dmg_concuss" sprite from the
  // fixture's list, but leaves the draw bit alone.
  EXPECT_EQ(Names(), (Strings{"dmg_concuss", "-", "-", "-"}));
  EXPECT_EQ(g_hud.m_statusIcons.m_iFlags & kHudDraw, 0);
  size_t mark = engine.log.Mark();
  // The whole HUD is redrawn here because the draw bit is heeded there. Calling the element's Draw
  // directly, as other tests do, would bypass it.
  HUD_Redraw(2.0f, 0);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  // A StatusIcon message does set the bit.
  Icon(1, "a");
  EXPECT_NE(g_hud.m_statusIcons.m_iFlags & kHudDraw, 0);
  Icon(0, "a");
  EXPECT_NE(g_hud.m_statusIcons.m_iFlags & kHudDraw, 0) << "hiding leaves the bit";
  engine.messages.Send("Concuss", CMessageBuilder().Byte(0));
  EXPECT_EQ(Names(), (Strings{"-", "-", "-", "-"}));
  // An icon must be showing, or the count of 0 below would prove nothing.
  Icon(1, "b");
  engine.spectatorOnly = 1;
  mark = engine.log.Mark();
  g_hud.m_statusIcons.Draw(2.0f);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0) << "nothing for a spectator-only client";
}

}  // namespace
