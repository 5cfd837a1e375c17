// Forced player models and weapon-model replacement, with the learning of which weapon a server model shows.
#include "extensions/minmodels.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "extensions/ext_lookup.h"
#include "extensions/studio_name_scan.h"
#include "extensions/weapon_names.h"
#include "hud/hud.h"
#include "hud/weapon_registry.h"

namespace {

// Swaps weapon models for the standard ones and learns by watching the game which weapon an
// unknown model shows. The replace functions take a model's name from before any engine
// substitution, ask MinModels_WeaponIdForModel for an id and load the standard model for it. Where
// the names say nothing, the id comes from votes that MinModels_Frame and the hooked weapon events
// cast through MinModels_LearnVote. All state sits in g_mm: a new level clears what belongs to the
// map, while votes last until MinModels_Forget. Forced player models are a separate choice by
// team.
constexpr int kPlayers = 64;
constexpr int kLastEntity = 8191;
constexpr int kEntityStep = 64;
constexpr size_t kNameBytes = 128;            // names kept and compared: the engine's 64 and longer originals
constexpr size_t kKeyBytes = kNameBytes + 8;  // a prefix letter or "s|" before a name
constexpr float kViewSettle = 0.3f;           // seconds the held weapon and its models must stay the same
constexpr float kPredictedFresh = 0.5f;       // seconds a predicted weapon id beats the CurWeapon id
constexpr float kRetryLoad = 5.0f;
constexpr float kDeathWindow = 1.0f, kDeathReach = 160.0f;
constexpr float kDropWindow = 0.5f, kDropReach = 80.0f;
// So far in the past that an event that never happened falls outside each time window.
constexpr float kNever = -1.0e9f;

// std::less<> lets find take a string_view, so a lookup need not build a std::string.
template <class V>
using TextMap = std::map<std::string, V, std::less<>>;

struct EventRow {
  const char* script;
  int id;
};
// The row number ties this table to g_mm.saved and kWrappers, which are indexed alike. The pistol
// pair has two scripts for one id.
constexpr EventRow kEvents[] = {
    {"events/ak47.sc", 28},       {"events/aug.sc", 8},          {"events/awp.sc", 18},     {"events/deagle.sc", 26},
    {"events/elite_left.sc", 10}, {"events/elite_right.sc", 10}, {"events/famas.sc", 15},   {"events/fiveseven.sc", 11},
    {"events/g3sg1.sc", 24},      {"events/galil.sc", 14},       {"events/glock18.sc", 17}, {"events/knife.sc", 29},
    {"events/m249.sc", 20},       {"events/m4a1.sc", 22},        {"events/mac10.sc", 7},    {"events/mp5n.sc", 19},
    {"events/p228.sc", 1},        {"events/p90.sc", 30},         {"events/scout.sc", 3},    {"events/sg550.sc", 13},
    {"events/sg552.sc", 27},      {"events/tmp.sc", 23},         {"events/ump45.sc", 12},   {"events/usp.sc", 16},
    {"events/xm1014.sc", 5},      {"events/m3.sc", 21}};
constexpr int kEventRows = sizeof kEvents / sizeof kEvents[0];
static_assert(kEventRows == 26);

// What the layer watches of one player.
struct WeaponTrack {
  // 0 when the player is dead, not in the current update or shows no weapon.
  int model = 0;             // weapon model index
  int id = 0;                // weapon id it stands for
  bool fromCurrent = false;  // the id came from the held weapon, not from the model
  float lastPos[3] = {0, 0, 0};
  bool alive = false;
  float deathTime = kNever;
  float deathPos[3] = {0, 0, 0};
  // The weapon last switched away from; a world model appearing near dropPos soon after is
  // probably this one.
  int dropId = 0;
  bool dropFromCurrent = false;
  float dropTime = kNever;
  float dropPos[3] = {0, 0, 0};
};

// The held weapon and the two models showing it, and since when they agree.
struct ViewWatch {
  int id = 0;
  char viewName[kNameBytes] = "";
  char weaponName[kNameBytes] = "";
  float since = 0.0f;
  // Allows one vote per stable stretch; without it each frame would vote again.
  bool learned = false;
};

struct MinModelsState {
  int currentWeapon = 0;  // from CurWeapon
  int predictedWeapon = 0;
  float predictedTime = kNever;
  CvarRecord* enabled = nullptr;  // orza_minmodels_weapons, found once

  TextMap<WeaponVotes> votes;                   // normalised name or shared key
  // Remembers 0 as well, so MinModels_LearnVote has to empty it when a learned id changes.
  TextMap<int> idCache;                         // prefix letter + normalised name
  TextMap<bool> candidates;                     // model name: a replacement candidate
  std::set<std::string, std::less<>> reported;  // prefix letter + pre-substitution name
  TextMap<ModelRecord*> standard;               // standard model path
  TextMap<float> failed;                        // standard model path: time of the last failed load

  WeaponTrack tracks[kPlayers + 1];
  std::vector<int> entityModels;  // last model index of each entity above the player range
  ViewWatch view;
  char worldName[kNameBytes] = "";
  EventHandlerFn saved[kEventRows] = {};
};
MinModelsState g_mm;

float Now() { return Engine().clientTime ? Engine().clientTime() : 0.0f; }

bool StudioReady() { return g_bridge.studioHeld && Studio().modelByIndex; }

ModelRecord* ModelByIndex(int index) { return index > 0 && StudioReady() ? Studio().modelByIndex(index) : nullptr; }

bool Enabled() {
  if (!g_mm.enabled) g_mm.enabled = ExtCvar("orza_minmodels_weapons");
  return g_mm.enabled && g_mm.enabled->value != 0.0f;
}

// Capped at 64 because tracks has an entry for each player number up to that.
int MaxPlayers() {
  int n = Engine().maxClients ? Engine().maxClients() : 0;
  return n < 0 ? 0 : n > kPlayers ? kPlayers : n;
}

// A view too long to be kept can never be equal. The size test also spares memcmp an empty view,
// whose data may be null.
bool Equal(std::string_view a, const char* kept) {
  return a.size() < kNameBytes && std::strlen(kept) == a.size() &&
         (a.empty() || std::memcmp(kept, a.data(), a.size()) == 0);
}

void Keep(char* to, std::string_view from) {
  size_t n = from.size() < kNameBytes - 1 ? from.size() : kNameBytes - 1;
  if (n > 0) std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// The model's name before any engine substitution, and whether the engine substituted it.
std::string_view PreName(const ModelRecord* model, int index, bool* substituted = nullptr) {
  if (substituted) *substituted = false;
  if (index > 0) {
    if (ExtModelOriginalNameFn original = ExtModelName().originalName) {
      const char* name = original(index);
      if (name && *name) {
        // A non-empty original name is itself the sign that the engine substituted the model. The
        // view points into memory owned by the engine, so it is copied where it must last.
        if (substituted) *substituted = true;
        return std::string_view(name, strnlen(name, kNameBytes - 1));
      }
    }
  }
  return model ? FieldText(model->name, sizeof model->name) : std::string_view();
}

// A key of a prefix letter and a normalised name, in `out`.
std::string_view PrefixKey(char prefix, std::string_view name, char (&out)[kKeyBytes]) {
  out[0] = prefix;
  // The returned view lies in `out`, whose first byte is the prefix; the buffer has to outlive the
  // view.
  size_t n = Weapon_Normalise(name, out + 1, sizeof out - 1);
  return std::string_view(out, n + 1);
}

// An entity whose messageNumber differs from the local player's was not part of the same update,
// so its position and weapon may be stale.
bool IsCurrent(const EntityRecord* e, const EntityRecord* local) {
  return e && local && e->curState.messageNumber == local->curState.messageNumber;
}

float Distance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool HoldsShield() { return PredictionOutputs.holdingShield != 0 && SpectatorState.mode == 0; }

int ViewedPlayer(const EntityRecord* local) {
  if (SpectatorState.mode == 4) return SpectatorState.target;
  return local ? local->index : 0;
}

// Whether the layer may swap the model: the engine substituted it, or the server made us download it.
bool IsReplaceable(std::string_view name, int index) {
  if (index > 0) {
    if (ExtModelOriginalNameFn original = ExtModelName().originalName) {
      const char* o = original(index);
      if (o && *o) return true;
    }
  }
  if (name.empty()) return false;
  ExtFsIsDownloadedFn downloaded = ExtDownloaded().isDownloaded;
  // With no way to ask, each named model counts as replaceable.
  if (!downloaded) return true;
  auto it = g_mm.candidates.find(name);
  if (it != g_mm.candidates.end()) return it->second;
  char path[kNameBytes];
  Keep(path, name);
  bool answer = downloaded(path) != 0;
  // The answer is kept by name until the level changes, so the file system is asked once per
  // model.
  g_mm.candidates.emplace(std::string(name), answer);
  return answer;
}

// Casts on one key; true when that changed the key's learned id.
bool VoteOn(std::string_view key, int id, int weight) {
  auto it = g_mm.votes.find(key);
  if (it == g_mm.votes.end()) it = g_mm.votes.emplace(std::string(key), WeaponVotes{}).first;
  // The id is compared before and after the vote, since most votes leave the winner as it was and
  // then idCache can stay.
  int before = it->second.Learned();
  it->second.Cast(id, weight);
  return it->second.Learned() != before;
}

// What the model's own names say; `learnable` tells whether watching the game may teach it.
int GuessId(ModelRecord* model, char prefix, std::string_view name, bool* learnable, bool substituted) {
  *learnable = false;
  StudioNameScan scan{};
  bool scanned = false;
  // For a substituted model the header describes the replacement and not the original name, so it
  // is not scanned.
  if (!substituted && model && model->type == 3 && StudioReady() && Studio().studioHeader) {
    if (const StudioHeader* header = Studio().studioHeader(model)) {
      // The engine hands over the whole file: its own length is all that may be read.
      size_t length = header->length > 0 ? static_cast<size_t>(header->length) : 0;
      scanned = MinModels_ScanHeader(header, length, &scan);
    }
  }
  char internalBuffer[kNameBytes];
  std::string_view internalPath = scanned ? std::string_view(scan.internalName) : std::string_view();
  size_t n = Weapon_Normalise(Weapon_FilePart(internalPath), internalBuffer, sizeof internalBuffer);
  std::string_view internal(internalBuffer, n);

  // Shields and items return with learnable still false, so votes cannot give them a weapon id
  // later.
  if (Weapon_HasShield(name) || Weapon_HasShield(internal)) return 0;
  if (scan.isItem || Weapon_IsItemName(name) || Weapon_IsItemName(internal)) return 0;
  *learnable = true;
  std::string_view file = Weapon_FilePart(name);
  auto worldPrefix = [](std::string_view s) { return s.size() >= 2 && (s[0] == 'w' || s[0] == 'W') && s[1] == '_'; };
  // Many server models lie in the world that are no weapons. One without a w_ prefix in its file
  // name, internal name or scan is left alone.
  if (prefix == 'w' && !worldPrefix(file) && !worldPrefix(internal) && !scan.hasWorldPrefix) {
    *learnable = false;
    return 0;
  }
  // The sources run from the most to the least specific, and the first id found wins: file name,
  // internal name, scanned names, then folders.
  int id = MinModels_IdFromName(file);
  if (id == 0) id = MinModels_IdFromName(internal);
  if (id == 0) id = scan.id;
  if (id == 0) {
    // For "models/ak47/w_gun.mdl" the file part is "w_gun.mdl", the folders are "models/ak47/"
    // and, with "models/" removed, "ak47" is the first one tried.
    std::string_view folders = name.substr(0, name.size() - file.size());
    if (folders.size() >= 7 && strncasecmp(folders.data(), "models/", 7) == 0) folders.remove_prefix(7);
    while (id == 0 && !folders.empty()) {
      size_t slash = folders.find_first_of("/\\");
      std::string_view folder = folders.substr(0, slash);
      id = MinModels_IdFromName(folder);
      folders = slash == std::string_view::npos ? std::string_view() : folders.substr(slash + 1);
    }
  }
  // The backpack id makes sense only for a model lying in the world.
  if (id == kWeaponBackpack && prefix != 'w') id = 0;
  return id;
}

// Returns `current` when there is nothing to swap: no short name, already the standard model, or a
// load that failed. Callers see a replacement by comparing the result with what they passed.
ModelRecord* StandardModel(int id, char prefix, ModelRecord* current) {
  const char* shortName = Weapon_ShortName(id);
  if (!shortName) return current;
  char path[64];
  std::snprintf(path, sizeof path, "models/%c_%s.mdl", prefix, shortName);
  std::string_view wanted(path);
  if (current && FieldText(current->name, sizeof current->name).size() == wanted.size() &&
      strncasecmp(current->name, path, wanted.size()) == 0)
    return current;
  auto kept = g_mm.standard.find(wanted);
  // These records are kept across levels, so type and name are checked again before a kept pointer
  // is used; otherwise the model is loaded anew.
  if (kept != g_mm.standard.end() && kept->second && kept->second->type == 3 &&
      FieldText(kept->second->name, sizeof kept->second->name) == wanted)
    return kept->second;
  float now = Now();
  auto failed = g_mm.failed.find(wanted);
  // After a failure at 10.0 a call at 12.0 gives up at once, and one at 15.0 tries again. A clock
  // that went back also allows a try.
  if (failed != g_mm.failed.end() && now >= failed->second && now - failed->second < kRetryLoad) return current;
  ModelRecord* loaded = Engine().loadModel ? Engine().loadModel(path, nullptr) : nullptr;
  if (!loaded && g_bridge.studioHeld && Studio().modelByName) loaded = Studio().modelByName(path, 0);
  if (loaded) {
    g_mm.standard.insert_or_assign(std::string(wanted), loaded);
    if (failed != g_mm.failed.end()) g_mm.failed.erase(failed);
    return loaded;
  }
  if (failed != g_mm.failed.end()) failed->second = now;
  else g_mm.failed.emplace(std::string(wanted), now);
  return current;
}

ModelRecord* ReplaceWithStandard(int id, char prefix, ModelRecord* current, std::string_view preName) {
  ModelRecord* standard = StandardModel(id, prefix, current);
  if (standard != current && ExtLog_DebugLevel() > 3) {
    char key[kKeyBytes];
    key[0] = prefix;
    Keep(key + 1, preName);
    // Each prefix and name is reported once per level, since this runs for models that are drawn
    // repeatedly.
    if (g_mm.reported.find(std::string_view(key)) == g_mm.reported.end()) {
      g_mm.reported.emplace(key);
      ExtLog_Print(4, "^5Weapon Replace ^1%s ^8-> ^2%s^7\n", key + 1, standard->name);
    }
  }
  return standard;
}

// Votes, idCache and the standard models are left alone, because what a model name stands for does
// not change with the map.
void ClearLevel() {
  g_mm.candidates.clear();
  g_mm.reported.clear();
  g_mm.failed.clear();
  for (WeaponTrack& t : g_mm.tracks) t = WeaponTrack{};
  g_mm.entityModels.clear();
  g_mm.view = ViewWatch{};
}

void WatchViewModel(const EntityRecord* local, float now) {
  EngineFuncTable& e = Engine();
  // Holding a shield gives id 0, which MinModels_LearnVote refuses, so the shield's models are not
  // taught as a weapon.
  int id = HoldsShield() ? 0 : MinModels_CurrentWeaponId();
  const EntityRecord* vm = e.viewModel ? e.viewModel() : nullptr;
  std::string_view viewName = vm && vm->model ? PreName(vm->model, vm->curState.modelIndex) : std::string_view();
  std::string_view weaponName;
  int viewed = ViewedPlayer(local);
  // The -1 keeps a missing local player from matching a viewed number of 0. Out of range numbers
  // give no holder, and then only the view model can be learned.
  const EntityRecord* holder = viewed == (local ? local->index : -1) ? local
                               : viewed >= 1 && viewed <= kPlayers   ? e.entityByIndex(viewed)
                                                                     : nullptr;
  if (holder && holder->curState.weaponModel > 0) {
    int wm = holder->curState.weaponModel;
    if (ModelRecord* m = ModelByIndex(wm)) weaponName = PreName(m, wm);
  }
  ViewWatch& w = g_mm.view;
  // Any change restarts the wait. The id and the models can change in different frames, and a vote
  // in between would tie the new weapon to the old model.
  if (id != w.id || !Equal(viewName, w.viewName) || !Equal(weaponName, w.weaponName)) {
    w.id = id;
    Keep(w.viewName, viewName);
    Keep(w.weaponName, weaponName);
    w.since = now;
    w.learned = false;
    return;
  }
  if (w.learned || now - w.since < kViewSettle) return;
  w.learned = true;
  // Weight 2, as the id comes from the held weapon itself. An empty name is ignored there.
  MinModels_LearnVote(w.viewName, id, 2);
  MinModels_LearnVote(w.weaponName, id, 2);
}

// Records where players died and which weapon they switched from, for LearnWorldModel to read in
// the same frame.
void TrackPlayers(const EntityRecord* local, float now) {
  EngineFuncTable& e = Engine();
  int maxPlayers = MaxPlayers();
  int viewed = ViewedPlayer(local);
  for (int i = 1; i <= maxPlayers; ++i) {
    WeaponTrack& t = g_mm.tracks[i];
    bool isLocal = local && i == local->index;
    bool alive = !g_hudPlayers[i].dead;
    if (isLocal && (SpectatorState.mode != 0 || g_hud.m_health.m_iHealth < 1)) alive = false;
    // Runs once, in the first frame after a death, with the position from the last living frame.
    // Clearing the model keeps the later respawn from looking like a drop.
    if (t.alive && !alive) {
      t.deathTime = now;
      std::memcpy(t.deathPos, t.lastPos, sizeof t.deathPos);
      t.model = 0;
      t.id = 0;
    }
    t.alive = alive;
    if (!alive) continue;
    const EntityRecord* entity = isLocal ? local : e.entityByIndex(i);
    int wm = entity && IsCurrent(entity, local) ? entity->curState.weaponModel : 0;
    if (wm <= 0) {
      t.model = 0;
      t.id = 0;
      continue;
    }
    bool fromCurrent = isLocal || (SpectatorState.mode == 4 && i == viewed);
    // For the local or watched player the held weapon is known directly; for others the id has to
    // be worked out from the model.
    int id = fromCurrent ? MinModels_CurrentWeaponId() : MinModels_WeaponIdForModel(ModelByIndex(wm), 'p', wm);
    bool changed = wm != t.model;
    // Must come before id and lastPos are overwritten, as it needs the old ones: going from model
    // 12 with id 28 to model 15 records a drop of 28.
    if (changed && t.model != 0 && t.id > 0) {
      t.dropId = t.id;
      t.dropFromCurrent = t.fromCurrent;
      t.dropTime = now;
      std::memcpy(t.dropPos, t.lastPos, sizeof t.dropPos);
    }
    // While the model stays the same, an id of 0 does not wipe the one known before.
    if (changed || id > 0) {
      t.id = id;
      t.fromCurrent = fromCurrent;
    }
    t.model = wm;
    std::memcpy(t.lastPos, entity->origin, sizeof t.lastPos);
  }
}

// Who may have left a new world model here: a fresh drop, or a held grenade or bomb nearby.
void LearnWorldModel(const EntityRecord* entity, float now) {
  ModelRecord* model = entity->model;
  int index = entity->curState.modelIndex;
  bool substituted = false;
  std::string_view name = PreName(model, index, &substituted);
  bool learnable = false;
  // A model whose names already tell its weapon needs no vote, and neither does a standard one.
  if (GuessId(model, 'w', name, &learnable, substituted) != 0 || !learnable || MinModels_IsStandardModel(name)) return;
  int maxPlayers = MaxPlayers();
  for (int i = 1; i <= maxPlayers; ++i) {
    const WeaponTrack& t = g_mm.tracks[i];
    float age = now - t.deathTime;
    // Near a fresh death nothing is learned: the dead player's weapon id was cleared, so the model
    // cannot be tied to a weapon.
    if (age >= 0.0f && age < kDeathWindow && Distance(t.deathPos, entity->origin) <= kDeathReach) return;
  }
  int candidate = 0, weight = 0;
  for (int i = 1; i <= maxPlayers; ++i) {
    const WeaponTrack& t = g_mm.tracks[i];
    int id = 0, w = 0;
    float age = now - t.dropTime;
    if (t.dropId > 0 && age >= 0.0f && age < kDropWindow && Distance(t.dropPos, entity->origin) <= kDropReach) {
      // A dropped C4 lies in the world as the backpack, so the vote goes to that id.
      id = t.dropId == kWeaponC4 ? kWeaponBackpack : t.dropId;
      w = t.dropFromCurrent ? 2 : 1;
    } else if ((t.id == 4 || t.id == 6 || t.id == 9 || t.id == 25) &&
               Distance(t.lastPos, entity->origin) <= kDropReach) {
      id = t.id;
      w = 1;
    }
    if (id == 0) continue;
    // Two players pointing to different weapons make the model ambiguous, so no vote is cast. If
    // they agree, the higher weight counts and not the sum.
    if (candidate != 0 && candidate != id) return;
    candidate = id;
    if (w > weight) weight = w;
  }
  if (candidate != 0) MinModels_LearnVote(name, candidate, weight);
}

void WatchWorldModels(const EntityRecord* local, float now) {
  EngineFuncTable& e = Engine();
  int first = MaxPlayers() + 1;
  const EntityRecord* appeared[3];
  int count = 0;
  for (int index = first; index <= kLastEntity; ++index) {
    const EntityRecord* entity = e.entityByIndex(index);
    // The first missing entity ends the scan, so kLastEntity is only the upper limit.
    if (!entity) break;
    size_t slot = static_cast<size_t>(index - first);
    // Grows in steps of 64: slot 130 gives a size of 192. New slots hold 0, so the first model
    // index above 0 counts as a change.
    if (slot >= g_mm.entityModels.size()) g_mm.entityModels.resize((slot / kEntityStep + 1) * kEntityStep, 0);
    if (!IsCurrent(entity, local) || !entity->model || entity->model->type != 3) continue;
    int modelIndex = entity->curState.modelIndex;
    if (modelIndex == g_mm.entityModels[slot]) continue;
    // Noted before learning, so each change of model is examined once, even when the frame is
    // skipped for having too many.
    g_mm.entityModels[slot] = modelIndex;
    if (count < 3) appeared[count] = entity;
    ++count;
  }
  // Many models appear at once when a round restarts: nothing is learned from those.
  if (count >= 4) return;
  for (int i = 0; i < count; ++i) LearnWorldModel(appeared[i], now);
}

// The handler receives only the event arguments, so the table row is built into the function as a
// template argument. The vote comes first, then the handler that was registered.
template <int Row>
void EventWrapper(EventArgs* args) {
  MinModels_OnWeaponEvent(kEvents[Row].id, args);
  if (EventHandlerFn handler = g_mm.saved[Row]) handler(args);
}

template <int... Rows>
constexpr std::array<EventHandlerFn, sizeof...(Rows)> MakeWrappers(std::integer_sequence<int, Rows...>) {
  return {&EventWrapper<Rows>...};
}
// Built from the same count as kEvents, so kWrappers[row] always casts the vote for that row's id.
constexpr auto kWrappers = MakeWrappers(std::make_integer_sequence<int, kEventRows>{});

}  // namespace

// A value that does not fit the team falls back to 6 for team 1 and 4 for team 2: minT at 2 gives
// 6. Other teams give 0.
int MinModels_ForcedModelIndex(int team) {
  if (team == 1) {
    int v = g_client.cvars.minT ? FloatToInt(g_client.cvars.minT->value) : 6;
    return v == 1 || v == 5 || v == 6 || v == 8 || v == 11 ? v : 6;
  }
  if (team == 2) {
    int v = g_client.cvars.minCt ? FloatToInt(g_client.cvars.minCt->value) : 4;
    return v == 2 || v == 4 || v == 7 || v == 9 || v == 10 ? v : 4;
  }
  return 0;
}

void MinModels_HookEvent(const char* script, EventHandlerFn handler) {
  if (!Engine().hookEvent) return;
  if (script) {
    for (int row = 0; row < kEventRows; ++row) {
      if (strcasecmp(script, kEvents[row].script) != 0) continue;
      // Stored before the engine learns of the wrapper, so an event cannot arrive without its
      // handler. Hooking the same script again replaces the handler; scripts outside the table go
      // to the engine unwrapped.
      g_mm.saved[row] = handler;
      Engine().hookEvent(script, kWrappers[row]);
      return;
    }
  }
  Engine().hookEvent(script, handler);
}

void MinModels_OnWeaponEvent(int weaponId, EventArgs* args) {
  if (!args || !Enabled()) return;
  int player = args->entityIndex;
  if (player < 1 || player > MaxPlayers()) return;
  EngineFuncTable& e = Engine();
  const EntityRecord* local = e.localPlayer ? e.localPlayer() : nullptr;
  const EntityRecord* entity = e.entityByIndex ? e.entityByIndex(player) : nullptr;
  // Also turns away a missing entity or local player. A player outside the latest update may still
  // show the previous weapon's model.
  if (!IsCurrent(entity, local)) return;
  int wm = entity->curState.weaponModel;
  if (ModelRecord* m = ModelByIndex(wm)) MinModels_LearnVote(PreName(m, wm), weaponId, 1);
}

// A positive id with state 0 changes nothing; an id of 0 or less clears the held weapon.
void MinModels_NoteCurrentWeapon(int state, int weaponId) {
  if (weaponId <= 0) g_mm.currentWeapon = 0;
  else if (state != 0) g_mm.currentWeapon = weaponId;
}

void MinModels_NotePredictedWeapon(int weaponId) {
  g_mm.predictedWeapon = weaponId;
  g_mm.predictedTime = Now();
}

int MinModels_CurrentWeapon() { return g_mm.currentWeapon; }
int MinModels_PredictedWeapon() { return g_mm.predictedWeapon; }

// Gives 0 for a dead player, for spectating outside mode 4 and for an id outside 1 to 30.
int MinModels_CurrentWeaponId() {
  int id;
  if (SpectatorState.mode != 0) {
    id = SpectatorState.mode == 4 ? g_mm.currentWeapon : 0;
  } else {
    if (g_hud.m_health.m_iHealth < 1) return 0;
    float age = Now() - g_mm.predictedTime;
    // A prediction made at 20.0 counts until 20.5, after which the server's id takes over. A
    // negative age, from a clock that went back, also drops it.
    id = age >= 0.0f && age < kPredictedFresh ? g_mm.predictedWeapon : g_mm.currentWeapon;
  }
  if (id < 1 || id > 30) return 0;
  if (const char* className = HudWeaponClassName(id)) {
    std::string_view name(className);
    if (name.substr(0, 7) == "weapon_") name.remove_prefix(7);
    // The registered class name goes before the number, so a server that gives an id another
    // weapon is followed. The backpack is refused, as it cannot be held.
    int byName = MinModels_IdFromName(name);
    if (byName != 0 && byName != kWeaponBackpack) return byName;
  }
  return Weapon_ShortName(id) ? id : 0;
}

// Votes on the normalised name and, where one exists, on a shared key, so that related models can
// profit from the same vote. Unknown ids, shields, items and standard models are refused.
void MinModels_LearnVote(std::string_view name, int weaponId, int weight) {
  if (name.empty() || !Weapon_ShortName(weaponId)) return;
  if (Weapon_HasShield(name) || MinModels_IsStandardModel(name) || Weapon_IsItemName(name)) return;
  char normalised[kKeyBytes];
  size_t n = Weapon_Normalise(name, normalised, sizeof normalised);
  std::string_view key(normalised, n);
  bool changed = VoteOn(key, weaponId, weight);
  // C4 and backpack votes stay with the exact name and do not spread through the shared key.
  if (weaponId != kWeaponC4 && weaponId != kWeaponBackpack) {
    char shared[kKeyBytes];
    size_t s = Weapon_SharedKey(key, shared, sizeof shared);
    if (s > 0 && VoteOn(std::string_view(shared, s), weaponId, weight)) changed = true;
  }
  // The whole cache goes, because a shared key may decide the id of several names.
  if (changed) g_mm.idCache.clear();
}

int MinModels_LearnedId(std::string_view key) {
  auto it = g_mm.votes.find(key);
  return it == g_mm.votes.end() ? 0 : it->second.Learned();
}

int MinModels_WeaponIdForModel(ModelRecord* model, char prefix, int modelIndex) {
  if (!model) return 0;
  bool substituted = false;
  std::string_view name = PreName(model, modelIndex, &substituted);
  char key[kKeyBytes];
  std::string_view cacheKey = PrefixKey(prefix, name, key);
  auto cached = g_mm.idCache.find(cacheKey);
  if (cached != g_mm.idCache.end()) return cached->second;
  bool learnable = false;
  int id = GuessId(model, prefix, name, &learnable, substituted);
  if (id == 0 && learnable) {
    // The votes carry no prefix letter, so what was learned from one kind of model also serves the
    // others.
    std::string_view normalised = cacheKey.substr(1);
    id = MinModels_LearnedId(normalised);
    if (id == 0) {
      char shared[kKeyBytes];
      size_t s = Weapon_SharedKey(normalised, shared, sizeof shared);
      if (s > 0) id = MinModels_LearnedId(std::string_view(shared, s));
    }
    if (id == kWeaponBackpack && prefix != 'w') id = 0;
  }
  g_mm.idCache.emplace(std::string(cacheKey), id);
  return id;
}

ModelRecord* MinModels_ReplaceWeaponModel(EntityRecord* entity, ModelRecord* model) {
  if (!entity || !model || !Enabled()) return model;
  int index = entity->curState.modelIndex;
  bool substituted = false;
  std::string_view name = PreName(model, index, &substituted);
  if (Weapon_HasShield(name)) return model;
  EntityRecord* viewModel = Engine().viewModel ? Engine().viewModel() : nullptr;
  if (entity == viewModel) {
    if (HoldsShield()) return model;
    // A replaceable view model follows the held weapon, whatever its name says. Any other is
    // swapped only for the weapon its own name or votes give.
    int id = IsReplaceable(name, index) ? MinModels_CurrentWeaponId() : MinModels_WeaponIdForModel(model, 'v', index);
    return ReplaceWithStandard(id, 'v', model, name);
  }
  // Player entities keep their model here; the weapon in their hands goes through
  // MinModels_ResolveModelName.
  if (entity->player || !IsReplaceable(name, index)) return model;
  int id = MinModels_WeaponIdForModel(model, 'w', index);
  if (id > 0 || !substituted) return ReplaceWithStandard(id, 'w', model, name);
  return nullptr;  // the engine put something in its place that we cannot name: better nothing
}

// Does for the weapon models of players what MinModels_ReplaceWeaponModel does for those in the
// world. Null means a substituted model that no id could be found for.
ModelRecord* MinModels_ResolveModelName(ModelRecord* model, int modelIndex) {
  if (!model || !Enabled()) return model;
  bool substituted = false;
  std::string_view name = PreName(model, modelIndex, &substituted);
  if (Weapon_HasShield(name) || !IsReplaceable(name, modelIndex)) return model;
  int id = MinModels_WeaponIdForModel(model, 'p', modelIndex);
  if (id > 0 || !substituted) return ReplaceWithStandard(id, 'p', model, name);
  return nullptr;
}

void MinModels_Frame() {
  ModelRecord* world = ModelByIndex(1);
  std::string_view worldName = world ? FieldText(world->name, sizeof world->name) : std::string_view();
  // Model 1 is the world, so a changed name means a new level. This comes before the Enabled test,
  // so stale tracks are cleared even while the feature is off.
  if (!Equal(worldName, g_mm.worldName)) {
    Keep(g_mm.worldName, worldName);
    ClearLevel();
  }
  if (!world || !Enabled()) return;
  EngineFuncTable& e = Engine();
  const EntityRecord* local = e.localPlayer ? e.localPlayer() : nullptr;
  // The watchers below call entityByIndex without testing it again.
  if (!local || !e.entityByIndex) return;
  float now = Now();
  WatchViewModel(local, now);
  // Must run before WatchWorldModels, so that a weapon dropped in this frame is already recorded
  // when its world model is examined.
  TrackPlayers(local, now);
  WatchWorldModels(local, now);
}

void MinModels_ListCommand() {
  EngineFuncTable& e = Engine();
  e.conPrintf("%s^5orza_minmodels_weapons ^8| %s^7\n", kExtTag, Enabled() ? "^21" : "^10");
  int id = MinModels_CurrentWeaponId();
  const char* shortName = Weapon_ShortName(id);
  const char* className = HudWeaponClassName(id);
  e.conPrintf("  ^8current weapon: ^2%s ^8(id ^3%d^8, classname ^7%s^8)^7\n", shortName ? shortName : "-", id,
              className ? className : "-");
  const EntityRecord* vm = e.viewModel ? e.viewModel() : nullptr;
  char viewName[kNameBytes] = "-";
  if (vm && vm->model) {
    std::string_view name = PreName(vm->model, vm->curState.modelIndex);
    if (!name.empty()) Keep(viewName, name);
  }
  e.conPrintf("  ^8view model: ^7%s^7\n", viewName);
  if (g_mm.votes.empty()) {
    e.conPrintf("  ^3nothing learned yet^7\n");
    return;
  }
  for (const auto& [key, votes] : g_mm.votes) {
    char counts[1024];
    size_t used = 0;
    counts[0] = '\0';
    for (int k = 1; k < kWeaponIdCount; ++k) {
      if (votes.counts[k] == 0 || !Weapon_ShortName(k)) continue;
      int n = std::snprintf(counts + used, sizeof counts - used, " %s:%d", Weapon_ShortName(k), votes.counts[k]);
      // Stops when the buffer is full, before `used` could pass its end and make the remaining
      // size wrap around.
      if (n < 0 || static_cast<size_t>(n) >= sizeof counts - used) break;
      used += static_cast<size_t>(n);
    }
    const char* learned = Weapon_ShortName(votes.Learned());
    e.conPrintf("  ^7%s ^8-> ^2%s  ^8(%s )^7\n", key.c_str(), learned ? learned : "?", counts);
  }
}

void MinModels_RegisterCvars() {
  // Stores the record at once, so Enabled need not search for it.
  g_mm.enabled = Engine().registerCvar("orza_minmodels_weapons", "0", kExtCvarFlags);
  Engine().addCommand("orza_minmodels_weapons_list", MinModels_ListCommand);
}

// Drops the learned votes and the saved event handlers too, so the wrappers call no handler until
// MinModels_HookEvent has run again.
void MinModels_Forget() { g_mm = MinModelsState{}; }
