// The weapon HUD through the loaded library: announced weapons, pickups, shots, the slot key and the attack, brass,
// night vision and the scope, each frame checked as the engine calls it received.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/library_fixture.h"
#include "tests/testengine/drawn_text.h"
#include "tests/testengine/frame_driver.h"
#include "tests/testengine/user_messages.h"

namespace {

class WeaponHudScenario : public CLibraryTest {
 protected:
  static constexpr int kHeld = static_cast<int>((1u << 31) | (1u << 16) | (1u << 28) | (1u << 29));

  void SetUp() override {
    CLibraryTest::SetUp();
    engine.localPlayerIndex = 1;
    engine.time = 10.0f;
    engine.cvars.Set("host_ver", "4500");
    engine.cvars.SetFloat("vid_width", 640.0f);
    engine.cvars.SetFloat("vid_height", 480.0f);
    std::string list = "18\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    for (int b = 1; b <= 5; ++b) list += "bucket" + std::to_string(b) + " 640 640hud1 0 0 20 20\n";
    list += "selection 640 640hud3 0 0 170 45\nradar 640 640hud4 0 0 128 128\nunused 640 640hud4 0 0 1 1\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.files.Add("sprites/weapon_ak47.txt",
                     "4\nweapon 640 640hud1 0 0 80 20\nweapon_s 640 640hud1 0 20 80 30\n"
                     "ammo 640 640hud7 0 72 18 18\ncrosshair 640 crosshairs 0 0 24 24\n");
    engine.files.Add("sprites/weapon_usp.txt",
                     "4\nweapon 640 640hud1 0 0 80 20\nweapon_s 640 640hud1 0 20 80 40\n"
                     "ammo 640 640hud7 18 72 18 18\ncrosshair 640 crosshairs 0 48 24 24\n");
    engine.files.Add("sprites/weapon_knife.txt", "2\nweapon 640 640hud1 0 0 80 20\nweapon_s 640 640hud1 0 20 80 30\n");
    ASSERT_TRUE(lib.Start(engine));
    capture.LearnDigits(engine);
    driver = std::make_unique<CFrameDriver>(
        engine, CInputEntries{lib.table.clCreateMove, nullptr, nullptr, lib.table.hudRedraw});
    Send("InitHUD", CMessageBuilder());
    Send("TeamInfo", CMessageBuilder().Byte(1).String("TERRORIST"));
    Send("Health", CMessageBuilder().Byte(100));
    Run();  // the HUD has its time before the messages come
  }
  void Send(const std::string& name, const CMessageBuilder& message) {
    EXPECT_EQ(engine.messages.Send(name, message), 1) << name;
  }
  static CMessageBuilder WeaponList(const std::string& name, int type, int max, int slot, int position, int id) {
    CMessageBuilder m;
    m.String(name).Char(type).Byte(max).Char(-1).Byte(255).Char(slot).Char(position).Char(id).Byte(0);
    return m;
  }

  // What one frame sent to the engine.
  struct Frame {
    CDecodedMove command;
    std::vector<std::string> triangles;  // TriangleDrawing of the frame
    std::vector<DrawnRun> runs;          // text and digits
    std::vector<std::string> additive, sprites, fills, blends, server, sounds, lights;
  };
  Frame Run(std::vector<CInputStep> keys = {}) {
    const size_t mark = engine.log.Mark();
    for (const CInputStep& k : keys) EXPECT_TRUE(engine.commands.Run(k.line)) << k.line;
    ClientDataRecord data{};
    data.weaponBits = held;
    lib.table.hudUpdateClientData(&data, engine.time);
    Frame f;
    f.command = driver->Frame({}, 0.01f);
    f.triangles = TriangleDrawing(engine.log, mark);
    f.runs = capture.Runs(engine, mark);
    f.additive = engine.log.Args("drawSpriteAdditive", mark);
    f.sprites = engine.log.Args("drawSprite", mark);
    f.fills = engine.log.Args("fillRect", mark);
    f.blends = engine.log.Args("fillRectBlend", mark);
    f.server = engine.log.Args("serverCommand", mark);
    f.sounds = engine.log.Args("playSoundByName", mark);
    f.lights = engine.log.Args("effectsApi.allocDlight", mark);
    return f;
  }
  static std::vector<std::string> Rects(const Frame& f) {
    std::vector<std::string> out;
    for (const std::string& t : f.triangles)
      if (t.rfind("rect ", 0) == 0) out.push_back(t);
    return out;
  }
  // The texts of one line in the right half of the screen, where these elements draw.
  static std::vector<std::string> Texts(const Frame& f, int y) {
    std::vector<std::string> out;
    for (const DrawnRun& r : CDrawnText::Line(f.runs, y))
      if (r.x >= 320) out.push_back(r.text + "@" + std::to_string(r.x));
    return out;
  }
  // The line crosshair around (320, 240) on the unscaled 640 screen: left, right, top and bottom bars.
  static std::vector<std::string> Cross(int length, int gap) {
    return {
        RectText(320 - length - gap + 1, 240, 320 - gap + 1, 241), RectText(320 + gap, 240, 320 + gap + length, 241),
        RectText(320, 240 - length - gap + 1, 321, 240 - gap + 1), RectText(320, 240 + gap, 321, 240 + gap + length)};
  }
  static std::string RectText(int l, int t, int r, int b) {
    return "rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
  }
  static std::vector<std::string> TriangleDrawing(const CCallLog& log, size_t from) {
    std::vector<std::string> out, vertices;
    for (size_t i = from; i < log.All().size(); ++i) {
      const CCall& call = log.All()[i];
      if (call.entry == "triangleApi.selectRenderMode") out.push_back("mode " + call.args);
      if (call.entry == "triangleApi.beginPrimitive") vertices.clear();
      if (call.entry == "triangleApi.vertexFromFloats") vertices.push_back(call.args);
      if (call.entry == "triangleApi.endPrimitive" && vertices.size() == 4) {
        float x1, y1, x2, y2;
        char comma;
        std::istringstream a(vertices[0]), b(vertices[2]);
        a >> x1 >> comma >> y1;
        b >> x2 >> comma >> y2;
        out.push_back(RectText(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)));
      }
    }
    return out;
  }

  CDrawnText capture;
  std::unique_ptr<CFrameDriver> driver;
  int held = static_cast<int>(1u << 31);  // the suit alone until the weapons are announced
};

TEST_F(WeaponHudScenario, MessagesKeysAndShotsGiveEachFramesEngineCalls) {
  // Three weapons with their sprite lists; the history row height becomes the USP's chosen icon, 40.
  Send("WeaponList", WeaponList("weapon_ak47", 2, 90, 0, 1, 28));
  Send("WeaponList", WeaponList("weapon_usp", 6, 100, 1, 0, 16));
  Send("WeaponList", WeaponList("weapon_knife", -1, 255, 2, 0, 29));
  Send("AmmoX", CMessageBuilder().Byte(2).Byte(90));
  Send("AmmoX", CMessageBuilder().Byte(6).Byte(24));
  Send("AmmoPickup", CMessageBuilder().Byte(2).Byte(90));
  Send("AmmoPickup", CMessageBuilder().Byte(6).Byte(24));
  Send("WeapPickup", CMessageBuilder().Byte(28));
  Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));
  held = kHeld;  // the slot table is rebuilt when the weapon bits change

  // Frame 1: the AK47's clip and count (y = 480 - 24 - 12), the history rows at y = 328 - 45 r, and the line
  // crosshair. No movement was predicted, so the player counts as airborne: the distance 4 doubles to 8,
  // so length 8 and gap 5, translucent.
  Frame f = Run();
  EXPECT_EQ(Texts(f, 444), (std::vector<std::string>{"30@482", "90@564"}));
  EXPECT_EQ(Texts(f, 328), std::vector<std::string>{"90@590"});  // ending at 606, console characters 8 wide
  EXPECT_EQ(Texts(f, 283), std::vector<std::string>{"24@590"});
  EXPECT_NE(std::find(f.additive.begin(), f.additive.end(), "0, 616, 328, 0 18 72 90"), f.additive.end());
  EXPECT_NE(std::find(f.additive.begin(), f.additive.end(), "0, 616, 283, 18 36 72 90"), f.additive.end());
  EXPECT_NE(std::find(f.additive.begin(), f.additive.end(), "0, 560, 238, 0 80 0 20"), f.additive.end());
  EXPECT_EQ(Rects(f), Cross(8, 5));
  EXPECT_EQ(f.triangles.front(), "mode 5");
  EXPECT_TRUE(f.blends.empty());
  EXPECT_TRUE(f.server.empty());

  // A shot of the local player: the spread grows by 4 to 12 (gap 7); the next frame it narrows by 0.256.
  EventArgs shot{};
  shot.entityIndex = 1;
  shot.origin[2] = 36;
  ASSERT_TRUE(engine.PlayEvent("events/ak47.sc", shot));
  f = Run();
  EXPECT_EQ(Rects(f), Cross(12, 7));
  f = Run();
  EXPECT_EQ(Rects(f), Cross(11, 6));  // 11.744: length 11, gap int(6.872)

  // Brass of the local, right-handed player: rotation 64 is 90 degrees; moved by 9 r and thrown by 120 r.
  size_t mark = engine.log.Mark();
  CMessageBuilder brass;
  brass.Byte(0).Short(80).Short(160).Short(240).Short(0).Short(0).Short(0).Short(800).Short(0).Short(-80);
  brass.Char(64).Short(7).Byte(1).Byte(25).Byte(1);
  Send("Brass", brass);
  EXPECT_EQ(engine.log.Args("effectsApi.tempModel", mark),
            std::vector<std::string>{"(24.1372 5.86283 30), (-88.4956 188.496 -10), (0 0 1.5708), 25, 7, 1"});

  // The slot key opens the menu on the USP: buckets from 138, its chosen icon and the frame at (163, 30).
  f = Run({CInputStep::Line("slot2")});
  EXPECT_EQ(f.sounds, std::vector<std::string>{"\"common/wpn_hudon.wav\", 1"});
  ASSERT_GE(f.additive.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(f.additive.begin(), f.additive.begin() + 7),
            (std::vector<std::string>{"0, 138, 10, 0 20 0 20", "0, 163, 10, 0 20 0 20", "0, 248, 10, 0 20 0 20",
                                      "0, 273, 10, 0 20 0 20", "0, 298, 10, 0 20 0 20", "0, 163, 30, 0 80 20 60",
                                      "0, 163, 30, 0 170 0 45"}));
  EXPECT_EQ(f.fills.front(), "138, 30, 20, 20, 255, 160, 0, 128") << "the AK47 in column 0 as a bucket";

  // The attack confirms: the name to the server, the id in this frame's command, the attack swallowed.
  f = Run({CInputStep::Line("+attack")});
  EXPECT_EQ(f.server, std::vector<std::string>{"\"weapon_usp\""});
  EXPECT_EQ(f.command.weaponSelect, 16);
  EXPECT_EQ(f.command.buttons & 1, 0);
  EXPECT_EQ(f.sounds, std::vector<std::string>{"\"common/wpn_select.wav\", 1"});
  EXPECT_EQ(std::count_if(f.additive.begin(), f.additive.end(),
                          [](const std::string& a) { return a.rfind("0, 138, 10,", 0) == 0; }),
            0)
      << "the menu is closed";
  f = Run({CInputStep::Line("-attack")});
  EXPECT_EQ(f.command.weaponSelect, 0);
  Send("CurWeapon", CMessageBuilder().Byte(1).Char(16).Char(12));

  // Night vision: the green tint, one light, and a red solid crosshair.
  Send("NVGToggle", CMessageBuilder().Byte(1));
  f = Run();
  EXPECT_EQ(f.blends, std::vector<std::string>{"0, 0, 640, 480, 50, 225, 50, 110"});
  EXPECT_EQ(f.lights, std::vector<std::string>{"0"});
  const auto colour = std::find_if(f.triangles.begin(), f.triangles.end(),
                                   [](const std::string& t) { return t.rfind("mode", 0) == 0; });
  ASSERT_NE(colour, f.triangles.end());
  EXPECT_EQ(*colour, "mode 4");
  const std::vector<std::string> colours = engine.log.Args("triangleApi.setColor", mark);
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back().rfind("0.980392, 0.196078, 0.196078, ", 0), 0u) << colours.back();
  f = Run();
  EXPECT_TRUE(f.lights.empty()) << "the light persists";

  // Zoomed to 40: the scope over the 640 x 480 video (square 80..560), the USP's crosshair sprite, no lines.
  Send("SetFOV", CMessageBuilder().Byte(40));
  f = Run();
  const std::vector<std::string> rects = Rects(f);
  const std::vector<std::string> scope = {
      RectText(80, 0, 320, 240), RectText(320, 0, 560, 240), RectText(320, 240, 560, 480), RectText(80, 240, 320, 480),
      RectText(0, 0, 82, 480),   RectText(560, 0, 640, 480), RectText(80, 241, 560, 242),  RectText(319, 0, 320, 480)};
  EXPECT_EQ(rects, scope);
  EXPECT_EQ(f.sprites, std::vector<std::string>{"0, 308, 228, 0 24 48 72"});  // (640 - 24) / 2, (480 - 24) / 2
  EXPECT_EQ(f.blends.size(), 1u) << "night vision still on";
  Send("SetFOV", CMessageBuilder().Byte(0));
  f = Run();
  EXPECT_EQ(Rects(f).size(), 4u) << "unzoomed: the crosshair's four lines and no scope";
}

}  // namespace
