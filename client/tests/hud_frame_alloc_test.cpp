// A frame with four icons, the status line rebuilt, a ten-line menu, money, timer and a bar allocates nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/unit_fixture.h"

namespace {

// The test engine builds its log lines of these before it looks whether logging is on.
CvarRecord* NoCvar(const char*) { return nullptr; }
void QuietDrawSprite(int, int, int, const HudSpriteRect*) {}

// The engine data is put in place before StartHud, so the elements start with their sprites, and
// the messages of the test then give them something to draw.
class HudFrameNoAllocation : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // The leading 18 is the number of records that follow: ten digits and the eight named sprites.
    // The two must be kept in step when a name is added.
    std::string list = "18\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    for (const char* name : {"dollar", "plus", "minus", "stopwatch", "c4", "dmg_concuss", "defuser", "buyzone"})
      list += std::string(name) + " 640 640hud8 0 0 18 24\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.SetPlayer(2, "Mate");
    StartHud();
    // Bit 31 is the suit. It is set by hand because this test sends no client data update.
    g_hud.m_weaponBits = static_cast<int>(1u << 31);
  }
};

TEST_F(HudFrameNoAllocation, AFullFrameOfTheseElements) {
  for (const char* icon : {"c4", "dmg_concuss", "defuser", "buyzone"})
    engine.messages.Send("StatusIcon", CMessageBuilder().Byte(1).String(icon).Byte(0).Byte(160).Byte(0));
  std::string menu = "Buy an item";
  // The title and nine items make the ten lines.
  for (int i = 1; i <= 9; ++i)
    menu.append("\n").append(std::to_string(i)).append(". Item number ").append(std::to_string(i));
  engine.messages.Send("ShowMenu", CMessageBuilder().Short(0x3FF).Char(0).Byte(0).String(menu));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(2).String("CT"));
  // With the values sent below, the part after the leading 1 becomes " Friend: Mate" (value 1
  // picks Friend, value 2 is the player number) and the part after the leading 2 becomes "
  // Health: 87%".
  engine.messages.Send("StatusText", CMessageBuilder().Byte(0).String("1 %c1: %p2\n2  %h: %i3%%"));
  engine.messages.Send("StatusValue", CMessageBuilder().Byte(1).Short(1));
  engine.messages.Send("StatusValue", CMessageBuilder().Byte(2).Short(2));
  engine.messages.Send("StatusValue", CMessageBuilder().Byte(3).Short(87));
  engine.messages.Send("Money", CMessageBuilder().Long(123456));
  engine.messages.Send("RoundTime", CMessageBuilder().Short(15));
  engine.messages.Send("BarTime", CMessageBuilder().Short(60));
  g_hud.m_frameTime = 0.01;
  auto frame = [] {
    CHud& h = g_hud;
    // Asks for the text to be built again in both runs, so that the measured frame includes the
    // parsing.
    h.m_statusBar.m_reparse = 1;
    h.m_statusIcons.Draw(h.m_time);
    h.m_statusBar.Draw(h.m_time);
    h.m_menu.Draw(h.m_time);
    h.m_money.Draw(h.m_time);
    h.m_timer.Draw(h.m_time);
    h.m_progressBar.Draw(h.m_time + 1.0f);
  };
  frame();  // the extension lookups fill their caches
  // Shows that the status messages took effect, since an empty status line would make the count
  // below meaningless.
  ASSERT_STREQ(g_hud.m_statusBar.m_statusString, " Friend: Mate  Health: 87%");

  engine.log.enabled = false;  // the test engine's call log allocates
  g_bridge.engine.findCvar = NoCvar;
  g_bridge.engine.drawSpriteAdditive = QuietDrawSprite;
  const size_t before = AllocationCount();
  frame();
  // Both counts are taken before the expectations run, so that nothing the test framework
  // allocates is counted.
  const size_t after = AllocationCount();
  engine.log.enabled = true;
  EXPECT_EQ(after - before, 0u);
  EXPECT_NE(g_hud.m_progressBar.m_iFlags & kHudDraw, 0) << "the bar was drawn, not hidden";
  // A menu that had closed itself would also allocate nothing, so it must still be marked for
  // drawing.
  EXPECT_NE(g_hud.m_menu.m_iFlags & kHudDraw, 0);
}

}  // namespace
