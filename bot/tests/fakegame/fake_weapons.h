// The fake game's scripted weapons: the entries fake_game.cpp calls while the control's script_weapons is set.
#pragma once

#include "tests/fakegame/fake_game_control.h"

namespace bot::test {

// The engine table and control the weapons use; set once the game got its table.
void WeaponsAttach(EngineFunctions* engine, FakeGameControl* control);
// A player spawned with a knife and a pistol: the weapon list, the pistol's clip and reserve.
void WeaponsSpawn(Edict* client, int index, int pistol);
// A client command; true when it was a weapon switch.
bool WeaponsCommand(Edict* client, int index, const char* word);
// After each of the client's commands: the buttons it pressed.
void WeaponsPostThink(Edict* client, int index);
// Tells the client the clip of a weapon in hand (CurWeapon).
void WeaponsTellClip(Edict* client, int id, int clip);
// Each frame: switches and reloads that are due.
void WeaponsFrame(float now);

}  // namespace bot::test
