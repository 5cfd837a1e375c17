// The secondary ammunition display: up to four server-set numbers with thin bars beside a server-set icon.
#pragma once

#include <cstdint>

#include "hud/hud_base.h"

class CHudAmmoSecondary : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;

  int OnSecAmmoVal(const char* name, int size, void* data);
  int OnSecAmmoIcon(const char* name, int size, void* data);

  int m_icon = 0;                          // HUD sprite index; 0 none, -1 a name not found
  int32_t m_values[4] = {-1, -1, -1, -1};  // shown when 0 or more
  float m_fade = 0.0f;                     // 0..200
};
