// The behaviour's free helpers: the buy restrictions, voice icons, names as chat writes them and the game's
// variables; with them the binding's view cones of any player.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/entity_view.h"
#include "engine/names.h"
#include "support/vector.h"

namespace bot {

// The buy alias of a game id: the weapon table's, else the equipment table's ("hegren"), else "none".
tstd::StringRef WeaponAlias(int32_t id);
// The weapon or item with this game id may not be bought (tn_restricted_weapons, then the AMX strings).
bool IsWeaponRestricted(int32_t id);
// The AMX Mod X part of the restriction test; only under Metamod.
bool IsRestrictedByAmx(int32_t id);

// The game's BotVoice message to one client: the icon of a player shown or hidden.
void SendBotVoiceMessage(bool show, Edict* client, int32_t playerIndex);

// Player names as a bot writes them in chat.
String StripClanTags(tstd::StringRef name);
String HumanizeName(tstd::StringRef name);
// The name of client slot (0-based), humanised; "unknown" for no valid player.
String GetHumanizedPlayerName(int32_t slot);

// A game or engine variable: the console's bound reference, else the engine's own record, else 0.
float GameValue(const char* name);

}  // namespace bot
