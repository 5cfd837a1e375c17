// What the fake game's sources share: its control record, the engine table it got, and the buy table's entries.
#pragma once

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "tests/fakegame/fake_game_control.h"

namespace bot::test::fake {

FakeGameControl& Control();
const EngineFunctions& Engine();

// Buy, equipment, ammunition, radio and vote commands of a spawned client; true when the command was one of them
// (a "menuselect" counts only while a buy or radio menu of the client is open).
bool HandleBuyCommand(Edict* client, int index);
// "say" and "say_team" (fake_game_chat.cpp): SayText to every client that hears the line; true for either.
bool HandleSayCommand(Edict* client, int index);
// A client chose its class for the first time: its money starts at the start money.
void OnFirstSpawn(Edict* client, int index);
// Each spawn: the equipment of the last life is gone, the menus are closed, the buy-zone icon is told again.
void OnSpawn(Edict* client, int index);
// Each frame: the buy-zone icon follows each player in and out of the buy zones.
void UpdateBuyZones();
// A box test of the buy zones; no boxes means the whole map while buy_zone is set.
bool InBuyZone(const Edict* client);

}  // namespace bot::test::fake
