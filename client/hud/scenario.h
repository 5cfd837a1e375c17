// The scenario icon beside the round timer, flashing at the rate the server gives.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

class CHudScenario : public CHudBase {
 public:
  int Init() override;
  int Draw(float time) override;
  void Reset() override;
  int HandleScenarioMsg(const char* name, int size, void* data);

  int m_sprite = -1;          // HUD sprite index of the icon
  SpriteHandle m_handle = 0;  // 0: no icon until the next message
  HudSpriteRect m_rect{};     // its frame rectangle
  int m_alpha = 0;            // current brightness
  int m_initialAlpha = 0;     // brightness right after a flash
  float m_flashRate = 0.0f;   // seconds between flashes, 0 none
  float m_nextFlash = 0.0f;   // HUD time of the next flash
};
