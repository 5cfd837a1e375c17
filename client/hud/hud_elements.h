// The HUD elements, each in its fixed place; not yet built ones are placeholders.
#pragma once

#include <cstdint>
#include <string>

#include "hud/ammo.h"
#include "hud/ammo_secondary.h"
#include "hud/death_notice.h"
#include "hud/health.h"
#include "hud/hud_base.h"
#include "hud/nvg.h"
#include "hud/radar.h"
#include "hud/radio.h"
#include "hud/say_text.h"
#include "hud/scoreboard.h"
#include "hud/sniper_scope.h"
#include "hud/text_message.h"
#include "hud/title_messages.h"
#include "hud/train_battery.h"

class CHudTimer : public CHudPlaceholder {};
class CHudMoney : public CHudPlaceholder {};

class CHudStatusIcons : public CHudPlaceholder {
 public:
  void ShowIcon(const char* name, int r, int g, int b) {}
  void HideIcon(const char* name) {}
};

class CHudScenario : public CHudPlaceholder {};
class CHudSpectator : public CHudPlaceholder {
 public:
  // Movement and attack buttons going down or up; the placeholder keeps the last bits.
  void OnButtonsPressed(int bits) { m_lastPressed = bits; }
  void OnButtonsReleased(int bits) { m_lastReleased = bits; }
  void AddDeadPlayerIcon(int player) {}
  int m_lastPressed = 0;
  int m_lastReleased = 0;
};
// Until the status bar is built: the state the extension layer writes when it synthesises the line.
class CHudStatusBar : public CHudPlaceholder {
 public:
  char m_statusText[128]{};     // the line's format text, at most 127 characters
  int32_t m_statusValues[8]{};  // the status values the format's conditions test
  int32_t m_reparse = 0;        // not 0: the line is rebuilt from m_statusText before the next draw
};
class CHudProgressBar : public CHudPlaceholder {};

// Until the numbered menu is built: its shown flag and texts, and showing by id
// with the calls into the extension layer the real element makes.
class CHudMenu : public CHudPlaceholder {
 public:
  void Close() {
    m_iFlags &= ~kHudDraw;
    m_menuShown = 0;
  }
  void ShowMenuById(int menuId);
  // A numbered key while shown: "menuselect N" for a key the menu offers, then the menu is hidden.
  void ChooseItem(int key);
  int m_menuShown = 0;          // a menu is shown
  int m_keyMask = 0;            // bit N-1: key N is offered
  char menuRawText[512]{};      // the text as it arrived
  char menuDisplayText[512]{};  // the text as drawn
};

class CHudSpectatorGui : public CHudPlaceholder {};
