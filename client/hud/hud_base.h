// The base of every HUD element.
#pragma once

#include <cstdint>

// Values of CHudBase::m_iFlags.
constexpr int32_t kHudDraw = 1;          // Draw is called
constexpr int32_t kHudThink = 2;         // Think is called
constexpr int32_t kHudIntermission = 4;  // also drawn during the intermission

class CHudBase {
 public:
  virtual ~CHudBase() = default;
  virtual int Init() { return 0; }
  virtual int VidInit() { return 0; }
  virtual int Draw(float time) { return 0; }
  virtual void Think() {}
  virtual void Reset() {}
  virtual void OnInitHUD() {}
  virtual void Shutdown() {}

  int32_t m_iFlags = 0;
};
