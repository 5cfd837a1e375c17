// Night vision: a green tint over the screen and a dynamic light around the local player while it is on.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

class CHudNVG : public CHudBase {
 public:
  int Init() override;
  int Draw(float time) override;
  void Reset() override;

  int OnNVGToggle(const char* name, int size, void* data);
  void CmdAdjustUp();
  void CmdAdjustDown();

  int m_alpha = 110;                   // overlay alpha, 30..220
  CvarRecord* m_pCvarFancy = nullptr;  // cl_fancy_nvg: a fresh light every frame
  DynamicLight* m_light = nullptr;     // the persistent light, engine-owned

 private:
  void EndLight();
};
