// A warm frame of the weapon elements allocates nothing: the selection menu open, the history full, the custom
// crosshair, night vision and the secondary numbers, with the test engine's call log switched off.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/testengine/user_messages.h"
#include "tests/unit_fixture.h"

namespace {

// Fills the weapon elements through messages, cvars and a slot command, draws one frame to warm
// the caches, then counts the allocations of ten more. A last frame with the call log on shows
// that the crosshair and menu really draw, so the zero does not come from empty frames. The sprite
// list, cvar and screen height are set before StartHud.
class WeaponHudAllocation : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // The first line is the number of entries that follow: 10 digits + 5 buckets + 3 single
    // sprites = 18. Adding a sprite means raising it.
    std::string list = "18\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    for (int b = 1; b <= 5; ++b) list += "bucket" + std::to_string(b) + " 640 640hud1 0 0 20 20\n";
    list += "selection 640 640hud3 0 0 170 45\nradar 640 640hud4 0 0 128 128\nunused 640 640hud4 0 0 1 1\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.cvars.Set("host_ver", "4500");
    engine.screen.height = 768;  // room for all twelve history rows
    StartHud();
    engine.localPlayerIndex = 1;
    SpectatorState.mode = 4;  // in the eye of player 1: the crosshair is drawn
    SpectatorState.target = 1;
  }
  void TearDown() override {
    engine.log.enabled = true;
    // These globals outlive the fixture, so they are put back for the tests that follow.
    SpectatorState = SpectatorStateRecord{};
    g_bridge.buildNumber = 0;
  }
  void Send(const char* name, const CMessageBuilder& m) { EXPECT_EQ(engine.messages.Send(name, m), 1) << name; }
  static CMessageBuilder WeaponList(const std::string& name, int type, int slot, int position, int id) {
    CMessageBuilder m;
    // A negative type, as for the knife, means no ammunition, and the maximum is then sent as 255.
    m.String(name).Char(type).Byte(type < 0 ? 255 : 90).Char(-1).Byte(255).Char(slot).Char(position).Char(id).Byte(0);
    return m;
  }
};

TEST_F(WeaponHudAllocation, AFullFrameOfTheWeaponElementsAllocatesNothing) {
  Send("WeaponList", WeaponList("weapon_ak47", 2, 0, 0, 28));
  Send("WeaponList", WeaponList("weapon_m4a1", 4, 0, 1, 22));
  Send("WeaponList", WeaponList("weapon_usp", 6, 1, 0, 16));
  Send("WeaponList", WeaponList("weapon_knife", -1, 2, 0, 29));
  Send("WeaponList", WeaponList("weapon_hegrenade", 12, 3, 0, 4));
  // Bits 28, 22, 16, 29 and 4 are the ids announced above; bit 31 is the suit. The unsigned 1u
  // keeps the shift by 31 out of the sign bit of an int.
  g_hud.m_weaponBits = static_cast<int>((1u << 31) | (1u << 28) | (1u << 22) | (1u << 16) | (1u << 29) | (1u << 4));
  g_hud.m_ammo.Think();
  Send("AmmoX", CMessageBuilder().Byte(2).Byte(90));
  Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));
  g_client.time = 2.0f;
  // Every third row is a weapon (i = 0, 3, 6, ...) and the others are ammunition with differing
  // counts (2, 3, 5, 6, ...), so both kinds of row are drawn.
  for (int i = 0; i < kPickupHistoryRows; ++i)
    Send(i % 3 ? "AmmoPickup" : "WeapPickup",
         i % 3 ? CMessageBuilder().Byte(2).Byte(i + 1) : CMessageBuilder().Byte(28));
  Send("SecAmmoVal", CMessageBuilder().Byte(1).Byte(5));
  Send("SecAmmoVal", CMessageBuilder().Byte(3).Byte(150));
  Send("NVGToggle", CMessageBuilder().Byte(1));
  for (const char* on : {"xhair_enable", "xhair_dot", "xhair_pad"}) engine.cvars.Set(on, "1");
  engine.commands.Run("slot1");
  g_client.fov = 90;
  // Without an open menu and a full history the frames would do less work, and a count of zero
  // would prove less.
  ASSERT_NE(g_weaponRegistry.selectedWeapon, nullptr);
  for (const PickupHistoryEntry& e : g_weaponRegistry.history.entries) ASSERT_NE(e.type, 0);

  auto frame = [](float time) {
    g_hud.m_sniperScope.Draw(time);
    g_hud.m_nvg.Draw(time);
    g_hud.m_ammo.Draw(time);
    g_hud.m_ammoSecondary.Draw(time);
  };
  frame(2.5f);  // warm: the extension lookups fill their caches
  // The log itself allocates for the calls it records, so it goes off before the starting count is
  // read and comes back on only after the comparison.
  engine.log.enabled = false;
  const size_t before = AllocationCount();
  for (int i = 0; i < 10; ++i) frame(2.5f + 0.01f * static_cast<float>(i));
  EXPECT_EQ(AllocationCount() - before, 0u);
  engine.log.enabled = true;
  const size_t mark = engine.log.Mark();
  frame(2.6f);
  EXPECT_GT(engine.log.Count("triangleApi.vertexFromFloats", mark), 0) << "the custom crosshair was drawn";
  EXPECT_GT(engine.log.Count("fillRect", mark), 5) << "the menu was drawn";
}

}  // namespace
