// The account at the lower right, its fading change line and the red blinking the server asks for.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kMaxAccount = 999999;

class CHudMoney : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int HandleMoneyMsg(const char* name, int size, void* data);
  int HandleBlinkAcctMsg(const char* name, int size, void* data);

  struct Sprite {
    int index;            // HUD sprite index, -1 when missing
    SpriteHandle handle;  // its sprite
    HudSpriteRect rect;   // its frame rectangle
  };

  int m_account = 0;          // 0 .. 999999
  int m_lastChange = 0;       // new account - old, 0 once the change line is gone
  int m_blinkCount = 0;       // red blinks still to show
  float m_blinkTimer = 0.0f;  // seconds into the current blink
  float m_changeTime = 0.0f;  // seconds the change line still shows
  Sprite m_dollar{}, m_plus{}, m_minus{};

 private:
  void DrawChangeLine(int x0, int y, float h);
};
