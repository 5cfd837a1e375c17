// The fake game's scripted weapons: weapon list, switches with a deploy time, reloads, shots, silencer and shield.
#include "tests/fakegame/fake_weapons.h"

#include <cstdio>
#include <cstring>

#include "tests/fakegame/fake_game_firing.h"

namespace bot::test {

namespace {

struct WeaponRow {
  int id;
  const char* name;  // class name
  int ammo;          // ammunition index, -1 none
  int max_clip;      // -1 without a clip
  int max_ammo;
  int slot;
};

// The weapons the scripted rounds hand out; ammunition indexes are the game's own numbering.
const WeaponRow kRows[] = {
    {29, "weapon_knife", -1, -1, -1, 2},      {16, "weapon_usp", 6, 12, 100, 1},
    {17, "weapon_glock18", 10, 20, 120, 1},   {26, "weapon_deagle", 8, 7, 35, 1},
    {22, "weapon_m4a1", 4, 30, 90, 0},        {28, "weapon_ak47", 2, 30, 90, 0},
    {15, "weapon_famas", 4, 25, 90, 0},       {3, "weapon_scout", 2, 10, 90, 0},
    {4, "weapon_hegrenade", 12, -1, 1, 3},    {25, "weapon_flashbang", 11, -1, 2, 3},
    {9, "weapon_smokegrenade", 13, -1, 1, 3}, {2, "weapon_shield", -1, -1, -1, 0},
};

EngineFunctions* g_engine = nullptr;
FakeGameControl* g_control = nullptr;

const WeaponRow* Row(int id) {
  for (const WeaponRow& r : kRows)
    if (r.id == id) return &r;
  return nullptr;
}

const WeaponRow* RowByName(const char* name) {
  for (const WeaponRow& r : kRows)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

float Now() { return g_control->globals != nullptr ? g_control->globals->time : 0.0f; }

bool Begin(int id, Edict* to) {
  auto begin = g_engine->get<EngineSlot::MessageBegin>();
  if (begin == nullptr || id <= 0) return false;
  begin(kMsgOne, id, nullptr, to);
  return true;
}
void Byte(int v) { g_engine->get<EngineSlot::WriteByte>()(v); }
void End() { g_engine->get<EngineSlot::MessageEnd>()(); }

void SendCurWeapon(Edict* client, int active, int id, int clip) {
  if (!Begin(g_control->cur_weapon_id, client)) return;
  Byte(active);
  Byte(id);
  Byte(clip);
  End();
}

void SendAmmo(Edict* client, int index, int count) {
  if (index < 0 || !Begin(g_control->ammo_x_id, client)) return;
  Byte(index);
  Byte(count);
  End();
}

void SendWeaponList(Edict* client) {
  for (const WeaponRow& r : kRows) {
    if (!Begin(g_control->weapon_list_id, client)) return;
    g_engine->get<EngineSlot::WriteString>()(r.name);
    Byte(r.ammo);
    Byte(r.max_ammo);
    Byte(-1);
    Byte(-1);
    Byte(r.slot);
    Byte(0);
    Byte(r.id);
    Byte(0);
    End();
  }
}

// The view model of the weapon in hand, on a shield when one is carried.
void SetViewModel(Edict* client, int id) {
  auto alloc = g_engine->get<EngineSlot::AllocString>();
  if (alloc == nullptr) return;
  const WeaponRow* row = Row(id);
  const char* name = row != nullptr ? row->name + 7 : "none";
  char path[96];
  if ((client->v.weapons & (1 << 2)) != 0) std::snprintf(path, sizeof path, "models/shield/v_shield_%s.mdl", name);
  else std::snprintf(path, sizeof path, "models/v_%s.mdl", name);
  client->v.viewmodel = alloc(path);
}

void TakeInHand(Edict* client, FakeWeapons& w, int id) {
  w.held = id;
  w.deploying = 0;
  w.reload_until = 0.0f;
  ++w.switches;
  SetViewModel(client, id);
  if ((client->v.weapons & (1 << 2)) != 0) client->v.weaponanim = w.shield_raised != 0 ? 6 : 0;
  else client->v.weaponanim = id == 16 || id == 22 ? (w.silencer[id] != 0 ? 0 : 7) : 0;
  SendCurWeapon(client, 1, id, w.clip[id]);
}

void GiveWeapon(Edict* client, int id, int clip, int reserve, int held) {
  auto index_of = g_engine->get<EngineSlot::IndexOfEdict>();
  int index = index_of != nullptr && client != nullptr ? index_of(client) : 0;
  if (index < 1 || index > 32 || id < 0 || id > 31) return;
  FakeWeapons& w = g_control->weapons[index];
  client->v.weapons |= 1 << id;
  w.clip[id] = clip;
  const WeaponRow* row = Row(id);
  if (row != nullptr && row->ammo >= 0) {
    w.reserve[row->ammo] = reserve;
    SendAmmo(client, row->ammo, reserve);
  }
  if (held != 0) TakeInHand(client, w, id);
  else SendCurWeapon(client, 0, id, clip);
}

void GiveShield(Edict* client) {
  client->v.weapons |= 1 << 2;
  auto index_of = g_engine->get<EngineSlot::IndexOfEdict>();
  int index = index_of != nullptr ? index_of(client) : 0;
  if (index < 1 || index > 32) return;
  SetViewModel(client, g_control->weapons[index].held);
  client->v.weaponanim = g_control->weapons[index].shield_raised != 0 ? 6 : 0;
}

}  // namespace

void WeaponsAttach(EngineFunctions* engine, FakeGameControl* control) {
  g_engine = engine;
  g_control = control;
  control->give_weapon = &GiveWeapon;
  control->give_shield = &GiveShield;
  if (control->deploy_time <= 0.0f) control->deploy_time = 0.1f;
  if (control->reload_time <= 0.0f) control->reload_time = 0.5f;
}

void WeaponsSpawn(Edict* client, int index, int pistol) {
  if (g_control == nullptr || g_control->script_weapons == 0) return;
  FakeWeapons& w = g_control->weapons[index];
  int presses[4] = {w.fire_presses, w.reload_presses, w.fire2_presses, w.reloads_done};
  w = FakeWeapons{};
  w.fire_presses = presses[0];
  w.reload_presses = presses[1];
  w.fire2_presses = presses[2];
  w.reloads_done = presses[3];
  for (int& c : w.clip) c = 0;
  w.clip[29] = -1;
  client->v.weaponanim = 0;
  SendWeaponList(client);
  const WeaponRow* row = Row(pistol);
  w.clip[pistol] = row != nullptr ? row->max_clip : 0;
  if (row != nullptr) {
    w.reserve[row->ammo] = row->max_clip * 2;
    SendAmmo(client, row->ammo, w.reserve[row->ammo]);
  }
  w.held = pistol;
  SetViewModel(client, pistol);
  if (pistol == 16) client->v.weaponanim = 7;
}

bool WeaponsCommand(Edict* client, int index, const char* word) {
  if (g_control == nullptr || g_control->script_weapons == 0 || std::strncmp(word, "weapon_", 7) != 0) return false;
  FakeWeapons& w = g_control->weapons[index];
  std::snprintf(w.last_switch, sizeof w.last_switch, "%s", word);
  const WeaponRow* row = RowByName(word);
  if (row == nullptr || (client->v.weapons & (1 << row->id)) == 0 || row->id == w.held) return true;
  w.deploying = row->id;
  w.deploy_until = Now() + g_control->deploy_time;
  w.reload_until = 0.0f;
  return true;
}

void WeaponsPostThink(Edict* client, int index) {
  if (g_control == nullptr || g_control->script_weapons == 0 || index < 1 || index > 32) return;
  FakeWeapons& w = g_control->weapons[index];
  int pressed = client->v.button & ~w.buttons;
  w.buttons = client->v.button;
  const WeaponRow* row = Row(w.held);
  bool ready = w.deploying == 0 && w.reload_until <= 0.0f;
  if ((pressed & 1) != 0) {
    ++w.fire_presses;
    if (ready && !fake::FiringFire(client, index, w, true) && w.clip[w.held] > 0)
      SendCurWeapon(client, 1, w.held, --w.clip[w.held]);
  } else if ((client->v.button & 1) != 0 && ready) {
    fake::FiringFire(client, index, w, false);
  }
  if ((pressed & 0x2000) != 0) {
    ++w.reload_presses;
    if (ready && row != nullptr && row->max_clip > 0 && w.clip[w.held] < row->max_clip && w.reserve[row->ammo] > 0)
      w.reload_until = Now() + g_control->reload_time;
  }
  if ((pressed & 0x800) != 0) {
    ++w.fire2_presses;
    if (fake::FiringFire2(client, index, w)) {
    } else if ((client->v.weapons & (1 << 2)) != 0) {
      w.shield_raised = w.shield_raised != 0 ? 0 : 1;
      client->v.weaponanim = w.shield_raised != 0 ? 6 : 0;
    } else if (w.held == 16 || w.held == 22) {
      w.silencer[w.held] = w.silencer[w.held] != 0 ? 0 : 1;
      client->v.weaponanim = w.silencer[w.held] != 0 ? 0 : 7;
    }
  }
}

void WeaponsTellClip(Edict* client, int id, int clip) { SendCurWeapon(client, 1, id, clip); }

void WeaponsFrame(float now) {
  if (g_control == nullptr || g_control->script_weapons == 0) return;
  auto entity = g_engine->get<EngineSlot::EntityOfEntIndex>();
  for (int i = 1; i <= 32 && entity != nullptr; ++i) {
    FakeWeapons& w = g_control->weapons[i];
    if (w.deploying == 0 && w.reload_until <= 0.0f) continue;
    Edict* client = entity(i);
    if (client == nullptr || client->free != 0) continue;
    if (w.deploying != 0 && now >= w.deploy_until) TakeInHand(client, w, w.deploying);
    const WeaponRow* row = Row(w.held);
    if (w.reload_until > 0.0f && now >= w.reload_until && row != nullptr) {
      int take = row->max_clip - w.clip[w.held];
      if (take > w.reserve[row->ammo]) take = w.reserve[row->ammo];
      w.clip[w.held] += take;
      w.reserve[row->ammo] -= take;
      w.reload_until = 0.0f;
      ++w.reloads_done;
      SendCurWeapon(client, 1, w.held, w.clip[w.held]);
      SendAmmo(client, row->ammo, w.reserve[row->ammo]);
    }
  }
}

}  // namespace bot::test
