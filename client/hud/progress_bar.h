// The centred progress bar, timed or driven by percentages with a caption, and the framed box it sits in.
#pragma once

#include "hud/hud_base.h"

constexpr int kCaptionSize = 256;  // 255 characters and the terminator

class CHudProgressBar : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int HandleBarTimeMsg(const char* name, int size, void* data);
  int HandleBarTime2Msg(const char* name, int size, void* data);
  int HandleBotProgressMsg(const char* name, int size, void* data);

  float m_duration = 0.0f;            // seconds; 0: driven by BotProgress
  float m_fraction = 0.0f;            // 0 .. 1; outside that the bar hides
  float m_start = 0.0f;               // HUD time the timed bar counts from
  char m_caption[kCaptionSize]{};     // BotProgress text as it came
  const char* m_drawnText = nullptr;  // the caption, its translation, or null for none

 private:
  void Hide();
};

// A filled box with, when framed, a one-pixel orange frame.
void DrawFramedBox(int x, int y, int w, int h, int r, int g, int b, int a, bool frame);
