// A started HUD with the ten digit sprites and the armour sprites, and the drawn-text capture.
#pragma once

#include <string>
#include <vector>

#include "hud/hud.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

class CHudTextTest : public CUnitTest {
 protected:
  static constexpr int kDigitWidth = 20;
  static constexpr int kDigitHeight = 24;

  void SetUp() override {
    CUnitTest::SetUp();
    std::string list = "14\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * kDigitWidth) + " 0 20 24\n";
    list +=
        "suit_empty 640 640hud7 0 24 24 40\n"
        "suithelmet_empty 640 640hud7 24 24 24 40\n"
        "suit_full 640 640hud7 48 24 24 40\n"
        "suithelmet_full 640 640hud7 72 24 24 40\n";
    engine.files.Add("sprites/hud.txt", list);
  }

  void Start() {
    // The engine's charset variables exist before the HUD looks them up.
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    StartHud();
    capture.LearnDigits(engine);
  }
  // Applies the charset variables as a redraw does.
  void Charsets(const char* console, const char* client) {
    engine.cvars.Set("con_charset", console);
    engine.cvars.Set("cl_charset", client);
    HUD_Redraw(1.0f, 0);
  }
  std::vector<DrawnRun> Drawn(size_t mark) const { return capture.Runs(engine, mark); }
  static DrawnRun Run(int x, int y, const std::string& text, int r, int g, int b) {
    DrawnRun run;
    run.x = x;
    run.y = y;
    run.text = text;
    run.r = r;
    run.g = g;
    run.b = b;
    return run;
  }

  CDrawnText capture;
};
