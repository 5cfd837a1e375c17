// The HUD elements, each in its fixed place; not yet built ones are placeholders.
#pragma once

#include <cstdint>
#include <string>

#include "hud/ammo.h"
#include "hud/ammo_secondary.h"
#include "hud/death_notice.h"
#include "hud/health.h"
#include "hud/hud_base.h"
#include "hud/hud_menu.h"
#include "hud/money.h"
#include "hud/nvg.h"
#include "hud/progress_bar.h"
#include "hud/radar.h"
#include "hud/radio.h"
#include "hud/round_timer.h"
#include "hud/say_text.h"
#include "hud/scoreboard.h"
#include "hud/sniper_scope.h"
#include "hud/status_bar.h"
#include "hud/status_icons.h"
#include "hud/text_message.h"
#include "hud/title_messages.h"
#include "hud/train_battery.h"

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

class CHudSpectatorGui : public CHudPlaceholder {};
