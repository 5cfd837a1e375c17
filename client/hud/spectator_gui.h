// The spectator overlay of touch builds: bars with the map, time, scores and watched player, and a touch menu.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

// Bits of CHudSpectatorGui::m_menu.
constexpr uint8_t kSpecMenuBar = 1;
constexpr uint8_t kSpecMenuOptions = 2;
constexpr uint8_t kSpecMenuSettings = 4;
constexpr uint8_t kSpecMenuViews = 8;

class CHudSpectatorGui : public CHudBase {
 public:
  enum Texture { kTimer, kCheck, kArrowDown, kArrowUp, kArrowLeft, kArrowRight, kTextures };
  enum Placement { kLeft, kCentre, kRight };

  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  void OnInitHUD() override;
  void Shutdown() override;

  int HandleSpecHealthMsg(const char* name, int size, void* data);
  int HandleSpecHealth2Msg(const char* name, int size, void* data);

  void ToggleMenu();
  void ToggleOptions();
  void ToggleSettings();
  void ToggleSpectateOptions();

  void DrawButtonBox(int x, int y, int w, int h, const char* text, int r, int g, int b, bool highlighted);
  void DrawIcon(int x, int y, int w, int h, int texture, Placement placement, int r, int g, int b, int inset = 15);

  int16_t m_scores[2]{};    // frags of team number 1 and 2
  char m_timeText[16]{};    // "%i:%02i"
  char m_mapText[64]{};     // "Map: %s", filled once per level
  char m_playerText[80]{};  // "%s (%i)" of the watched player
  int m_textures[kTextures]{};
  uint8_t m_menu = 0;  // kSpecMenu* bits

 private:
  void DrawStatus(int W, int H);
  void DrawMenu(int W, int H);
  void DrawTextureAt(int texture, float x, float y);
};
