// The fake game's bomb: carrying and selecting it, planting in a bomb zone, defusing with Use, the explosion.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tests/fakegame/fake_game_shared.h"

namespace bot::test::fake {

namespace {

// Weapon ids double as bit positions in v.weapons, so carrying the bomb means bit 6 is set.
constexpr int kBomb = 6, kKnife = 29;
constexpr float kPlantSeconds = 3.0f;
// A defuser who lets go of use longer than this has stopped; bots press it once per think, not every frame.
constexpr float kUseGrace = 0.5f;

// The arrays are indexed by client index 1 to 32, so slot 0 stays unused. BombAttach resets the
// whole struct.
struct BombState {
  float plant_start = 0.0f;
  float defuse_start = 0.0f;
  float defuse_seconds = 0.0f;
  // Refreshed by BombUse and, while the defuser holds the use button, by BombPostThink. BombFrame
  // compares it with kUseGrace.
  float last_use = 0.0f;
  int icon[33] = {};  // the "c4" icon status each client was last told
  int held[33] = {};  // the weapon id each client was last put in hand by these commands
};
BombState g_bomb;

float Now() { return Control().globals != nullptr ? Control().globals->time : 0.0f; }

// Gives null for an index outside 1 to 32 and for a freed entity, so callers can pass a field such
// as c.defusing while it is 0 for nobody.
Edict* Client(int index) {
  auto entity = Engine().get<EngineSlot::EntityOfEntIndex>();
  Edict* e = entity != nullptr && index >= 1 && index <= 32 ? entity(index) : nullptr;
  return e != nullptr && e->free == 0 ? e : nullptr;
}

bool Alive(const Edict* e) { return e != nullptr && e->free == 0 && e->v.health > 0.0f && e->v.deadflag == 0; }

// A positive number starts the progress bar on that client's screen and 0 clears it, so each path
// that ends a plant or a defuse sends 0.
void SendBarTime(Edict* to, int seconds) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || to == nullptr || Control().bar_time_id <= 0) return;
  begin(kMsgOne, Control().bar_time_id, nullptr, to);
  Engine().get<EngineSlot::WriteShort>()(seconds);
  Engine().get<EngineSlot::MessageEnd>()();
}

void SendCurWeapon(Edict* to, int id) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || to == nullptr || Control().cur_weapon_id <= 0) return;
  begin(kMsgOne, Control().cur_weapon_id, nullptr, to);
  Engine().get<EngineSlot::WriteByte>()(1);
  Engine().get<EngineSlot::WriteByte>()(id);
  // The clip is a fixed 10 for anything that shoots, not a real count; the bomb and the knife get
  // 0.
  Engine().get<EngineSlot::WriteByte>()(id == kBomb || id == kKnife ? 0 : 10);
  Engine().get<EngineSlot::MessageEnd>()();
}

// Keeps the local record, the scripted weapon table and the client's own view in step. The index
// is not checked here, so callers must have it within 1 to 32.
void PutInHand(Edict* client, int index, int id) {
  g_bomb.held[index] = id;
  if (Control().script_weapons != 0) Control().weapons[index].held = id;
  SendCurWeapon(client, id);
}

// What the game takes in hand once the bomb is gone: a primary, else a pistol, else the knife.
int NextWeapon(const Edict* client) {
  constexpr unsigned kPistols = (1u << 1) | (1u << 10) | (1u << 11) | (1u << 16) | (1u << 17) | (1u << 26);
  // The bomb's bit is masked out because this also runs while the client still carries it, and the
  // first loop would otherwise take id 6 for a primary.
  const unsigned owned = static_cast<unsigned>(client->v.weapons) & ~(1u << kBomb);
  // The lowest id wins. With bits 6, 16 and 28 set this loop returns 28; without 28 the next loop
  // returns 16; with neither the knife is left. Ids 4, 9 and 25 are the grenades of the buy table
  // and are not chosen.
  for (int id = 1; id < 31; ++id)
    if (id != kKnife && id != 4 && id != 9 && id != 25 && (owned & (1u << id)) != 0 && (kPistols & (1u << id)) == 0)
      return id;
  for (int id = 1; id < 31; ++id)
    if ((kPistols & (1u << id)) != 0 && (owned & (1u << id)) != 0) return id;
  return kKnife;
}

bool InBox(const float* p, const float* mins, const float* maxs) {
  for (int i = 0; i < 3; ++i)
    if (p[i] < mins[i] || p[i] > maxs[i]) return false;
  return true;
}

bool InBombZone(const Edict* client) {
  const FakeGameControl& c = Control();
  // Boxes set by the test replace the map's own zones entirely. At most four are read, each as
  // three minimums followed by three maximums, hence the + 3.
  if (c.bomb_zone_count > 0) {
    for (int i = 0; i < c.bomb_zone_count && i < 4; ++i)
      if (InBox(client->v.origin, c.bomb_zones[i], c.bomb_zones[i] + 3)) return true;
    return false;
  }
  auto find = Engine().get<EngineSlot::FindEntityByString>();
  if (find == nullptr) return false;
  for (Edict* e = find(nullptr, "classname", "func_bomb_target"); e != nullptr;
       e = find(e, "classname", "func_bomb_target"))
    if (InBox(client->v.origin, e->v.absmin, e->v.absmax)) return true;
  return false;
}

// The weapon bit decides who has the bomb; Control().bomb_carrier only follows it.
bool Carries(const Edict* client) { return client != nullptr && (client->v.weapons & (1 << kBomb)) != 0; }

void TellIcon(Edict* client, int index, int status) {
  // BombFrame calls this for each spawned client on every frame, so without this test the same
  // icon message would be sent each time.
  if (g_bomb.icon[index] == status) return;
  g_bomb.icon[index] = status;
  SendStatusIcon(client, status, "c4");
}

// The bomb's entry of the weapon list, which names its class for the weapon command.
void SendBombListEntry(Edict* client) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || Control().weapon_list_id <= 0) return;
  begin(kMsgOne, Control().weapon_list_id, nullptr, client);
  Engine().get<EngineSlot::WriteString>()("weapon_c4");
  // Follows the class name with eight bytes; the seventh is the weapon id, which ties "weapon_c4"
  // to id 6.
  for (int b : {14, 1, -1, -1, 4, 3, kBomb, 24}) Engine().get<EngineSlot::WriteByte>()(b);
  Engine().get<EngineSlot::MessageEnd>()();
}

void GiveBomb(Edict* client) {
  const int index = EntityIndex(client);
  if (client == nullptr || index < 1 || index > 32) return;
  SendBombListEntry(client);
  // Takes the bit from the recorded carrier first, so handing the bomb over doesn't leave two
  // carriers. With bomb_carrier at 0, Client returns null and nothing is taken.
  if (Edict* old = Client(Control().bomb_carrier); old != nullptr && old != client) old->v.weapons &= ~(1 << kBomb);
  client->v.weapons |= 1 << kBomb;
  Control().bomb_carrier = index;
}

// Shared end of a defuse and an explosion. Callers set bomb_result and read what they need from
// the bomb beforehand, since the entity is removed and c.bomb is null afterwards.
void EndBomb() {
  FakeGameControl& c = Control();
  if (c.bomb != nullptr) {
    if (auto remove = Engine().get<EngineSlot::RemoveEntity>()) remove(c.bomb);
  }
  c.bomb = nullptr;
  if (Edict* d = Client(c.defusing)) SendBarTime(d, 0);
  c.defusing = 0;
  c.round_ended = 1;
}

void Plant(Edict* client, int index) {
  FakeGameControl& c = Control();
  auto create = Engine().get<EngineSlot::CreateEntity>();
  auto alloc = Engine().get<EngineSlot::AllocString>();
  Edict* bomb = create != nullptr && alloc != nullptr ? create() : nullptr;
  // Nothing has changed yet at this point: the planter keeps the bomb and c.planting stays set, so
  // BombPostThink tries again on its next call.
  if (bomb == nullptr) return;
  char model[64];
  std::snprintf(model, sizeof model, "models/w_%s", c.c4_model[0] != '\0' ? c.c4_model : "c4.mdl");
  bomb->v.classname = alloc("grenade");
  bomb->v.model = alloc(model);
  // It lies on the floor under the planter.
  float at[3] = {client->v.origin[0], client->v.origin[1], client->v.origin[2] - 34.0f};
  if (auto set_origin = Engine().get<EngineSlot::SetOrigin>()) set_origin(bomb, at);
  // Written directly as well, so the origin is right even when the engine table has no SetOrigin.
  // A planter at height 100 puts the bomb at 66, with its box from 62 to 70.
  std::memcpy(bomb->v.origin, at, sizeof at);
  for (int i = 0; i < 3; ++i) {
    bomb->v.absmin[i] = at[i] - 4.0f;
    bomb->v.absmax[i] = at[i] + 4.0f;
  }
  // The bit has to go before the next BombFrame, which would otherwise name this client carrier
  // again and turn the icon back on.
  client->v.weapons &= ~(1 << kBomb);
  c.bomb_carrier = 0;
  c.planting = 0;
  c.bomb = bomb;
  c.plant_time = Now();
  // Result codes: 0 no plant this round, 1 planted, 2 defused, 3 exploded.
  c.bomb_result = 1;
  ++c.plants;
  SendBarTime(client, 0);
  TellIcon(client, index, 0);
  PutInHand(client, index, NextWeapon(client));
  SendTextToAll("#Bomb_Planted");
}

void Explode() {
  FakeGameControl& c = Control();
  const float* at = c.bomb->v.origin;
  const float radius = c.explosion_radius > 0.0f ? c.explosion_radius : 1500.0f;
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  for (int i = 1; i <= 32; ++i) {
    Edict* e = c.spawned[i] != 0 ? Client(i) : nullptr;
    if (!Alive(e)) continue;
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) d2 += (e->v.origin[k] - at[k]) * (e->v.origin[k] - at[k]);
    // Compares squares, so no root is needed. With the default 1500 the limit is 2250000; a player
    // 900 and 1200 units away on two axes sits exactly on it and still dies.
    if (d2 > radius * radius) continue;
    e->v.health = 0.0f;
    e->v.deadflag = 2;
    ++c.explosion_kills;
    if (begin == nullptr || c.death_msg_id < 0) continue;
    begin(kMsgAll, c.death_msg_id, nullptr, nullptr);
    // Killer index 0 stands for the world, so no player is credited; the victim's index follows.
    Engine().get<EngineSlot::WriteByte>()(0);
    Engine().get<EngineSlot::WriteByte>()(i);
    Engine().get<EngineSlot::WriteByte>()(0);
    Engine().get<EngineSlot::WriteString>()("c4");
    Engine().get<EngineSlot::MessageEnd>()();
  }
  c.bomb_result = 3;
  ++c.explosions;
  SendTextToAll("#Target_Bombed");
  // Must come last, because the loop above reads the bomb's origin through a pointer into the
  // entity that this removes.
  EndBomb();
}

}  // namespace

void BombAttach() {
  FakeGameControl& c = Control();
  g_bomb = BombState{};
  if (auto reg = Engine().get<EngineSlot::RegUserMsg>()) c.bar_time_id = reg("BarTime", -1);
  // Model and timer get defaults only where the test left them empty or not positive, so values
  // set before attaching survive.
  if (c.c4_model[0] == '\0') std::snprintf(c.c4_model, sizeof c.c4_model, "%s", "c4.mdl");
  if (c.c4_timer <= 0.0f) c.c4_timer = 45.0f;
  c.give_bomb = &GiveBomb;
  // The library stays loaded from test to test; a new engine table starts a new world.
  c.bomb = nullptr;
  c.planting = c.defusing = c.bomb_carrier = 0;
  c.bomb_result = 0;
  c.plants = c.defuses = c.explosions = c.explosion_kills = 0;
  c.weaponbox_count = c.pickups = c.use_calls = c.item_touches = 0;
  c.last_use_target = c.last_use_user = 0;
  ItemsAttach();
}

void BombRoundStart() {
  FakeGameControl& c = Control();
  if (c.bomb != nullptr) {
    if (auto remove = Engine().get<EngineSlot::RemoveEntity>()) remove(c.bomb);
  }
  c.bomb = nullptr;
  c.planting = c.defusing = 0;
  c.bomb_result = 0;
  c.bomb_carrier = 0;
  // Cleared without a message, so BombFrame tells the new carrier's icon afresh even if the same
  // client had it last round.
  for (int i = 1; i <= 32; ++i) g_bomb.icon[i] = 0;
  if (c.auto_bomb == 0) return;
  // The living team 1 client with the lowest index gets the bomb, which keeps the choice
  // predictable for tests.
  for (int i = 1; i <= 32; ++i) {
    Edict* e = c.spawned[i] != 0 && c.client_team[i] == 1 ? Client(i) : nullptr;
    if (!Alive(e)) continue;
    GiveBomb(e);
    break;
  }
}

void BombFrame() {
  FakeGameControl& c = Control();
  const float now = Now();
  // The carrier's icon: flashing inside a bomb zone, steady outside; gone with the bomb.
  for (int i = 1; i <= 32; ++i) {
    Edict* e = c.spawned[i] != 0 ? Client(i) : nullptr;
    if (e == nullptr) continue;
    if (Carries(e) && Alive(e)) {
      c.bomb_carrier = i;
      TellIcon(e, i, InBombZone(e) ? 2 : 1);
    } else {
      TellIcon(e, i, 0);
    }
  }
  if (c.bomb == nullptr) return;
  // The entity was freed elsewhere, so the pointer is dropped without ending the round or setting
  // a result.
  if (c.bomb->free != 0) {
    c.bomb = nullptr;
    return;
  }
  if (c.defusing != 0) {
    Edict* d = Client(c.defusing);
    float d2 = 0.0f;
    for (int k = 0; d != nullptr && k < 3; ++k)
      d2 += (d->v.origin[k] - c.bomb->v.origin[k]) * (d->v.origin[k] - c.bomb->v.origin[k]);
    // A defuse stops when the player is gone or dead, is more than 96 units from the bomb, or has
    // not pressed use within the grace time. No progress is kept: the next use starts from zero.
    if (!Alive(d) || d2 > 96.0f * 96.0f || now - g_bomb.last_use > kUseGrace) {
      if (d != nullptr) SendBarTime(d, 0);
      c.defusing = 0;
    } else if (now >= g_bomb.defuse_start + g_bomb.defuse_seconds) {
      SendBarTime(d, 0);
      c.bomb_result = 2;
      ++c.defuses;
      SendTextToAll("#Bomb_Defused");
      EndBomb();
      // Returning here is needed because EndBomb cleared c.bomb, which Explode reads. It also
      // means a defuse finishing in the same frame as the timer wins.
      return;
    }
  }
  // A bomb planted at 20 with the default 45 seconds goes off in the first frame at 65 or later.
  if (now >= c.plant_time + c.c4_timer) Explode();
}

void BombPostThink(Edict* client, int index) {
  FakeGameControl& c = Control();
  if (index < 1 || index > 32 || client == nullptr) return;
  const float now = Now();
  // Holding the use button (32) keeps a running defuse alive without further BombUse calls.
  if (index == c.defusing && (client->v.button & 32) != 0) g_bomb.last_use = now;
  // Everything a plant needs is tested again on each think, so releasing attack, switching weapon,
  // leaving the zone or dying cancels it. A plant begun at 10.0 completes on the first think at
  // 13.0 or later.
  const bool able = Alive(client) && Carries(client) && HeldWeapon(index) == kBomb && (client->v.button & 1) != 0 &&
                    c.bomb == nullptr && InBombZone(client);
  if (c.planting == index) {
    if (!able) {
      c.planting = 0;
      SendBarTime(client, 0);
    } else if (now >= g_bomb.plant_start + kPlantSeconds) {
      Plant(client, index);
    }
  } else if (c.planting == 0 && able) {
    // Only one client can be planting at a time; others wait until c.planting is 0 again.
    c.planting = index;
    g_bomb.plant_start = now;
    SendBarTime(client, static_cast<int>(kPlantSeconds));
  }
}

// True means the command is finished here; false leaves it to the caller, even when the held
// weapon was noted.
bool BombCommand(Edict* client, int index, const char* name) {
  if (index < 1 || index > 32 || std::strncmp(name, "weapon_", 7) != 0) return false;
  if (std::strcmp(name, "weapon_c4") == 0) {
    if (Carries(client)) PutInHand(client, index, kBomb);
    // Also true for a client without the bomb, so the request is used up and changes nothing.
    return true;
  }
  // Another weapon taken in hand: the bomb is put away (and a running plant stops with it).
  const int id = WeaponIdByName(name);
  // Only the record changes. HeldWeapon then stops answering kBomb, which makes BombPostThink
  // cancel the plant.
  if (id > 0 && (client->v.weapons & (1 << id)) != 0) g_bomb.held[index] = id;
  return false;
}

// Returns whether the used entity was the bomb, not whether a defuse began: a dead user or one
// outside team 2 still gets true.
bool BombUse(Edict* used, Edict* user) {
  FakeGameControl& c = Control();
  if (used == nullptr || used != c.bomb) return false;
  const int index = EntityIndex(user);
  if (index < 1 || index > 32 || c.client_team[index] != 2 || !Alive(user)) return true;
  g_bomb.last_use = Now();
  // Repeated uses by the same defuser must not restart the clock, or the defuse would never
  // finish.
  if (c.defusing == index) return true;
  // A living defuser keeps the place; a dead one can be replaced at once, before BombFrame clears
  // him.
  if (c.defusing != 0 && Alive(Client(c.defusing))) return true;
  c.defusing = index;
  g_bomb.defuse_start = Now();
  g_bomb.defuse_seconds = c.has_defuser[index] != 0 ? 5.0f : 10.0f;
  SendBarTime(user, static_cast<int>(g_bomb.defuse_seconds));
  return true;
}

void TakeNextWeapon(Edict* client, int index) {
  if (client != nullptr && index >= 1 && index <= 32) PutInHand(client, index, NextWeapon(client));
}

// Asks the scripted table first, unless the bomb was taken in hand here, then the local record,
// then falls back to NextWeapon. 0 means no such client.
int HeldWeapon(int index) {
  if (index < 1 || index > 32) return 0;
  if (Control().script_weapons != 0 && Control().weapons[index].held != 0 && g_bomb.held[index] != kBomb)
    return Control().weapons[index].held;
  Edict* e = Client(index);
  if (e == nullptr) return 0;
  const int held = g_bomb.held[index];
  // The record may name a weapon that has since been lost. If it says 28 but only bit 16 is still
  // set, the answer becomes 16.
  if (held > 0 && (e->v.weapons & (1 << held)) != 0) return held;
  return NextWeapon(e);
}

}  // namespace bot::test::fake
