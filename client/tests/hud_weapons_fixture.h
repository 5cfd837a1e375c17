// A started HUD with the selection sprites and three announced weapons, for the ammunition element.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "hud/hud.h"
#include "tests/testengine/user_messages.h"
#include "tests/unit_fixture.h"

// The triangle drawing from a mark on as a list: "mode 4", "color 1 0 0 1", "rect l t r b".
inline std::vector<std::string> TriangleDrawing(const CCallLog& log, size_t from) {
  // vertices collects the corners of the primitive being drawn, while out grows in call order, so
  // a test can check which colour was set before a rectangle.
  std::vector<std::string> out, vertices;
  // Takes its argument by value, so the log stays as it is. Commas become spaces and runs of
  // blanks collapse: "1, 0, 0, 1" turns into "1 0 0 1".
  auto plain = [](std::string args) {
    for (char& c : args)
      if (c == ',') c = ' ';
    std::istringstream in(args);
    std::string word, joined;
    while (in >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
  };
  for (size_t i = from; i < log.All().size(); ++i) {
    const CCall& call = log.All()[i];
    if (call.entry == "triangleApi.selectRenderMode") out.push_back("mode " + call.args);
    if (call.entry == "triangleApi.setColor") out.push_back("color " + plain(call.args));
    if (call.entry == "triangleApi.setColorBytes") out.push_back("bytes " + plain(call.args));
    if (call.entry == "renderApi.bindTexture") out.push_back("texture " + plain(call.args));
    if (call.entry == "triangleApi.beginPrimitive") vertices.clear();
    if (call.entry == "triangleApi.vertexFromFloats") vertices.push_back(plain(call.args));
    // Only a primitive of exactly four vertices gives a rectangle; others leave no line. Vertices
    // 0 and 2 are taken as opposite corners, so "10 20 0" and "30 40 0" become "rect 10 20 30 40".
    if (call.entry == "triangleApi.endPrimitive" && vertices.size() == 4) {
      std::istringstream a(vertices[0]), b(vertices[2]);
      float x1, y1, z, x2, y2;
      a >> x1 >> y1 >> z;
      b >> x2 >> y2;
      std::ostringstream rect;
      rect << "rect " << x1 << " " << y1 << " " << x2 << " " << y2;
      out.push_back(rect.str());
    }
  }
  return out;
}

// Matches the text of TriangleDrawing for whole coordinates, since a stream writes the float 10 as
// "10", so the two can be compared as strings.
inline std::string RectText(int l, int t, int r, int b) {
  return "rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
}

class CHudWeaponsTest : public CUnitTest {
 protected:
  static constexpr unsigned kSuit = 1u << 31;

  void SetUp() override {
    CUnitTest::SetUp();
    // The 18 counts the entries that follow: ten digits, five buckets, selection, radar and
    // unused. It has to change with them.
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
    // Comes last, so the sprite lists exist by the time the HUD starts.
    StartHud();
  }

  static CMessageBuilder WeaponList(const std::string& name, int primaryType, int primaryMax, int secondaryType,
                                    int secondaryMax, int slot, int position, int id, int flags = 0) {
    // Types, slot, position and id go out as Char so that -1 can be sent; the maxima are Byte,
    // where 255 means no limit.
    CMessageBuilder m;
    m.String(name).Char(primaryType).Byte(primaryMax).Char(secondaryType).Byte(secondaryMax);
    m.Char(slot).Char(position).Char(id).Byte(flags);
    return m;
  }
  // Knife (slot 2, id 29, no ammunition), USP (slot 1, id 16, type 6) and AK47 (slot 0, id 28, type 2).
  void AnnounceThree() {
    // A failed ASSERT leaves only this method; the calling test goes on.
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_knife", -1, 255, -1, 255, 2, 0, 29)), 1);
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_usp", 6, 100, -1, 255, 1, 0, 16)), 1);
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_ak47", 2, 90, -1, 255, 0, 1, 28)), 1);
  }
  // Replaces the held weapons instead of adding to them, and runs Think so that the slot table
  // follows at once.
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
