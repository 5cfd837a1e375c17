// FakeGameControl: what a test reads and steers of a fake game library, through its export "fake_game_control".
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "engine/gamedll_api.h"

namespace bot::test {

// One client's weapons in the scripted game (fake_weapons.cpp).
struct FakeWeapons {
  int held;            // weapon id in hand
  int clip[32];        // by weapon id; -1 for weapons without a clip
  int reserve[32];     // by ammunition index
  int deploying;       // weapon id being switched to, 0 for none
  float deploy_until;  // engine time the switch completes
  float reload_until;  // engine time the running reload completes, 0 for none
  int silencer[32];    // by weapon id: the silencer is on
  int shield_raised;   // the shield is held up (weapon animation 6)
  int buttons;         // the buttons of the previous command
  int fire_presses;    // presses counted over the client's life
  int reload_presses;
  int fire2_presses;
  int reloads_done;      // reloads that completed
  int switches;          // weapon switches that completed
  char last_switch[32];  // class name of the last "weapon_..." command
  // Scripted firing (fake_game_firing.cpp)
  int burst[32];    // by weapon id: the glock18's or the famas's burst is on
  float next_shot;  // engine time an automatic weapon held on Fire fires again
};

struct FakeGameControl {
  const char* variant;  // "modern", "legacy", "regamelib", "no_newdll"
  // GiveFnptrsToDll
  int give_calls;
  EngineFunctions* engine_table;  // as the game got it
  EngineGlobals* globals;
  // GetEntityAPI / GetNewDLLFunctions
  int entity_api_calls;
  int entity_api_version;
  int entity_api_answer;  // scripted: what GetEntityAPI answers (1 by default)
  int new_dll_calls;
  // Entity functions the engine reached
  int game_init_calls;
  int spawn_calls;
  int free_private_calls;
  int start_frame_calls;
  int blending_calls;
  int blending_version;
  // Class factories
  int factory_calls;
  char last_factory[64];
  EntityVars* last_factory_vars;
  // User-message numbers the game got back from the engine
  int text_msg_id;
  int show_menu_id;
  // Clients and the damage entity
  int death_msg_id;
  char reject_reason[128];  // scripted: ClientConnect writes it when not empty
  int connect_calls;
  char last_connect_address[32];
  int put_in_server_calls;
  int client_command_calls;
  int client_kill_calls;
  int touch_calls;
  char last_damage_type[16];  // the "damagetype" key a trigger_hurt got
  // Menus, teams and spawns the game runs for each client (index 1 to 32)
  int team_info_id;
  int money_id;
  int reset_hud_id;
  int menuselect_calls;
  int client_team[33];  // 0 none, 1 terrorist, 2 counter-terrorist
  int client_menu[33];  // 0 none, 1 team menu open, 2 class menu open
  int spawned[33];      // the client chose its class and spawned
  // The scripted round. A spawn puts the player on its team's next spawn point (terrorists on
  // "info_player_deathmatch", counter-terrorists on "info_player_start") with a knife and a pistol.
  float freeze_time;  // players are held at maximum speed 1 this long after a round start, then 250
  float round_time;   // seconds of play after the freeze time; 0: the round does not end by time
  float round_start;  // engine time the current round started
  int round_number;
  int restart_round;  // scripted: the next frame starts a new round (everybody respawns)
  int freeze_over;    // the current round's freeze time has ended
  int round_ended;    // the current round's time ran out ("#Round_Draw" went out)
  int buy_zone;       // spawn points lie in a buy zone (StatusIcon "buyzone" at each spawn)
  int start_money;
  int status_icon_id;
  int cur_weapon_id;
  int sftv_id;
  int damage_id;
  int screen_fade_id;
  int round_time_id;
  // Messages the game sends when a test asks.
  void (*send_damage)(Edict* victim, Edict* inflictor, int armour, int health, int bits);
  void (*send_screen_fade)(Edict* to, int alpha);
  void (*send_death)(Edict* killer, Edict* victim, const char* weapon);
  // Every client command as the game read it back: "argc|argv0|argv1|...|args".
  int command_count;
  char commands[256][192];
  int last_args_length;  // the argument text's length of the last command, which the record may cut
  // Lights: impulse 100 toggles a client's flashlight (effects bit 8) at the next frame and sends FlashBat;
  // "nightvision" toggles the goggles of a client that has them and sends NVGToggle.
  int nvg_toggle_id;
  int flash_bat_id;
  int flashlight_toggles;
  int has_night_vision[33];
  int night_vision_on[33];
  int flash_battery[33];  // percent, 100 at the start
  void (*send_flash_battery)(Edict* to, int percent);
  // Scripted weapons, while script_weapons is set: WeaponList at each spawn, CurWeapon and AmmoX on every
  // change; "weapon_<name>" switches after deploy_time; Reload refills the clip from the reserve after
  // reload_time; each Fire press takes one cartridge; Fire2 flips the silencer of the usp and the m4a1 (weapon
  // animation 0 on, 7 off) and raises or lowers a shield (animation 6 up, 0 down).
  int script_weapons;
  float deploy_time;
  float reload_time;
  int weapon_list_id;
  int ammo_x_id;
  FakeWeapons weapons[33];  // by client index
  // Gives a weapon with its clip and the reserve of its ammunition; held: it is taken in hand at once.
  void (*give_weapon)(Edict* client, int id, int clip, int reserve, int held);
  // A shield on the arm: the shield view model of the weapon in hand.
  void (*give_shield)(Edict* client);
  // The buy table (fake_game_buying.cpp): "buy" and "buyequip" open their menus, "menuselect" picks a page and an
  // item, "buyammo1/2", "defuser" and "nvgs" buy at once. A purchase needs a spawned, living player in a buy zone
  // within the buy time, the team's item and the money; each purchase tells the client its Money.
  int buy_zone_count;     // boxes below; 0: the whole map while buy_zone is set
  float buy_zones[8][6];  // minimum x y z, maximum x y z
  float buy_time;         // seconds after the round start that purchases are taken; 0: no limit
  int legacy_menus;       // weapon items by their one legacy number instead of each team's number
  int money[33];          // each client's money
  int has_defuser[33];
  int has_nvgs[33];
  int in_buy_zone[33];  // what the buy-zone icon last told the client
  int item_status_id;
  int purchases;    // purchases the game took
  int refusals;     // buy commands it turned down (money, zone, time, team, unknown item)
  int radio_calls;  // radio menu items chosen
  int votes;        // votemap commands
  int drops;        // drop commands that dropped a weapon
  // Sets a client's money and tells it with Money.
  void (*set_money)(Edict* client, int amount);
  int command_client[256];  // the client index of each entry of commands
  // Scripted firing (fake_game_firing.cpp), while script_firing is set with script_weapons: each shot traces from
  // the shooter's eyes along its view angles and the punch and damages the first living player or standing
  // breakable it meets (Damage to the victim, DeathMsg at 0 health; a breakable at 0 health stops being solid),
  // kicks the punch pitch, which decays every frame; an automatic weapon held on Fire fires again every
  // auto_cycle seconds; Fire2 toggles the burst of the glock18 and the famas (three shots a press, told with the
  // game's TextMsg texts) and steps a sniper rifle's zoom through fov 90, 40 and 10.
  int script_firing;
  float auto_cycle;      // seconds between shots of a held automatic weapon; 0.1 when unset
  int shots[33];         // by shooter: shots fired
  int hits[33];          // by shooter: shots that hit a player or a breakable
  int last_victim[33];   // by shooter: entity index of the last thing hit, 0 none
  int damage_taken[33];  // by victim: health lost to shots
  int kills[33];         // by shooter
  // Chat (fake_game_chat.cpp): "say" and "say_team" send SayText (a byte with the sender's client index, then the
  // line "<name> :  <text>" and a line feed) to every client that hears it: team chat only to the sender's team,
  // a dead sender's line to no living player. The text is the whole argument text, surrounding quotes dropped.
  int say_text_id;
  int say_count;        // say and say_team commands the game took
  char last_say[192];   // the text of the last one
  int last_say_team;    // it was team chat
  int last_say_client;  // the sender's client index
  int say_recipients;   // clients it went to
  // The bomb (fake_game_bomb.cpp). A terrorist carrying it (weapon bit 6) with "weapon_c4" in hand who holds attack
  // inside a bomb zone sees BarTime 3 and, 3 s later, a "grenade" with the model "models/w_<c4_model>" lies at his
  // feet and everybody gets "#Bomb_Planted". A counter-terrorist's Use of it shows BarTime (5 s with a kit, 10 s
  // without); holding use within 96 units until then defuses ("#Bomb_Defused"); at c4_timer after the plant it
  // explodes ("#Target_Bombed"), killing the living within explosion_radius. Either ends the round.
  int bar_time_id;
  char c4_model[32];       // the configured model's tail, "c4.mdl" by default
  float c4_timer;          // seconds from the plant to the explosion
  float explosion_radius;  // the explosion kills the living within this distance
  int bomb_zone_count;     // boxes below; 0: the level's func_bomb_target brushes
  float bomb_zones[4][6];  // minimum x y z, maximum x y z
  int auto_bomb;           // each round start hands the bomb to the first spawned terrorist
  int bomb_carrier;        // client index carrying the bomb, 0 none
  int planting;            // client index planting, 0 none
  int defusing;            // client index defusing, 0 none
  Edict* bomb;             // the planted bomb, null until the plant
  float plant_time;        // engine time of the plant
  int plants;
  int defuses;
  int explosions;
  int bomb_result;  // this round: 0 open, 1 planted, 2 defused, 3 exploded
  int explosion_kills;
  void (*give_bomb)(Edict* client);
  // Items (fake_game_items.cpp). "drop" leaves the weapon in hand (else the primary) in a "weaponbox" with its
  // world model ("models/w_backpack.mdl" for the bomb); living players touch weaponbox, armoury_entity,
  // weapon_shield and item_thighpack entities within 40 units each frame and take what they may carry.
  int weaponbox_count;  // weaponboxes dropped
  int pickups;          // items taken by touch
  int use_calls;        // the game's Use entry, as the plug-in called it
  int last_use_target;  // entity indexes of the last Use
  int last_use_user;
  int item_touches;  // Touch calls on items, by the frame or the plug-in
  // Hostages ("hostage_entity") follow the counter-terrorist who used them, at 200 units a second, to 80 units.
  int hostage_count;
  Edict* hostages[8];
  int hostage_leader[8];  // client index of the leader, 0 none
  // The use of an entity is also handed to the test world's moving brushes when a test sets use_handler.
  Edict* last_used;  // the entity and the activator of the last use
  Edict* last_user;
  void (*use_handler)(Edict* used, Edict* user);
  // Grenade throws (fake_game_grenades.cpp), while script_grenades is set: releasing attack with a grenade in hand
  // (the scripted weapons' held weapon 4, 9 or 25) throws it: a "grenade" entity owned by the thrower with the
  // grenade's world model, leaving the eyes at throw_speed along the view, flying under half of sv_gravity (not a
  // finite number: none), stopping on what it hits (then on the ground), bursting at its dmgtime, grenade_fuse seconds
  // after the throw: a flashbang sends ScreenFade to every client with a clear line to it within 1500 units and is
  // removed; an HE grenade sends Damage (100 less 0.25 a unit) to every living client within 350 units and is
  // removed; a smoke grenade stays as a cloud until smoke_time passed.
  int script_grenades;
  float throw_speed;   // 0: 500
  float grenade_fuse;  // 0: 1.5 s
  float smoke_time;    // 0: 15 s
  int grenades_thrown;
  int grenade_bursts;
  Edict* last_grenade;    // the last one thrown
  float last_burst[3];    // where the last one burst
  int last_burst_kind;    // its weapon id
  int screen_fades_sent;  // by flashbangs
  int damages_sent;       // by HE grenades
  // A throw for a scripted player, with the given velocity: the way scripted enemies throw.
  Edict* (*throw_grenade)(Edict* thrower, int id, const float* velocity);
};

using FakeGameControlFn = FakeGameControl* (*)();
inline constexpr const char* kFakeGameControlExport = "fake_game_control";

}  // namespace bot::test
