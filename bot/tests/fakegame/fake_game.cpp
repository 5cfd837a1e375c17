// A fake game server library: the exports the plug-in probes and forwards to, recording what reaches it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fakegame/fake_game_control.h"
#include "tests/fakegame/fake_game_firing.h"
#include "tests/fakegame/fake_game_grenades.h"
#include "tests/fakegame/fake_game_shared.h"
#include "tests/fakegame/fake_weapons.h"

// Plays a small game behind the interface of a game library, talking to the engine only through a
// copy of the function table it was given. Once it has that table it registers its messages, and
// the entity functions it hands out then lead a client from the team menu through the class menu
// to a spawn. StartFrame drives the round clock, the flashlights and the weapon, grenade, bomb and
// item helpers. Counters, settings and per-client state live in one control block, which a test
// reads and changes through fake_game_control. Compile-time macros decide which optional exports a
// variant has.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace bot;
using bot::test::FakeGameControl;

namespace {

// Everything starts at zero and only the other defaults are named. Message ids not listed here
// stay 0 until registration, which is why their senders test for an id above zero and not merely
// for -1.
FakeGameControl MakeControl() {
  FakeGameControl c{};
  c.variant = FAKE_GAME_VARIANT;
  c.entity_api_answer = 1;
  c.text_msg_id = c.show_menu_id = c.death_msg_id = -1;
  c.team_info_id = c.money_id = c.reset_hud_id = -1;
  c.start_money = 800;
  c.nvg_toggle_id = c.flash_bat_id = -1;
  for (int& battery : c.flash_battery) battery = 100;
  return c;
}
FakeGameControl g_control = MakeControl();
// Held by value, so later changes to the caller's table do not reach the game. Before the table is
// given all slots are null, which the helpers below test for.
[[maybe_unused]] EngineFunctions g_engine{};  // the table as the game got it

// The damage entity: spawned as "trigger_hurt", recognised later by its private data whatever its class name.
int g_hurt_marker = 0;

const char* Text(EngineString s) {
  auto from = g_engine.get<EngineSlot::StringFromOffset>();
  return from != nullptr ? from(s) : "";
}
// Answers 0 for a null edict or a missing engine. That is the world's number, so ClientSlot
// refuses it and a DeathMsg without a killer names the world.
int IndexOf(const Edict* e) {
  auto index = g_engine.get<EngineSlot::IndexOfEdict>();
  return index != nullptr && e != nullptr ? index(e) : 0;
}

// Kills a player as the game does, with a DeathMsg naming what killed it.
void KillClient(Edict* victim, const Edict* killer, const char* weapon) {
  // The victim is marked dead before the message is considered, so the death counts even when
  // DeathMsg was never registered.
  victim->v.health = 0.0f;
  victim->v.deadflag = 2;
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || g_control.death_msg_id < 0) return;
  begin(kMsgAll, g_control.death_msg_id, nullptr, nullptr);
  g_engine.get<EngineSlot::WriteByte>()(IndexOf(killer));
  g_engine.get<EngineSlot::WriteByte>()(IndexOf(victim));
  g_engine.get<EngineSlot::WriteByte>()(0);
  g_engine.get<EngineSlot::WriteString>()(weapon);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// A menu as the game opens it for one client.
void ShowMenu(Edict* to, const char* text) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || g_control.show_menu_id < 0) return;
  begin(kMsgOne, g_control.show_menu_id, nullptr, to);
  g_engine.get<EngineSlot::WriteShort>()(0x1f);
  g_engine.get<EngineSlot::WriteChar>()(-1);
  g_engine.get<EngineSlot::WriteByte>()(0);
  g_engine.get<EngineSlot::WriteString>()(text);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// Everybody learns a client's team.
void TeamInfo(int index, const char* team) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || g_control.team_info_id <= 0) return;
  begin(kMsgAll, g_control.team_info_id, nullptr, nullptr);
  g_engine.get<EngineSlot::WriteByte>()(index);
  g_engine.get<EngineSlot::WriteString>()(team);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// Without a value the message is sent empty, as ResetHUD is; with one it carries a single long.
void SendToOne(Edict* to, int id, int value, bool with_value) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || id <= 0) return;
  begin(kMsgOne, id, nullptr, to);
  if (with_value) g_engine.get<EngineSlot::WriteLong>()(value);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// Client entities are numbered from 1 to 32, and the per-client arrays of the control block are
// indexed by that number. Check it before using an index that came from IndexOf.
bool ClientSlot(int index) { return index >= 1 && index <= 32; }

// These numbers serve both as ids in messages and as bit positions in the player's weapons field.
constexpr int kKnife = 29, kGlock = 17, kUsp = 16;

// Time stands at 0 until the engine's globals have been handed over.
float Now() { return g_control.globals != nullptr ? g_control.globals->time : 0.0f; }

// Has no null check of its own: callers first make sure that MessageBegin is there and rely on the
// rest of the table being filled with it.
void WriteByte(int v) { g_engine.get<EngineSlot::WriteByte>()(v); }

// The weapon in hand, its clip and the buy zone, as the game tells a spawned player.
void SendSpawnMessages(Edict* client, int pistol) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr) return;
  if (g_control.cur_weapon_id > 0) {
    begin(kMsgOne, g_control.cur_weapon_id, nullptr, client);
    WriteByte(1);
    WriteByte(pistol);
    WriteByte(pistol == kGlock ? 20 : 12);
    g_engine.get<EngineSlot::MessageEnd>()();
  }
  // The buy-zone side is told even when CurWeapon has no id, but not when the engine has no
  // message entry at all.
  bot::test::fake::OnSpawn(client, IndexOf(client));
}

// The spawn point each team used last; forgotten with the engine table that found them.
Edict* g_last_spawn[3] = {};

// The team's next spawn point, in the order the level holds them.
Edict* NextSpawn(int team) {
  // Searching on from the last spot makes the team rotate. With two spots A and B the calls give
  // A, B, then find nothing and start over at A. Without any spot the result is null and the
  // rotation stays at its start.
  Edict** last = g_last_spawn;
  auto find = g_engine.get<EngineSlot::FindEntityByString>();
  if (find == nullptr) return nullptr;
  const char* name = team == 1 ? "info_player_deathmatch" : "info_player_start";
  Edict* e = find(last[team], "classname", name);
  if (e == nullptr) e = find(nullptr, "classname", name);
  last[team] = e;
  return e;
}

// A player comes to life: health, a spawn point, a knife and a pistol, held while the freeze time runs.
void SpawnPlayer(Edict* client, int index) {
  // The team also indexes the remembered spawn points, so it has to be 0, 1 or 2.
  int team = g_control.client_team[index];
  client->v.health = client->v.max_health = 100.0f;
  client->v.deadflag = 0;
  client->v.takedamage = 2.0f;
  client->v.movetype = 3;
  client->v.solid = 3;
  client->v.view_ofs[2] = 17.0f;
  client->v.velocity[0] = client->v.velocity[1] = client->v.velocity[2] = 0.0f;
  int pistol = team == 1 ? kGlock : kUsp;
  client->v.weapons = (1 << kKnife) | (1 << pistol);
  // During the freeze time a speed of 1 holds the player in place; RunRoundClock raises it to 250
  // when the freeze ends. With no freeze time, or after it, the player is free at once.
  client->v.maxspeed = g_control.freeze_over != 0 || g_control.freeze_time <= 0.0f ? 250.0f : 1.0f;
  // When the level has no spawn point for the team, the player comes back where it stood.
  if (Edict* spot = NextSpawn(team)) std::memcpy(client->v.origin, spot->v.origin, sizeof client->v.origin);
  bot::test::WeaponsSpawn(client, index, pistol);
  SendSpawnMessages(client, pistol);
}

void Broadcast(int id, int a, int b) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || id <= 0) return;
  begin(kMsgAll, id, nullptr, nullptr);
  WriteByte(a);
  WriteByte(b);
  g_engine.get<EngineSlot::MessageEnd>()();
}

void TextToAll(const char* text) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || g_control.text_msg_id < 0) return;
  begin(kMsgAll, g_control.text_msg_id, nullptr, nullptr);
  WriteByte(4);
  g_engine.get<EngineSlot::WriteString>()(text);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// The round's fields are set before anybody spawns because SpawnPlayer reads freeze_over to choose
// the speed. Clearing restart_round makes one request start one round.
void StartRound() {
  ++g_control.round_number;
  g_control.round_start = Now();
  g_control.freeze_over = g_control.freeze_time <= 0.0f ? 1 : 0;
  g_control.round_ended = 0;
  g_control.restart_round = 0;
  // The round's start for everybody, then each player comes back.
  Broadcast(g_control.sftv_id, 0, 0);
  auto entity = g_engine.get<EngineSlot::EntityOfEntIndex>();
  for (int i = 1; i <= 32 && entity != nullptr; ++i) {
    // Only clients that have picked a class come back; someone still in a menu is left there.
    if (g_control.spawned[i] == 0) continue;
    Edict* client = entity(i);
    if (client == nullptr || client->free != 0) continue;
    SpawnPlayer(client, i);
    SendToOne(client, g_control.reset_hud_id, 0, false);
  }
  bot::test::fake::ItemsRoundStart();
  bot::test::fake::BombRoundStart();
}

// The round clock: the end of the freeze time frees everybody; the end of the round time ends the round.
void RunRoundClock() {
  // A requested restart goes first, so the deadlines below are measured from the new start. With a
  // start at 10, a freeze of 5 and a round time of 120, players are freed at 15 and the round ends
  // at 135.
  if (g_control.restart_round != 0) StartRound();
  float now = Now();
  auto entity = g_engine.get<EngineSlot::EntityOfEntIndex>();
  if (g_control.freeze_over == 0 && now >= g_control.round_start + g_control.freeze_time) {
    g_control.freeze_over = 1;
    for (int i = 1; i <= 32 && entity != nullptr; ++i) {
      Edict* client = g_control.spawned[i] != 0 ? entity(i) : nullptr;
      // Dead players are passed over; their speed is set at their next spawn.
      if (client != nullptr && client->free == 0 && client->v.health > 0.0f) client->v.maxspeed = 250.0f;
    }
  }
  // A round time of 0 means no limit. The ended flag keeps the draw from being announced again
  // every frame, and the next round waits for restart_round.
  if (g_control.round_time > 0.0f && g_control.round_ended == 0 &&
      now >= g_control.round_start + g_control.freeze_time + g_control.round_time) {
    g_control.round_ended = 1;
    TextToAll("#Round_Draw");
  }
}

// Takes health away and reports it, but does not kill, even at zero or below; a death is a
// separate SendDeath call. Armour is only reported. If Damage has no id, the victim is left
// untouched.
void SendDamage(Edict* victim, Edict* inflictor, int armour, int health, int bits) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || victim == nullptr || g_control.damage_id <= 0) return;
  victim->v.dmg_inflictor = inflictor;
  victim->v.health -= static_cast<float>(health);
  begin(kMsgOne, g_control.damage_id, nullptr, victim);
  WriteByte(armour);
  WriteByte(health);
  g_engine.get<EngineSlot::WriteLong>()(bits);
  // Without an inflictor the damage is reported as coming from the map's origin.
  for (int i = 0; i < 3; ++i) g_engine.get<EngineSlot::WriteCoord>()(inflictor != nullptr ? inflictor->v.origin[i] : 0);
  g_engine.get<EngineSlot::MessageEnd>()();
}

void SendScreenFade(Edict* to, int alpha) {
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || to == nullptr || g_control.screen_fade_id <= 0) return;
  begin(kMsgOne, g_control.screen_fade_id, nullptr, to);
  g_engine.get<EngineSlot::WriteShort>()(4096);
  g_engine.get<EngineSlot::WriteShort>()(4096);
  g_engine.get<EngineSlot::WriteShort>()(0);
  for (int c : {255, 255, 255, alpha}) WriteByte(c);
  g_engine.get<EngineSlot::MessageEnd>()();
}

void SendDeath(Edict* killer, Edict* victim, const char* weapon) {
  if (victim != nullptr) KillClient(victim, killer, weapon != nullptr ? weapon : "world");
}

// The command as the game read it back through the engine's argument queries.
void NoteCommand(int client) {
  auto argc = g_engine.get<EngineSlot::Cmd_Argc>();
  auto argv = g_engine.get<EngineSlot::Cmd_Argv>();
  auto args = g_engine.get<EngineSlot::Cmd_Args>();
  if (argc == nullptr || argv == nullptr || args == nullptr) return;
  // Every answer is asked for before any is read: the engine's own queries give each index a text of its own that
  // stays valid while the command runs, and a game may keep one across the next query.
  std::vector<const char*> words;
  for (int i = 0; i < argc(); ++i) words.push_back(argv(i));
  // The entry is the argument count, each argument and the rest of the line, joined by bars. If
  // the engine answers 2, "menuselect", "1" and "1", the entry reads 2|menuselect|1|1.
  std::string line = std::to_string(argc());
  for (const char* word : words) line += std::string("|") + (word != nullptr ? word : "(null)");
  const char* rest = args();
  line += std::string("|") + (rest != nullptr ? rest : "");
  g_control.last_args_length = rest != nullptr ? static_cast<int>(std::strlen(rest)) : 0;
  // The last 256 commands are kept in a ring while the count goes on growing: command number 256,
  // counted from 0, overwrites entry 0. A reader has to take the count modulo 256 as well.
  g_control.command_client[g_control.command_count % 256] = client;
  char* slot = g_control.commands[g_control.command_count % 256];
  // A line too long for its entry is cut off here, while last_args_length keeps the full length of
  // the rest.
  std::snprintf(slot, sizeof g_control.commands[0], "%s", line.c_str());
  ++g_control.command_count;
}

void SendFlashBattery(Edict* to, int percent) {
  int index = IndexOf(to);
  // The charge is stored before the message is considered, so the next flashlight toggle reports
  // it even if this message could not be sent.
  if (ClientSlot(index)) g_control.flash_battery[index] = percent;
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || to == nullptr || g_control.flash_bat_id <= 0) return;
  begin(kMsgOne, g_control.flash_bat_id, nullptr, to);
  WriteByte(percent);
  g_engine.get<EngineSlot::MessageEnd>()();
}

// A client's flashlight follows impulse 100 as the game reads it from the player's last command.
void RunFlashlights() {
  auto entity = g_engine.get<EngineSlot::EntityOfEntIndex>();
  for (int i = 1; i <= 32 && entity != nullptr; ++i) {
    Edict* client = g_control.spawned[i] != 0 ? entity(i) : nullptr;
    if (client == nullptr || client->free != 0 || client->v.impulse != 100) continue;
    // The impulse is used up here; left in place it would switch the light again on every frame.
    client->v.impulse = 0;
    client->v.effects ^= 8;
    ++g_control.flashlight_toggles;
    SendFlashBattery(client, g_control.flash_battery[i]);
  }
}

// "nightvision": the goggles of a client that has them go on or off, and the client is told.
void ToggleNightVision(Edict* client, int index) {
  if (g_control.has_night_vision[index] == 0) return;
  // Flips between 0 and 1, and does so even when NVGToggle has no id to tell the client with.
  g_control.night_vision_on[index] ^= 1;
  auto begin = g_engine.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || g_control.nvg_toggle_id <= 0) return;
  begin(kMsgOne, g_control.nvg_toggle_id, nullptr, client);
  WriteByte(g_control.night_vision_on[index]);
  g_engine.get<EngineSlot::MessageEnd>()();
}

void GameInit() { ++g_control.game_init_calls; }
int Spawn(Edict* e) {
  ++g_control.spawn_calls;
  // The marker's address in the private data is what Touch and KeyValue compare later, so an
  // entity must pass through here before either treats it as a damage entity.
  if (e != nullptr && std::strcmp(Text(e->v.classname), "trigger_hurt") == 0) e->private_data = &g_hurt_marker;
  bot::test::fake::ItemsSpawn(e);
  return 0;
}
void StartFrame() {
  ++g_control.start_frame_calls;
  // The clock runs first, so players brought back by a restart are already alive when the helpers
  // handle this frame.
  RunRoundClock();
  RunFlashlights();
  bot::test::WeaponsFrame(Now());
  bot::test::fake::FiringFrame();
  bot::test::fake::GrenadesFrame(Now(), g_control.globals != nullptr ? g_control.globals->frame_time : 0.0f);
  bot::test::fake::UpdateBuyZones();
  bot::test::fake::BombFrame();
  bot::test::fake::ItemsFrame();
}
int ClientConnect(Edict*, const char*, const char* address, char* reject) {
  ++g_control.connect_calls;
  // The copy stops one byte short to leave the end mark in place, and strncpy fills the rest with
  // zeros, so nothing of a longer earlier address remains.
  std::strncpy(g_control.last_connect_address, address != nullptr ? address : "",
               sizeof g_control.last_connect_address - 1);
  // A test refuses connections by setting a reason. The caller's buffer must hold at least 128
  // bytes, and a longer reason is cut.
  if (g_control.reject_reason[0] != '\0') {
    std::snprintf(reject, 128, "%s", g_control.reject_reason);
    return 0;
  }
  return 1;
}
void ClientDisconnect(Edict* client) {
  int index = IndexOf(client);
  if (!ClientSlot(index)) return;
  // The next client in this slot must not inherit a team or an open menu, and clearing spawned
  // takes the slot out of the per-frame and round loops.
  g_control.client_team[index] = g_control.client_menu[index] = g_control.spawned[index] = 0;
}
// A joining client gets the team menu.
void ClientPutInServer(Edict* client) {
  ++g_control.put_in_server_calls;
  int index = IndexOf(client);
  if (!ClientSlot(index)) return;
  // The menu state is 1 for the team, 2 for the class and 0 for none; ClientCommand moves it on.
  g_control.client_menu[index] = 1;
  ShowMenu(client, "#Team_Select");
}
// "menuselect": the team, then the class; the class spawns the player.
void ClientCommand(Edict* client) {
  ++g_control.client_command_calls;
  int index = IndexOf(client);
  // The command is recorded before anything can consume it, so a test also sees those handled by
  // one of the helpers below.
  NoteCommand(index);
  auto argv = g_engine.get<EngineSlot::Cmd_Argv>();
  if (argv != nullptr && ClientSlot(index) && std::strcmp(argv(0), "nightvision") == 0)
    return ToggleNightVision(client, index);
  // The helpers are asked in turn, and the first that returns true ends the handling, so their
  // order decides who gets a command that several would accept.
  if (argv != nullptr && ClientSlot(index) && bot::test::fake::BombCommand(client, index, argv(0))) return;
  if (argv != nullptr && ClientSlot(index) && bot::test::fake::ItemsCommand(client, index, argv(0))) return;
  if (argv != nullptr && ClientSlot(index) && bot::test::WeaponsCommand(client, index, argv(0))) return;
  if (argv != nullptr && ClientSlot(index) && bot::test::fake::HandleBuyCommand(client, index)) return;
  if (ClientSlot(index) && bot::test::fake::HandleSayCommand(client, index)) return;
  if (argv == nullptr || !ClientSlot(index) || std::strcmp(argv(0), "menuselect") != 0) return;
  ++g_control.menuselect_calls;
  // Text that is not a number becomes 0, which neither menu accepts.
  int choice = std::atoi(argv(1));
  // A new client that sends "menuselect 2" and then "menuselect 3" joins the CT side and is then
  // spawned by the class choice. A choice outside the range leaves the open menu as it is and
  // sends nothing.
  if (g_control.client_menu[index] == 1 && (choice == 1 || choice == 2)) {
    g_control.client_team[index] = choice;
    g_control.client_menu[index] = 2;
    TeamInfo(index, choice == 1 ? "TERRORIST" : "CT");
    ShowMenu(client, choice == 1 ? "#Terrorist_Select" : "#CT_Select");
  } else if (g_control.client_menu[index] == 2 && choice >= 1 && choice <= 5) {
    g_control.client_menu[index] = 0;
    // From here on the round start brings the client back by itself, without another menu.
    g_control.spawned[index] = 1;
    SpawnPlayer(client, index);
    bot::test::fake::OnFirstSpawn(client, index);
    SendToOne(client, g_control.reset_hud_id, 0, false);
  }
}
// After each command of a client: what its buttons did to its weapons.
void PlayerPostThink(Edict* client) {
  bot::test::WeaponsPostThink(client, IndexOf(client));
  bot::test::fake::BombPostThink(client, IndexOf(client));
  bot::test::fake::GrenadesPostThink(client, IndexOf(client));
}
void ClientKill(Edict* client) {
  ++g_control.client_kill_calls;
  // The client is passed as its own killer, so both player numbers in the DeathMsg are the same.
  if (client != nullptr) KillClient(client, client, "world");
}
void Touch(Edict* touched, Edict* other) {
  ++g_control.touch_calls;
  // Items get the first look; a touch they take does not reach the damage rule.
  if (bot::test::fake::ItemsTouch(touched, other)) return;
  if (touched == nullptr || other == nullptr || touched->private_data != &g_hurt_marker) return;
  // The touch is ignored only when the other entity both takes no damage and has no health left;
  // either one alone is enough to be killed.
  if (other->v.takedamage <= 0.0f && other->v.health <= 0.0f) return;
  // The killer is the inflictor stored on the damage entity, and the weapon is its class name at
  // this moment, so a name changed after the spawn shows up in the DeathMsg.
  KillClient(other, touched->v.dmg_inflictor, Text(touched->v.classname));
}
void ServerActivate(Edict*, int, int) {}
void ServerDeactivate() {}
void KeyValue(Edict* e, KeyValueData* pair) {
  if (pair == nullptr) return;
  // All pairs are reported as handled, but only a damage type given to an entity that has already
  // spawned as a damage entity is remembered.
  pair->handled = 1;
  if (e != nullptr && e->private_data == &g_hurt_marker && std::strcmp(pair->key, "damagetype") == 0)
    std::strncpy(g_control.last_damage_type, pair->value, sizeof g_control.last_damage_type - 1);
}
[[maybe_unused]] void OnFreeEntPrivateData(Edict*) { ++g_control.free_private_calls; }
[[maybe_unused]] void GameShutdown() {}

// Creates no entity; it only notes which export was called and with what. The variables still
// belong to the caller, so the stored pointer is good only as long as they are.
void Factory(const char* name, EntityVars* vars) {
  ++g_control.factory_calls;
  std::strncpy(g_control.last_factory, name, sizeof g_control.last_factory - 1);
  g_control.last_factory_vars = vars;
}

// Every load of a variant leaves a line in the file the test names, so a
// test sees loads that were undone again.
__attribute__((constructor)) void NoteLoad() {
  // Runs while the library is being loaded, before any export can be called. The file is opened
  // for appending so repeated loads add up, and without the variable nothing is written.
  const char* path = std::getenv("FAKE_GAME_LOAD_LOG");
  if (path == nullptr || path[0] == '\0') return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", FAKE_GAME_VARIANT);
    std::fclose(f);
  }
}

// The first bytes of the C library functions a plug-in may detour, as they
// were when this library came in; at its unload a line in the file the test
// names says whether they are back (so the detours went before the game).
struct CodeSnapshot {
  static constexpr const char* kNames[3] = {"dlsym", "dlclose", "sendto"};
  unsigned char bytes[3][16] = {};

  void Take(unsigned char (&out)[3][16]) const {
    // RTLD_NOLOAD only finds a C library that is already in the process. It still takes a
    // reference, which the dlclose below gives back.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    // A function that cannot be found leaves its row of the output as the caller filled it.
    for (int i = 0; i < 3; ++i)
      if (void* f = libc != nullptr ? dlsym(libc, kNames[i]) : nullptr) std::memcpy(out[i], f, 16);
    if (libc != nullptr) dlclose(libc);
  }
};
CodeSnapshot g_code_at_load;

// The snapshot object is initialised with constants before any constructor runs, so no later
// initialisation wipes the bytes taken here.
__attribute__((constructor)) void NoteCode() { g_code_at_load.Take(g_code_at_load.bytes); }

// Runs when the library is unloaded or the process ends. The bytes are compared with those at
// load, giving a line such as the variant's name followed by dlsym=intact dlclose=patched
// sendto=intact.
__attribute__((destructor)) void NoteUnload() {
  const char* path = std::getenv("FAKE_GAME_UNLOAD_LOG");
  if (path == nullptr || path[0] == '\0') return;
  unsigned char now[3][16] = {};
  g_code_at_load.Take(now);
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s", FAKE_GAME_VARIANT);
    for (int i = 0; i < 3; ++i)
      std::fprintf(f, " %s=%s", CodeSnapshot::kNames[i],
                   std::memcmp(now[i], g_code_at_load.bytes[i], 16) == 0 ? "intact" : "patched");
    std::fprintf(f, "\n");
    std::fclose(f);
  }
}

}  // namespace

namespace bot::test::fake {
// The helper sources of this library reach the same control block and engine copy through these
// two references, so there is one state for all of them.
FakeGameControl& Control() { return g_control; }
const EngineFunctions& Engine() { return g_engine; }
}  // namespace bot::test::fake

// A test looks this symbol up after loading the library; the pointer is good only while the
// library stays loaded.
FAKE_EXPORT FakeGameControl* fake_game_control() { return &g_control; }

#ifndef FAKE_GAME_NO_GIVE
FAKE_EXPORT void GiveFnptrsToDll(EngineFunctions* table, EngineGlobals* globals) {
  // The call and its arguments are recorded before the null check, so a call without a table is
  // still visible to the test.
  ++g_control.give_calls;
  g_control.engine_table = table;
  g_control.globals = globals;
  if (table == nullptr) return;
  std::memcpy(&g_engine, table, sizeof g_engine);
  // The remembered edicts belong to the previous engine table and would be used as starting points
  // for a search in the new one.
  for (Edict*& spot : g_last_spawn) spot = nullptr;
  // The game registers its user messages through the table it was given.
  if (auto reg = g_engine.get<EngineSlot::RegUserMsg>()) {
    g_control.text_msg_id = reg("TextMsg", -1);
    g_control.show_menu_id = reg("ShowMenu", -1);
    g_control.death_msg_id = reg("DeathMsg", -1);
    g_control.team_info_id = reg("TeamInfo", -1);
    g_control.money_id = reg("Money", -1);
    g_control.reset_hud_id = reg("ResetHUD", -1);
    g_control.status_icon_id = reg("StatusIcon", -1);
    g_control.cur_weapon_id = reg("CurWeapon", -1);
    g_control.sftv_id = reg("SFTV", -1);
    g_control.damage_id = reg("Damage", -1);
    g_control.screen_fade_id = reg("ScreenFade", -1);
    g_control.round_time_id = reg("RoundTime", -1);
    g_control.nvg_toggle_id = reg("NVGToggle", -1);
    g_control.flash_bat_id = reg("FlashBat", -1);
    g_control.weapon_list_id = reg("WeaponList", -1);
    g_control.ammo_x_id = reg("AmmoX", -1);
    g_control.item_status_id = reg("ItemStatus", -1);
    g_control.say_text_id = reg("SayText", -1);
  }
  // The helpers are attached last, when the engine copy and the message ids are ready for them.
  bot::test::WeaponsAttach(&g_engine, &g_control);
  bot::test::fake::BombAttach();
  bot::test::fake::GrenadesAttach();
}
#endif

FAKE_EXPORT int GetEntityAPI(EntityApiFunctions* table, int version) {
  ++g_control.entity_api_calls;
  // These let a test trigger damage, fades, deaths and battery reports directly. They are set even
  // when the answer below is a refusal.
  g_control.send_damage = &SendDamage;
  g_control.send_screen_fade = &SendScreenFade;
  g_control.send_death = &SendDeath;
  g_control.send_flash_battery = &SendFlashBattery;
  g_control.entity_api_version = version;
  // A test makes the game refuse by setting the answer to 0; the caller's table is then left
  // untouched.
  if (g_control.entity_api_answer == 0) return 0;
  // Slots that are not set below stay null, so a caller has to check a slot before it forwards to
  // it.
  std::memset(table, 0, sizeof *table);
  table->set<EntitySlot::GameInit>(&GameInit);
  table->set<EntitySlot::Spawn>(&Spawn);
  table->set<EntitySlot::KeyValue>(&KeyValue);
  table->set<EntitySlot::ClientConnect>(&ClientConnect);
  table->set<EntitySlot::ClientDisconnect>(&ClientDisconnect);
  table->set<EntitySlot::ClientPutInServer>(&ClientPutInServer);
  table->set<EntitySlot::ClientKill>(&ClientKill);
  table->set<EntitySlot::Touch>(&Touch);
  table->set<EntitySlot::Use>(&bot::test::fake::GameUse);
  table->set<EntitySlot::ClientCommand>(&ClientCommand);
  table->set<EntitySlot::ServerActivate>(&ServerActivate);
  table->set<EntitySlot::ServerDeactivate>(&ServerDeactivate);
  table->set<EntitySlot::StartFrame>(&StartFrame);
  table->set<EntitySlot::PlayerPostThink>(&PlayerPostThink);
  return 1;
}

#ifndef FAKE_GAME_NO_NEW_DLL
FAKE_EXPORT int GetNewDLLFunctions(NewDllFunctions* table, int*) {
  ++g_control.new_dll_calls;
  std::memset(table, 0, sizeof *table);
  table->set<NewDllSlot::OnFreeEntPrivateData>(&OnFreeEntPrivateData);
  table->set<NewDllSlot::GameShutdown>(&GameShutdown);
  return 1;
}
#endif

FAKE_EXPORT int Server_GetBlendingInterface(int version, void**, void*, float (*)[3][4], float (*)[128][3][4]) {
  ++g_control.blending_calls;
  g_control.blending_version = version;
  // The result is the same whatever is passed in, so a test can tell that the game's own answer
  // came back through the plug-in.
  return 7;
}

// Entity classes are found by looking up an export with the class's name, so these function names
// have to match the class names exactly.
FAKE_EXPORT void player(EntityVars* vars) { Factory("player", vars); }
FAKE_EXPORT void trigger_hurt(EntityVars* vars) { Factory("trigger_hurt", vars); }
FAKE_EXPORT void info_player_start(EntityVars* vars) { Factory("info_player_start", vars); }
#ifdef FAKE_GAME_FAMAS
// Present only in builds that define the macro, so a search for this symbol tells such a variant
// from the others.
FAKE_EXPORT void weapon_famas(EntityVars* vars) { Factory("weapon_famas", vars); }
#endif
#ifdef FAKE_GAME_REGAMELIB
FAKE_EXPORT void trigger_random_unique(EntityVars* vars) { Factory("trigger_random_unique", vars); }
#endif
