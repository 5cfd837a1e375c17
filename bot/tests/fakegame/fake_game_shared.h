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

// The bomb (fake_game_bomb.cpp): its user messages, each round's reset, each frame's timer and each command's plant.
void BombAttach();
void BombRoundStart();
void BombFrame();
void BombPostThink(Edict* client, int index);
// "weapon_c4" and the other weapon commands, as far as the bomb in hand goes; true when the command is done.
bool BombCommand(Edict* client, int index, const char* name);
// A counter-terrorist's Use of the planted bomb; true when the entity was the bomb.
bool BombUse(Edict* used, Edict* user);
int HeldWeapon(int index);                      // the weapon id the game last put in the client's hand
void TakeNextWeapon(Edict* client, int index);  // after a drop: a primary, else a pistol, else the knife

// Items (fake_game_items.cpp): "drop", the pickups by touch, hostages and the game's Use entry.
void ItemsAttach();
void ItemsRoundStart();
void ItemsFrame();
bool ItemsCommand(Edict* client, int index, const char* name);
bool ItemsTouch(Edict* touched, Edict* other);
void ItemsSpawn(Edict* e);
void GameUse(Edict* used, Edict* user);
// Leaves a weaponbox with the model at the client's feet.
Edict* DropBox(Edict* client, const char* model, int weapon);
// One message to one client: a byte status, the icon name, the colour.
void SendStatusIcon(Edict* to, int status, const char* name);
void SendTextToAll(const char* text);
int EntityIndex(const Edict* e);
// The weapon table's ids, class names and world models ("ak47.mdl"); 0 or null for what it does not know.
int WeaponIdByName(const char* classname);
int WeaponIdByModel(const char* model_tail);
const char* WorldModel(int id);

}  // namespace bot::test::fake
