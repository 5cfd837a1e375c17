// The task table: one row per task kind, whose handler each pushed task copies.
#pragma once

#include "behaviour/bot.h"

namespace bot {

// Writable, so that the behaviour tests can steer bots through handlers of their own.
extern TaskRow g_taskTable[kTaskKindCount];

}  // namespace bot
