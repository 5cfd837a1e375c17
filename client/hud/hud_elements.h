// The HUD elements, each in its fixed place; not yet built ones are placeholders.
#pragma once

#include <cstdint>
#include <string>

#include "hud/ammo.h"
#include "hud/death_notice.h"
#include "hud/health.h"
#include "hud/hud_base.h"
#include "hud/hud_menu.h"
#include "hud/money.h"
#include "hud/progress_bar.h"
#include "hud/round_timer.h"
#include "hud/scoreboard.h"
#include "hud/status_bar.h"
#include "hud/status_icons.h"
#include "hud/text_message.h"
#include "hud/train_battery.h"

class CHudSniperScope : public CHudPlaceholder {};
class CHudNVG : public CHudPlaceholder {};

class CHudRadio : public CHudPlaceholder {
 public:
  // Plays a sound or sentence by name; a leading "%!" loses its "%".
  void PlayNamedSound(const char* name, int pitch);
};
class CHudAmmoSecondary : public CHudPlaceholder {};

// What the radar keeps per player for its marks.
struct RadarPlayerInfo {
  bool hasBomb;
  bool vip;
  int flashCount;       // blinks left
  float flashStart;     // time the blinking began
  float flashInterval;  // half-period of a blink
  int flashPhase;       // 1 when the blinking has ended
};

class CHudRadar : public CHudPlaceholder {};
class CHudScenario : public CHudPlaceholder {};
// Until the chat is built, a line handed to it is only kept.
class CHudSayText : public CHudPlaceholder {
 public:
  void PrintLine(const char* text, int length, int player);
  std::string m_lastLine;  // the last line, cut at 1023 bytes
  int m_lastPlayer = 0;    // its player number, -1 for none
  int m_linesPrinted = 0;  // lines handed over since load
};
class CHudSpectator : public CHudPlaceholder {
 public:
  // Movement and attack buttons going down or up; the placeholder keeps the last bits.
  void OnButtonsPressed(int bits) { m_lastPressed = bits; }
  void OnButtonsReleased(int bits) { m_lastReleased = bits; }
  void AddDeadPlayerIcon(int player) {}
  int m_lastPressed = 0;
  int m_lastReleased = 0;
};
class CHudMessage : public CHudPlaceholder {};

class CHudSpectatorGui : public CHudPlaceholder {};
