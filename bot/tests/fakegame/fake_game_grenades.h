// The fake game's grenade throws: the entries fake_game.cpp calls while the control's script_grenades is set.
#pragma once

#include "engine/edict.h"

namespace bot::test::fake {

// The control's throw entry set and no grenade alive.
void GrenadesAttach();
// After each of the client's commands: a released attack with a grenade in hand throws it.
void GrenadesPostThink(Edict* client, int index);
// Each frame: flight, bursts and removal.
void GrenadesFrame(float now, float dt);

}  // namespace bot::test::fake
