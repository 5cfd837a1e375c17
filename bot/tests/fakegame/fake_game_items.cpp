// The fake game's items: "drop" into weaponboxes, pickups by touch, hostages that follow, and the game's Use entry.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tests/fakegame/fake_game_shared.h"

namespace bot::test::fake {

namespace {

constexpr int kBomb = 6, kShield = 2, kKnife = 29;
constexpr unsigned kPistols = (1u << 1) | (1u << 10) | (1u << 11) | (1u << 16) | (1u << 17) | (1u << 26);
constexpr unsigned kNotGuns = (1u << kKnife) | (1u << 4) | (1u << 9) | (1u << 25) | (1u << kBomb) | (1u << kShield);
// A dropper does not take his own weapon back at once.
constexpr float kOwnDropDelay = 1.5f;
constexpr float kTouchReach = 40.0f;

struct WeaponName {
  int id;
  const char* classname;
  const char* model;
};
const WeaponName kWeapons[] = {
    {1, "weapon_p228", "p228.mdl"},
    {3, "weapon_scout", "scout.mdl"},
    {5, "weapon_xm1014", "xm1014.mdl"},
    {7, "weapon_mac10", "mac10.mdl"},
    {8, "weapon_aug", "aug.mdl"},
    {10, "weapon_elite", "elite.mdl"},
    {11, "weapon_fiveseven", "fiveseven.mdl"},
    {12, "weapon_ump45", "ump45.mdl"},
    {13, "weapon_sg550", "sg550.mdl"},
    {14, "weapon_galil", "galil.mdl"},
    {15, "weapon_famas", "famas.mdl"},
    {16, "weapon_usp", "usp.mdl"},
    {17, "weapon_glock18", "glock18.mdl"},
    {18, "weapon_awp", "awp.mdl"},
    {19, "weapon_mp5navy", "mp5.mdl"},
    {20, "weapon_m249", "m249.mdl"},
    {21, "weapon_m3", "m3.mdl"},
    {22, "weapon_m4a1", "m4a1.mdl"},
    {23, "weapon_tmp", "tmp.mdl"},
    {24, "weapon_g3sg1", "g3sg1.mdl"},
    {26, "weapon_deagle", "deagle.mdl"},
    {27, "weapon_sg552", "sg552.mdl"},
    {28, "weapon_ak47", "ak47.mdl"},
    {29, "weapon_knife", "knife.mdl"},
    {30, "weapon_p90", "p90.mdl"},
    {6, "weapon_c4", "backpack.mdl"},
    {2, "weapon_shield", "shield.mdl"},
};

struct Box {
  Edict* entity;
  int weapon;
  int dropper;
  float time;
};
Box g_boxes[64];
int g_box_count = 0;

float Now() { return Control().globals != nullptr ? Control().globals->time : 0.0f; }

const char* Text(EngineString s) {
  auto from = Engine().get<EngineSlot::StringFromOffset>();
  return from != nullptr ? from(s) : "";
}

bool Alive(const Edict* e) { return e != nullptr && e->free == 0 && e->v.health > 0.0f && e->v.deadflag == 0; }

Edict* Client(int index) {
  auto entity = Engine().get<EngineSlot::EntityOfEntIndex>();
  Edict* e = entity != nullptr && index >= 1 && index <= 32 ? entity(index) : nullptr;
  return e != nullptr && e->free == 0 ? e : nullptr;
}

void Remove(Edict* e) {
  if (auto remove = Engine().get<EngineSlot::RemoveEntity>()) remove(e);
}

Box* FindBox(const Edict* e) {
  for (int i = 0; i < g_box_count; ++i)
    if (g_boxes[i].entity == e) return &g_boxes[i];
  return nullptr;
}

// The world model's tail after "models/w_".
const char* ModelTail(const Edict* e) {
  const char* model = Text(e->v.model);
  return std::strlen(model) > 9 ? model + 9 : "";
}

bool Primary(int id) { return id > 0 && ((1u << id) & (kPistols | kNotGuns)) == 0; }

// What a player may take: a gun for an empty slot, the bomb for a terrorist, a shield without a primary.
bool Take(Edict* player, int index, int id) {
  FakeGameControl& c = Control();
  const unsigned owned = static_cast<unsigned>(player->v.weapons);
  if (id == kBomb) {
    if (c.client_team[index] != 1) return false;
    if (c.give_bomb != nullptr) c.give_bomb(player);
    return true;
  }
  if (id == kShield) {
    if ((owned & ~(kPistols | kNotGuns)) != 0 || (owned & (1u << kShield)) != 0) return false;
    if (c.give_shield != nullptr && c.script_weapons != 0) c.give_shield(player);
    else player->v.weapons |= 1 << kShield;
    return true;
  }
  if (id <= 0 || id > 30) return false;
  if (Primary(id) ? (owned & ~(kPistols | kNotGuns)) != 0 || (owned & (1u << kShield)) != 0 : (owned & kPistols) != 0)
    return false;
  player->v.weapons |= 1 << id;
  return true;
}

void Touched(Edict* item, Edict* player) {
  FakeGameControl& c = Control();
  const int index = EntityIndex(player);
  if (index < 1 || index > 32 || c.spawned[index] == 0 || !Alive(player)) return;
  const char* cls = Text(item->v.classname);
  bool taken = false;
  if (std::strcmp(cls, "weaponbox") == 0) {
    Box* box = FindBox(item);
    int id = box != nullptr ? box->weapon : WeaponIdByModel(ModelTail(item));
    if (box != nullptr && box->dropper == index && Now() - box->time < kOwnDropDelay) return;
    taken = Take(player, index, id);
    if (taken && box != nullptr) *box = g_boxes[--g_box_count];
  } else if (std::strcmp(cls, "armoury_entity") == 0) {
    taken = Take(player, index, WeaponIdByModel(ModelTail(item)));
  } else if (std::strcmp(cls, "weapon_shield") == 0) {
    taken = Take(player, index, kShield);
  } else if (std::strcmp(cls, "item_thighpack") == 0) {
    if (c.client_team[index] == 2 && c.has_defuser[index] == 0) {
      c.has_defuser[index] = 1;
      SendStatusIcon(player, 1, "defuser");
      taken = true;
    }
  }
  if (!taken) return;
  ++c.pickups;
  Remove(item);
}

bool IsItem(const char* cls) {
  return std::strcmp(cls, "weaponbox") == 0 || std::strcmp(cls, "armoury_entity") == 0 ||
         std::strcmp(cls, "weapon_shield") == 0 || std::strcmp(cls, "item_thighpack") == 0;
}

void TouchItemsAround(Edict* player) {
  auto find = Engine().get<EngineSlot::FindEntityByString>();
  if (find == nullptr) return;
  for (const char* cls : {"weaponbox", "armoury_entity", "weapon_shield", "item_thighpack"}) {
    Edict* e = find(nullptr, "classname", cls);
    while (e != nullptr) {
      Edict* next = find(e, "classname", cls);
      const float dx = e->v.origin[0] - player->v.origin[0], dy = e->v.origin[1] - player->v.origin[1];
      const float dz = e->v.origin[2] - player->v.origin[2];
      if (e->free == 0 && dx * dx + dy * dy <= kTouchReach * kTouchReach && std::fabs(dz) <= 72.0f) {
        ++Control().item_touches;
        Touched(e, player);
      }
      if (!Alive(player)) return;
      e = next;
    }
  }
}

void FollowLeaders() {
  FakeGameControl& c = Control();
  // The clock's step since the last frame, whatever the test's frame length.
  static float last = 0.0f;
  const float now = Now();
  const float dt = now > last && last > 0.0f ? now - last : 0.0f;
  last = now;
  for (int h = 0; h < c.hostage_count && h < 8; ++h) {
    Edict* hostage = c.hostages[h];
    if (hostage == nullptr || hostage->free != 0 || hostage->v.health <= 0.0f) {
      c.hostage_leader[h] = 0;
      continue;
    }
    Edict* leader = Client(c.hostage_leader[h]);
    if (!Alive(leader)) {
      c.hostage_leader[h] = 0;
      continue;
    }
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = leader->v.origin[k] - hostage->v.origin[k];
    const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (dist <= 80.0f || dt <= 0.0f) continue;
    const float step = std::fmin(200.0f * dt, dist - 80.0f);
    hostage->v.origin[0] += d[0] / dist * step;
    hostage->v.origin[1] += d[1] / dist * step;
  }
}

}  // namespace

int EntityIndex(const Edict* e) {
  auto index = Engine().get<EngineSlot::IndexOfEdict>();
  return index != nullptr && e != nullptr ? index(e) : 0;
}

int WeaponIdByName(const char* classname) {
  for (const WeaponName& w : kWeapons)
    if (std::strcmp(w.classname, classname) == 0) return w.id;
  return 0;
}

int WeaponIdByModel(const char* model_tail) {
  for (const WeaponName& w : kWeapons)
    if (std::strcmp(w.model, model_tail) == 0) return w.id;
  return 0;
}

const char* WorldModel(int id) {
  for (const WeaponName& w : kWeapons)
    if (w.id == id) return w.model;
  return nullptr;
}

void SendStatusIcon(Edict* to, int status, const char* name) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || to == nullptr || Control().status_icon_id <= 0) return;
  begin(kMsgOne, Control().status_icon_id, nullptr, to);
  Engine().get<EngineSlot::WriteByte>()(status);
  Engine().get<EngineSlot::WriteString>()(name);
  if (status != 0) {
    Engine().get<EngineSlot::WriteByte>()(0);
    Engine().get<EngineSlot::WriteByte>()(160);
    Engine().get<EngineSlot::WriteByte>()(0);
  }
  Engine().get<EngineSlot::MessageEnd>()();
}

void SendTextToAll(const char* text) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || Control().text_msg_id < 0) return;
  begin(kMsgAll, Control().text_msg_id, nullptr, nullptr);
  Engine().get<EngineSlot::WriteByte>()(4);
  Engine().get<EngineSlot::WriteString>()(text);
  Engine().get<EngineSlot::MessageEnd>()();
}

Edict* DropBox(Edict* client, const char* model, int weapon) {
  auto create = Engine().get<EngineSlot::CreateEntity>();
  auto alloc = Engine().get<EngineSlot::AllocString>();
  Edict* box = create != nullptr && alloc != nullptr ? create() : nullptr;
  if (box == nullptr) return nullptr;
  char path[64];
  std::snprintf(path, sizeof path, "models/w_%s", model);
  box->v.classname = alloc("weaponbox");
  if (auto set_model = Engine().get<EngineSlot::SetModel>()) set_model(box, path);
  box->v.model = alloc(path);
  const float at[3] = {client->v.origin[0], client->v.origin[1], client->v.origin[2] - 34.0f};
  if (auto set_origin = Engine().get<EngineSlot::SetOrigin>()) set_origin(box, at);
  std::memcpy(box->v.origin, at, sizeof at);
  for (int i = 0; i < 3; ++i) {
    box->v.absmin[i] = at[i] - 8.0f;
    box->v.absmax[i] = at[i] + 8.0f;
  }
  ++Control().weaponbox_count;
  if (g_box_count < 64) g_boxes[g_box_count++] = {box, weapon, EntityIndex(client), Now()};
  return box;
}

void ItemsAttach() {
  g_box_count = 0;
  FakeGameControl& c = Control();
  c.hostage_count = 0;
  for (int h = 0; h < 8; ++h) {
    c.hostages[h] = nullptr;
    c.hostage_leader[h] = 0;
  }
}

void ItemsRoundStart() {
  for (int i = 0; i < g_box_count; ++i)
    if (g_boxes[i].entity->free == 0) Remove(g_boxes[i].entity);
  g_box_count = 0;
  FakeGameControl& c = Control();
  for (int h = 0; h < 8; ++h) c.hostage_leader[h] = 0;
}

void ItemsFrame() {
  FakeGameControl& c = Control();
  for (int i = 0; i < g_box_count;) {
    if (g_boxes[i].entity->free != 0) g_boxes[i] = g_boxes[--g_box_count];
    else ++i;
  }
  for (int i = 1; i <= 32; ++i) {
    Edict* e = c.spawned[i] != 0 ? Client(i) : nullptr;
    if (Alive(e)) TouchItemsAround(e);
  }
  FollowLeaders();
}

bool ItemsCommand(Edict* client, int index, const char* name) {
  FakeGameControl& c = Control();
  if (std::strcmp(name, "drop") != 0 || index < 1 || index > 32 || c.spawned[index] == 0) return false;
  int held = HeldWeapon(index);
  const unsigned owned = static_cast<unsigned>(client->v.weapons);
  if (held <= 0 || (owned & (1u << held)) == 0 || ((1u << held) & (kNotGuns & ~(1u << kBomb))) != 0) {
    // Nothing that drops in hand: the primary goes, if there is one.
    held = 0;
    for (int id = 1; id <= 30 && held == 0; ++id)
      if ((owned & (1u << id)) != 0 && Primary(id)) held = id;
  }
  if (held == 0) return true;
  const char* model = WorldModel(held);
  client->v.weapons &= ~(1 << held);
  if (held == kBomb) c.bomb_carrier = 0;
  ++c.drops;
  if (model != nullptr) DropBox(client, model, held);
  // The game takes the next weapon in hand.
  TakeNextWeapon(client, index);
  return true;
}

bool ItemsTouch(Edict* touched, Edict* other) {
  if (touched == nullptr || other == nullptr || !IsItem(Text(touched->v.classname))) return false;
  ++Control().item_touches;
  Touched(touched, other);
  return true;
}

void ItemsSpawn(Edict* e) {
  FakeGameControl& c = Control();
  if (e == nullptr || std::strcmp(Text(e->v.classname), "hostage_entity") != 0 || c.hostage_count >= 8) return;
  e->v.health = 100.0f;
  e->v.deadflag = 0;
  e->v.takedamage = 1.0f;
  c.hostages[c.hostage_count] = e;
  c.hostage_leader[c.hostage_count] = 0;
  ++c.hostage_count;
}

void GameUse(Edict* used, Edict* user) {
  FakeGameControl& c = Control();
  ++c.use_calls;
  c.last_use_target = EntityIndex(used);
  c.last_use_user = EntityIndex(user);
  c.last_used = used;
  c.last_user = user;
  if (c.use_handler != nullptr) c.use_handler(used, user);
  if (used == nullptr || user == nullptr || used->free != 0 || BombUse(used, user)) return;
  const int index = EntityIndex(user);
  for (int h = 0; h < c.hostage_count && h < 8; ++h) {
    if (c.hostages[h] != used) continue;
    // A counter-terrorist's Use starts or stops the following.
    if (index < 1 || index > 32 || c.client_team[index] != 2 || !Alive(user) || used->v.health <= 0.0f) return;
    c.hostage_leader[h] = c.hostage_leader[h] == index ? 0 : index;
    return;
  }
}

}  // namespace bot::test::fake
