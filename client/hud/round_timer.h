// The round time at the bottom centre with its stopwatch, blinking red in the last 20 seconds.
#pragma once

#include <cstdint>

#include "hud/hud_base.h"

class CHudTimer : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int HandleRoundTimeMsg(const char* name, int size, void* data);
  int HandleShowTimerMsg(const char* name, int size, void* data);

  int m_endX = 0;             // x after the seconds of the last drawing (the scenario icon sits there)
  int m_stopwatch = -1;       // HUD sprite index of "stopwatch", -1 when missing
  int m_roundLength = 0;      // seconds, from RoundTime
  float m_start = 0.0f;       // HUD time RoundTime arrived
  uint8_t m_blinkPhase = 0;   // 1: the red half of a blink
  float m_blinkTimer = 0.0f;  // seconds into the current half
};
