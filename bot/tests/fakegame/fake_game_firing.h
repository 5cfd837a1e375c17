// The fake game's scripted firing: shots that trace and damage, burst fire, the sniper zoom and the punch.
#pragma once

#include "tests/fakegame/fake_game_control.h"

namespace bot::test::fake {

// The client's weapon fired on a Fire press (fresh) or while Fire is held; takes the cartridges the shot uses.
// Answers whether it fired.
bool FiringFire(Edict* client, int index, FakeWeapons& w, bool fresh);
// A Fire2 press; true when firing took it (burst or zoom).
bool FiringFire2(Edict* client, int index, FakeWeapons& w);
// Each frame: the punch of every client decays.
void FiringFrame();

}  // namespace bot::test::fake
