// A scripted round through the loaded library: a two-part server menu answered by a slot key, a buy menu in the
// engine's game menu, money changes, the round timer running into its blink, a planting bar and a team mate's
// status line, each frame checked by the engine calls it made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_fixture.h"
#include "tests/testengine/drawn_text.h"

namespace {

using Strings = std::vector<std::string>;
using Runs = std::vector<DrawnRun>;

DrawnRun R(int x, int y, const std::string& text, int r, int g, int b) {
  DrawnRun run;
  run.x = x, run.y = y, run.text = text, run.r = r, run.g = g, run.b = b;
  return run;
}

// 640 x 480; digits 20 x 24, "dollar", "plus", "minus" 18 x 24, "stopwatch" 24 x 24.
class MenuMoneyRound : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    std::string list = "14\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    list +=
        "dollar 640 640hud8 0 0 18 24\n"
        "plus 640 640hud8 18 0 18 24\n"
        "minus 640 640hud8 36 0 18 24\n"
        "stopwatch 640 640hud8 54 0 24 24\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.localPlayerIndex = 3;
    engine.levelName = "maps/de_dust.bsp";
    engine.SetPlayer(2, "Mate");
    engine.SetPlayer(3, "Me");
    engine.hud.AddTitle("Friend", "Ally");
    engine.OfferGameMenu();
    ASSERT_TRUE(lib.Start(engine));
    capture.LearnDigits(engine);
    Send("TeamInfo", CMessageBuilder().Byte(2).String("TERRORIST"));
    Send("TeamInfo", CMessageBuilder().Byte(3).String("TERRORIST"));
    ClientDataRecord data{};
    data.weaponBits = static_cast<int32_t>(1u << 31);  // the suit only
    lib.table.hudUpdateClientData(&data, 1.0f);
  }
  void Send(const std::string& name, const CMessageBuilder& message = CMessageBuilder()) {
    EXPECT_EQ(engine.messages.Send(name, message), 1) << name;
  }
  // One redraw; its mark in the log.
  size_t Frame(float time) {
    size_t mark = engine.log.Mark();
    lib.table.hudRedraw(time, 0);
    return mark;
  }
  Runs Line(size_t mark, int y) const { return CDrawnText::Line(capture.Runs(engine, mark), y); }
  // Runs starting at the menu's left edge.
  Runs MenuRuns(size_t mark) const {
    Runs out;
    for (const DrawnRun& run : capture.Runs(engine, mark))
      if (run.x == 20) out.push_back(run);
    return out;
  }
  Strings Calls(size_t mark, const char* entry) const { return engine.log.Args(entry, mark); }

  CDrawnText capture;
};

TEST_F(MenuMoneyRound, EachFrameDrawsWhatTheMessagesLeft) {
  // A server menu in two parts: only the last one shows, three lines from row 240 - 12 - 40.
  Send("ShowMenu", CMessageBuilder().Short(0x3).Char(0).Byte(1).String("Pick:\n1. Alpha\n"));
  EXPECT_EQ(MenuRuns(Frame(1.0f)), Runs{}) << "nothing shown before the last part";
  Send("ShowMenu", CMessageBuilder().Short(0x3).Char(0).Byte(0).String("2. Beta"));
  size_t mark = Frame(1.5f);
  EXPECT_EQ(MenuRuns(mark), (Runs{R(20, 188, "Pick:", 255, 255, 255), R(20, 212, "1. Alpha", 255, 255, 255),
                                  R(20, 236, "2. Beta", 255, 255, 255)}));

  // The slot key answers it.
  mark = engine.log.Mark();
  engine.commands.Run("slot2");
  EXPECT_EQ(Calls(mark, "clientCommand"), Strings{"\"menuselect 2\n\""});
  EXPECT_EQ(Calls(mark, "mobileApi.removeButtons"), Strings{"\"_menu_*\""});
  EXPECT_EQ(Calls(mark, "mobileApi.setClientOnly"), Strings{"0"});
  EXPECT_EQ(MenuRuns(Frame(2.0f)), Runs{});
  mark = engine.log.Mark();
  engine.commands.Run("slot1");
  EXPECT_EQ(Calls(mark, "clientCommand"), Strings{}) << "no menu: the key selects weapons instead";

  // The buy menu opens in the engine's game menu with the base game and the local team; BuyClose closes it.
  mark = engine.log.Mark();
  Send("KGUIMenu", CMessageBuilder().Byte(28).Short(0x3FF));
  EXPECT_EQ(Calls(mark, "GameMenuObject::OpenMenu"), Strings{"28, 0, 1"});
  EXPECT_EQ(Calls(mark, "clientCommand"), Strings{});
  mark = engine.log.Mark();
  Send("BuyClose");
  EXPECT_EQ(Calls(mark, "GameMenuObject::Close"), Strings{""});

  // Money 800: a gain line over the account. Half a second later h = 0.1: the line at alpha 229,
  // the account 25 160 0 at brightness 239.
  Send("Money", CMessageBuilder().Long(800));
  EXPECT_EQ(engine.cvars.Float("dkcl_currentmoney"), 800.0f);
  mark = Frame(2.5f);
  // x0 = 640 - 7 x 18 = 514, account row 480 - 72 = 408, change row 408 - 36 = 372.
  EXPECT_EQ(Line(mark, 372), Runs{R(572, 372, "800", 0, 143, 0)});
  EXPECT_EQ(Line(mark, 408), Runs{R(572, 408, "800", 23, 149, 0)});

  // A loss of 650 five seconds on: red, then faded to the HUD colour at brightness 100.
  Frame(8.0f);
  Send("Money", CMessageBuilder().Long(150));
  mark = Frame(8.5f);
  EXPECT_EQ(Line(mark, 372), Runs{R(572, 372, "650", 229, 14, 14)});
  // Loss: red 255, green (160 - 16) x 0.1 + 16 = 30, blue 16 - 1.6 = 14; brightness 239.
  EXPECT_EQ(Line(mark, 408), Runs{R(572, 408, "150", 239, 28, 13)});
  mark = Frame(14.0f);
  EXPECT_EQ(Line(mark, 372), Runs{});
  EXPECT_EQ(Line(mark, 408), Runs{R(572, 408, "150", 100, 62, 0)});

  // The round timer with 22 seconds: 0:21 and 0:20 in the HUD colour, then the 0.6 s half-period flips to red.
  Send("RoundTime", CMessageBuilder().Short(22));
  // x = (640 - 24 - 80 - 10) / 2 = 263; one minute place at 263 + 24 + 20, the seconds at 327 + 10.
  struct Tick {
    float time;
    const char* seconds;
    int r, g, b;
  };
  const Tick ticks[] = {{14.5f, "21", 100, 62, 0}, {15.0f, "21", 100, 62, 0}, {15.5f, "20", 100, 62, 0},
                        {16.0f, "20", 100, 6, 6},  {16.5f, "19", 100, 6, 6},  {17.0f, "19", 100, 62, 0}};
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.time);
    mark = Frame(t.time);
    EXPECT_EQ(Line(mark, 444), (Runs{R(307, 444, "0", t.r, t.g, t.b), R(337, 444, t.seconds, t.r, t.g, t.b)}));
  }

  // A planting bar of 3 seconds: half full after 1.5 s, gone once its time is over.
  Send("BarTime", CMessageBuilder().Short(3));
  mark = Frame(18.5f);
  EXPECT_EQ(Calls(mark, "fillRectBlend"), Strings{"160, 320, 320, 10, 0, 0, 0, 153"});
  Strings rects = Calls(mark, "fillRect");
  EXPECT_NE(std::find(rects.begin(), rects.end(), "162, 322, 158, 6, 255, 140, 0, 255"), rects.end());
  mark = Frame(20.5f);
  EXPECT_EQ(Calls(mark, "fillRectBlend"), Strings{});

  // The status line of a team mate, with the scripted title for "Friend".
  Send("StatusText", CMessageBuilder().Byte(0).String("1 %c1: %p2\n2  %h: %i3%%"));
  Send("StatusValue", CMessageBuilder().Byte(1).Short(1));
  Send("StatusValue", CMessageBuilder().Byte(2).Short(2));
  Send("StatusValue", CMessageBuilder().Byte(3).Short(87));
  mark = Frame(21.0f);
  EXPECT_EQ(Calls(mark, "drawConsoleString"), Strings{"4, 440, \" Ally: Mate  Health: 87%\""});
  EXPECT_EQ(Calls(mark, "setTextColor"), Strings{"1, 0.25, 0.25"}) << "the mate's team colour";
  EXPECT_EQ(engine.log.Violations(), 0);
}

}  // namespace
