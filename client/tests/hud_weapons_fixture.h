// A started HUD with the selection sprites and three announced weapons, for the ammunition element.
#pragma once

#include <string>
#include <vector>

#include "hud/hud.h"
#include "tests/testengine/user_messages.h"
#include "tests/unit_fixture.h"

class CHudWeaponsTest : public CUnitTest {
 protected:
  static constexpr unsigned kSuit = 1u << 31;

  void SetUp() override {
    CUnitTest::SetUp();
    std::string list = "18\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    for (int b = 1; b <= 5; ++b) list += "bucket" + std::to_string(b) + " 640 640hud1 0 0 20 20\n";
    list += "selection 640 640hud3 0 0 170 45\nradar 640 640hud4 0 0 128 128\n";
    list += "unused 640 640hud4 0 0 1 1\n";
    engine.files.Add("sprites/hud.txt", list);
    // The knife has a full sprite list, the pistol one without zoom entries, the rifle none.
    engine.files.Add("sprites/weapon_knife.txt",
                     "4\nweapon 640 640hud1 0 0 80 20\nweapon_s 640 640hud1 0 20 80 30\n"
                     "crosshair 640 crosshairs 0 0 24 24\nzoom 640 crosshairs 24 0 30 30\n");
    engine.files.Add("sprites/weapon_usp.txt",
                     "4\nweapon 640 640hud1 0 0 80 20\nweapon_s 640 640hud1 0 20 80 40\n"
                     "crosshair 640 crosshairs 0 48 24 24\nammo 640 640hud7 0 72 18 18\n");
    StartHud();
  }

  static CMessageBuilder WeaponList(const std::string& name, int primaryType, int primaryMax, int secondaryType,
                                    int secondaryMax, int slot, int position, int id, int flags = 0) {
    CMessageBuilder m;
    m.String(name).Char(primaryType).Byte(primaryMax).Char(secondaryType).Byte(secondaryMax);
    m.Char(slot).Char(position).Char(id).Byte(flags);
    return m;
  }
  // Knife (slot 2, id 29, no ammunition), USP (slot 1, id 16, type 6) and AK47 (slot 0, id 28, type 2).
  void AnnounceThree() {
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_knife", -1, 255, -1, 255, 2, 0, 29)), 1);
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_usp", 6, 100, -1, 255, 1, 0, 16)), 1);
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_ak47", 2, 90, -1, 255, 0, 1, 28)), 1);
  }
  void Hold(unsigned bits) {
    g_hud.m_weaponBits = static_cast<int>(bits | kSuit);
    g_hud.m_ammo.Think();
  }
  void Attack() {
    g_hud.m_keyBits |= 1;
    g_hud.m_ammo.Think();
  }
  std::vector<std::string> Calls(const char* entry, size_t mark) const { return engine.log.Args(entry, mark); }
  HudWeaponRegistry& reg = g_weaponRegistry;
};
