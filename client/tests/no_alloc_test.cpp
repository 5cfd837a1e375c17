// HUD texts of up to 255 characters draw without allocating; longer right-aligned ones may.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/unit_fixture.h"

namespace {

int QuietDrawCharacter(int, int, int, int, int, int) { return 8; }
CvarRecord* NoCvar(const char*) { return nullptr; }

class NoAllocation : public CUnitTest {
 protected:
  // The test engine's own logging allocates; these two entries answer without it.
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    g_bridge.engine.drawCharacter = QuietDrawCharacter;
    g_bridge.engine.findCvar = NoCvar;
    // The extension lookups fill their caches at the first use, through the logging engine.
    HudDrawText(0, 0, 0, "warm", 1, 2, 3, 0.0f);
    HudDrawTextRight(5000, 0, 0, "warm", 1, 2, 3, 0.0f);
    HudTextWidth("warm", 0.0f);
  }
  int Allocations(const std::string& text, bool right) {
    const size_t before = AllocationCount();
    if (right) HudDrawTextRight(5000, 0, 0, text.c_str(), 1, 2, 3, 0.0f);
    else HudDrawText(0, 0, 0, text.c_str(), 1, 2, 3, 0.0f);
    HudTextWidth(text.c_str(), 0.0f);
    return static_cast<int>(AllocationCount() - before);
  }
};

TEST_F(NoAllocation, TextsOfUpTo255CharactersDrawWithoutAllocating) {
  std::string text;
  while (text.size() < 300) text += "^2ab\\rcd ";
  std::string plain(255, 'x');
  EXPECT_EQ(Allocations(plain, false), 0);
  EXPECT_EQ(Allocations(plain, true), 0);
  EXPECT_EQ(Allocations(text, false), 0) << "escapes and codes take no records";
  std::string mixed = text.substr(0, 255);
  EXPECT_EQ(Allocations(mixed, true), 0);
  EXPECT_GT(Allocations(std::string(600, 'y'), true), 0) << "beyond the inline records the array grows";
}

}  // namespace
