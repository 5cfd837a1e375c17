// The HUD elements, each in its fixed place.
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
#include "hud/scenario.h"
#include "hud/scoreboard.h"
#include "hud/sniper_scope.h"
#include "hud/spectator.h"
#include "hud/spectator_gui.h"
#include "hud/status_bar.h"
#include "hud/status_icons.h"
#include "hud/text_message.h"
#include "hud/title_messages.h"
#include "hud/train_battery.h"
