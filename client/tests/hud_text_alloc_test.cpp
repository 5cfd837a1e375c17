// A frame of sixteen scanning titles and five coloured chat lines draws without allocating.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/unit_fixture.h"

namespace {

// The test engine's logging allocates; the draw entries answer without it.
int g_characters = 0, g_strings = 0;
// The returned 8 is the advance a caller receives, so a title can be laid out one character after
// another. The counter later proves that the frames really drew.
int QuietDrawCharacter(int, int, int, int, int, int) {
  ++g_characters;
  return 8;
}
// Returns the x just after the text at 8 per byte, so a five-byte run drawn at 10 ends at 50 and
// the next coloured run can start there.
int QuietDrawConsoleString(int x, int, const char* text) {
  ++g_strings;
  return x + 8 * static_cast<int>(std::strlen(text));
}
void QuietSetTextColor(float, float, float) {}
// The chat placement reads its span variables by name every frame.
CvarRecord* g_spans[4];
const char* const kSpanNames[4] = {"orza_chat_span_top", "orza_chat_span_down", "orza_chat_span_left",
                                   "orza_chat_span_right"};
// Any other name, and a null one, gives null. The four names are answered from g_spans, which must
// be filled before this function is installed, or they would give null as well.
CvarRecord* QuietFindCvar(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (name && std::strcmp(name, kSpanNames[i]) == 0) return g_spans[i];
  return nullptr;
}

TEST(HudTextFrame, SixteenScanningTitlesAndFiveChatLinesDrawWithoutAllocating) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  ASSERT_EQ(Initialize(&engine.table, kEngineTableVersion), 1);
  HUD_Init();
  HUD_VidInit();
  g_client.time = 10.0f;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "Title" + std::to_string(i);
    HudTitleMessage& t = engine.hud.AddTitle(name, "scanning title " + std::to_string(i) + "\nits second line", 2);
    t.x = -1.0f;
    t.y = 0.05f * static_cast<float>(i);
    t.fadeIn = 0.02f;
    t.fadeOut = 1.0f;
    t.holdTime = 5.0f;
    t.fxTime = 0.25f;
    engine.messages.Send("HudText", CMessageBuilder().String(name));
  }
  for (int i = 0; i < 5; ++i) {
    // The bytes 3, 1 and 4 each open a coloured stretch, so a line splits into three runs: the
    // player's name, "said " and "something".
    const std::string line = "\x03Player " + std::to_string(i) + " : \x01said \x04something";
    g_hud.m_sayText.PrintLine(line.c_str(), static_cast<int>(line.size()), 2);
  }
  int shown = 0;
  for (HudTitleMessage* m : g_hud.m_message.m_messages) shown += m != nullptr;
  ASSERT_EQ(shown, 16);

  g_bridge.engine.drawCharacter = QuietDrawCharacter;
  g_bridge.engine.drawConsoleString = QuietDrawConsoleString;
  g_bridge.engine.setTextColor = QuietSetTextColor;
  for (int i = 0; i < 4; ++i) g_spans[i] = engine.cvars.Find(kSpanNames[i]);
  g_bridge.engine.findCvar = QuietFindCvar;
  // The extension lookups fill their caches at the first frame.
  g_hud.m_message.Draw(10.1f);
  g_hud.m_sayText.Draw(10.1f);

  // The count is taken after the warm-up draw, so allocations made once at the first frame stay
  // out of the difference.
  const size_t before = AllocationCount();
  // The times run from 10.2 to 11.15, well inside the hold time of 5 seconds, so no title expires
  // while allocations are counted.
  for (int frame = 0; frame < 20; ++frame) {
    float t = 10.2f + 0.05f * static_cast<float>(frame);
    g_client.time = t;
    g_hud.m_message.Draw(t);
    g_hud.m_sayText.Draw(t);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_GT(g_characters, 20 * 16 * 10) << "the titles were drawn";
  // The counter also includes the warm-up draw, hence 21 frames: 21 x 5 lines x 3 runs = 315
  // strings.
  EXPECT_EQ(g_strings, 21 * 5 * 3) << "three runs per chat line";
  shown = 0;
  for (HudTitleMessage* m : g_hud.m_message.m_messages) shown += m != nullptr;
  EXPECT_EQ(shown, 16) << "all still scanning";
  g_hud.m_message.Reset();
}

}  // namespace
