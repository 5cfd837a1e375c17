// The sniper scope: four textured quarter arcs, black side bars and a thin cross while zoomed in.
#pragma once

#include "hud/hud_base.h"

class CHudSniperScope : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Shutdown() override;

  int m_textures[4] = {};  // north-west, north-east, south-east, south-west arcs; 0 when not loaded
  // In real screen pixels.
  float m_left = 0.0f;   // left edge of the scope square
  float m_right = 0.0f;  // its right edge
  float m_centerX = 0.0f;
  float m_centerY = 0.0f;
};
