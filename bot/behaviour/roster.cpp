// The bot roster: look-ups, queueing, kicking, killing, filling, listing and the roster's notices.
#include "behaviour/roster.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/query_hook.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "support/hash_map.h"

namespace bot {

namespace {

float WallSeconds() { return query::WallSeconds(); }

// Buy-team values per mode, in the weapon order of the table below; -1 elsewhere.
constexpr const char* kModeWeapons[26] = {"knife", "usp",    "glock18", "deagle", "p228",  "elite", "fiveseven",
                                          "m3",    "xm1014", "mp5navy", "tmp",    "p90",   "mac10", "ump45",
                                          "ak47",  "sg552",  "m4a1",    "galil",  "famas", "aug",   "scout",
                                          "awp",   "g3sg1",  "sg550",   "m249",   "shield"};
constexpr int8_t N = -1;
// Rows follow kModeNames and columns follow kModeWeapons, so reordering either list means
// reordering both tables. Mode 3 reads row 2, where m3 in column 7 has the value 1.
constexpr int8_t kStandardTeams[7][26] = {
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},  // knife
    {N, N, N, 1, 1, 0, 0, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},  // pistol
    {N, N, N, N, N, N, N, 1, 1, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},  // shotgun
    {N, N, N, N, N, N, N, N, N, 2, 1, 2, 0, 2, N, N, N, N, N, N, N, N, N, N, 2, N},  // machine gun
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, 0, 0, 1, 0, 1, 1, N, N, N, N, N, N},  // rifle
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, 1, 1, 0, 2, N},  // sniper
    {N, N, N, 2, 2, 0, 1, 2, 2, 2, 1, 2, 0, 2, 0, 0, 1, 0, 1, 1, 2, 2, 0, 1, 2, 1},  // standard
};
// Laid out like the table above, but written to team_as. For the same mode 3, m3 has the value 0
// here.
constexpr int8_t kAsTeams[7][26] = {
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
    {N, N, N, 1, 1, 0, 0, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
    {N, N, N, N, N, N, N, 0, 0, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
    {N, N, N, N, N, N, N, N, N, 1, 0, 1, 2, 1, N, N, N, N, N, N, N, N, N, N, 0, N},
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, 0, N, 1, 0, 2, 2, N, N, N, N, N, N},
    {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, 0, 0, N, 2, N},
    {N, N, N, 1, 1, 0, 1, 0, 0, 1, 0, 1, 2, 1, 0, N, 1, 0, 2, 2, 0, 0, N, 0, 2, 2},
};
constexpr const char* kModeNames[7] = {"Knife", "Pistol", "Shotgun", "Machine Gun", "Rifle", "Sniper", "Standard"};

// FNV-1a in 32 bits. Equal names give equal hashes, which keeps a bot's generated id the same from
// call to call. The text must not be null.
uint32_t NameHash(const char* text) {
  uint32_t h = 2166136261u;
  for (; *text != '\0'; ++text) h = (h ^ static_cast<uint8_t>(*text)) * 16777619u;
  return h;
}

}  // namespace

// Drops control characters, double quotes and semicolons, which would end a quoted argument or
// start a new command on a console line. Bo"b; becomes Bob, and null gives an empty string.
String SanitizeBotName(const char* name) {
  String out;
  if (name == nullptr) return out;
  for (const char* p = name; *p != '\0'; ++p) {
    // The unsigned type keeps bytes from 0x80 up. As signed values they would be negative, fall
    // under the 0x20 test, and UTF-8 names would lose their non-ASCII letters.
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7f || c == '"' || c == ';') continue;
    char one[2] = {static_cast<char>(c), '\0'};
    out.append(one);
  }
  return out;
}

BotRoster& BotRoster::instance() {
  static BotRoster r;
  return r;
}

BotRoster::~BotRoster() {
  // The list must be empty before the bots' nodes go.
  while (bots.head() != nullptr) bots.unlink(*bots.head());
  ownedBots.clear();
}

// Entity indices 1 to 32 map to slots 0 to 31. Index 0 and anything above 32 give null before the
// array is touched.
Bot* BotRoster::FindBot(const Edict* entity) const {
  int index = game().EntityIndex(entity);
  if (index < 1 || index > 32) return nullptr;
  return slots[index - 1];
}

Bot* BotRoster::FindBotByIndex(int index) const {
  // The range is checked before the index is added to the world pointer, so no entity address is
  // formed from an arbitrary number.
  if (index <= 0 || index > 32) return nullptr;
  Game& g = game();
  const Edict* e = nullptr;
  if (g.world != nullptr) e = g.world + index;
  else if (engine().has<EngineSlot::EntityOfEntIndex>()) e = engine().call<EngineSlot::EntityOfEntIndex>(index);
  return FindBot(e);
}

// The offsets form three bands that cannot overlap for indices below 1024: idle bots, busy bots,
// then entities that are not bots. Idle bot 5 gives 5, the same bot carrying the bomb gives 1029,
// and a human at 7 gives 2055. The index keeps values within a band distinct.
int32_t BotRoster::GetBotPriority(const Edict* entity) const {
  int index = game().EntityIndex(entity);
  if (index < 0) index = 0;
  const Bot* b = FindBot(entity);
  if (b == nullptr) return index + 2048;
  // An empty task list counts as the normal task, since last() needs an element.
  int32_t task = b->tasks.empty() ? kTaskNormal : b->tasks.last().kind;
  bool busy = b->hasBomb || b->isVip || b->hasHostages || b->onJumpLink || !b->collisionWaitDeadline.passed() ||
              task == kTaskMoveTo || task == kTaskCamp || task == kTaskSeekCover || task == kTaskHide;
  return busy ? index + 1024 : index;
}

// A request without a name takes the oldest saved profile, if saving is on. With save_bots at 2
// the profile replaces the other settings too; any other positive value takes only the name. The
// manual flag stays the caller's, because Maintain treats the two kinds differently.
void BotRoster::QueueBotCreation(BotRequest request) {
  int32_t save = cv("save_bots").int_value();
  if (save > 0 && request.name.empty() && !savedProfiles.empty()) {
    BotRequest profile = savedProfiles.pop_front();
    request.name = std::move(profile.name);
    if (save == 2) {
      request.difficulty = profile.difficulty;
      request.personality = profile.personality;
      request.team = profile.team;
      request.model = profile.model;
      request.difficultyGiven = profile.difficultyGiven;
    }
  }
  creationQueue.push_back(std::move(request));
}

void BotRoster::QueueRequest(bool manual) {
  BotRequest r;
  r.manual = manual;
  QueueBotCreation(std::move(r));
}

// Null, empty and "*" all mean no preference, stored as -1. The arguments "*", "3", "", "2" and
// null give an unnamed request with difficulty 3, team 1, and -1 for personality and model.
void BotRoster::AddBotFromArguments(const char* name, const char* difficulty, const char* personality, const char* team,
                                    const char* model) {
  auto any = [](const char* t) { return t == nullptr || t[0] == '\0' || std::strcmp(t, "*") == 0; };
  BotRequest r;
  r.manual = true;
  r.difficulty = any(difficulty) ? -1 : std::atoi(difficulty);
  r.personality = any(personality) ? -1 : std::atoi(personality);
  r.model = any(model) ? -1 : std::atoi(model);
  r.team = -1;
  if (!any(team)) {
    int t = std::atoi(team);
    // The argument counts teams from 1, while the roster uses 0 and 1.
    r.team = t == 1 ? 0 : t == 2 ? 1 : -1;
  }
  if (!any(name)) r.name.assign(name);
  // Only 0 to 4 counts as a given difficulty. BalanceDifficulty reads this flag when
  // difficulty_lock is on.
  r.difficultyGiven = r.difficulty >= 0 && r.difficulty <= 4;
  QueueBotCreation(std::move(r));
}

// Returns 3 when the entity is invalid or has no client entry. Callers compare the result with 0
// and 1, so 3 falls on neither team.
int32_t BotRoster::TeamOf(const Edict* entity) {
  if (!game().IsValidEntity(entity)) return 3;
  ClientEntry* e = ClientTable::instance().find(entity);
  return e != nullptr ? e->team : 3;
}

void BotRoster::CountTeams(int32_t counts[2], bool humans_only) {
  counts[0] = counts[1] = 0;
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if ((e.flags & kClientUsed) == 0 || e.entity == nullptr) continue;
    if (humans_only && (e.flags & kClientBot) != 0) continue;
    if (e.team == 0 || e.team == 1) ++counts[e.team];
  }
}

int32_t BotRoster::CountHumans() {
  int32_t n = 0;
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if (e.entity != nullptr && (e.flags & kClientUsed) != 0 && (e.flags & kClientBot) == 0) ++n;
  }
  return n;
}

// Prefers a dead bot, then the one with the fewest frags; chance decides only when neither search
// finds one. Here team 3 means any team. Returns false if no bot qualifies.
bool BotRoster::KickRandom(bool decreaseQuota, int32_t team) {
  // A released bot stays listed until the engine drops its client; kicking it again would do nothing.
  auto of_team = [team](Bot* b) { return !b->released && (team == 3 || TeamOf(b->entity) == team); };
  Bot* chosen = nullptr;
  // The first dead bot in list order is taken, since its leaving costs the round least.
  for (Bot* b : bots)
    if (!b->alive && of_team(b)) {
      chosen = b;
      break;
    }
  if (chosen == nullptr) {
    float lowest = 10000000.0f;
    for (Bot* b : bots)
      if (of_team(b) && b->entity->v.frags < lowest) {
        lowest = b->entity->v.frags;
        chosen = b;
      }
  }
  // Reached when no candidate's frags compare below the starting bound of 10000000. An empty list
  // must return before the draw, whose upper bound would be -1.
  if (chosen == nullptr) {
    tstd::Array<Bot*> all;
    for (Bot* b : bots)
      if (of_team(b)) all.push(b);
    if (all.length() == 0) return false;
    chosen = all[static_cast<size_t>(random.get_int(0, static_cast<int32_t>(all.length()) - 1))];
  }
  // Without lowering the quota, the next quota pass would add a bot to replace this one.
  if (decreaseQuota) {
    int32_t quota = cv("quota").int_value() - 1;
    cv("quota").set(static_cast<float>(quota > 0 ? quota : 0));
  }
  chosen->KickBot(false);
  return true;
}

// Picks the larger team, counting humans as well as bots. With 5 against 3 it tries team 0 first,
// but if those five are all human it falls back to a bot from any team. A tie goes straight to any
// team.
bool BotRoster::KickRandomForBalance(bool decreaseQuota) {
  int32_t counts[2];
  CountTeams(counts, false);
  int32_t team = counts[0] > counts[1] ? 0 : counts[1] > counts[0] ? 1 : 3;
  if (KickRandom(decreaseQuota, team)) return true;
  return team != 3 && KickRandom(decreaseQuota, 3);
}

// Without kickNow only the queue is emptied and the bots stay. If the quota was also reset, the
// quota pass then removes them one at a time.
void BotRoster::RemoveAll(bool kickNow, bool resetQuota, bool silent) {
  if (!silent && cv("quota").value() > 0.0f && count() > 0) control().PrintReply("Bots are removed from server.");
  if (resetQuota) cv("quota").set(0.0f);
  // Old profiles must go, or the next unnamed request would bring back a removed bot.
  if (cv("save_bots").value() > 0.0f) savedProfiles.clear();
  if (kickNow) {
    for (Bot* b : bots)
      if (game().IsValidEntity(b->entity)) b->KickBot(true);
    creationQueue.clear();
    // Holds the quota pass back for a second so that it does not refill the server while the
    // kicked bots are leaving.
    quotaPauseDeadline.set(1.0f);
    quotaPauseDeadline.duration = 1.0f;
  } else {
    creationQueue.clear();
  }
}

// Kills through damage from a shared trigger_hurt entity, dressed up for each victim, so the death
// runs through the game's own touch code. If that entity cannot be had, KillPlayer is used
// instead.
void BotRoster::KillBot(Bot* b) {
  Game& g = game();
  if (b == nullptr || !g.IsAlive(b->entity)) return;
  GameLibraryTables* t = game_link().tables;
  EntityApiFunctions* api = t != nullptr ? t->entity_api : nullptr;
  // The entity is kept in hurtEntity and reused for later kills. It is created again only when it
  // is no longer valid.
  if (!g.IsValidEntity(hurtEntity) && engine().has<EngineSlot::CreateNamedEntity>() &&
      engine().has<EngineSlot::AllocString>()) {
    hurtEntity = engine().call<EngineSlot::CreateNamedEntity>(engine().call<EngineSlot::AllocString>("trigger_hurt"));
    if (g.IsValidEntity(hurtEntity)) {
      EntityVars& v = hurtEntity->v;
      v.dmg = 9999999.0f;
      v.dmg_take = 1.0f;
      v.dmgtime = 2.0f;
      v.effects |= kEffectNoDraw;
      // Placed far outside any map so that no player walks into it; the kill calls its touch
      // function directly.
      v.origin[0] = v.origin[1] = v.origin[2] = -9999999.0f;
      if (api != nullptr)
        if (auto spawn = api->get<EntitySlot::Spawn>()) spawn(hurtEntity);
    }
  }
  if (!g.IsValidEntity(hurtEntity)) {
    hurtEntity = nullptr;
    g.KillPlayer(b->entity);
    return;
  }
  EntityVars& v = hurtEntity->v;
  // The knife stands in when the bot's current weapon is not in the configured table.
  const char* weapon = "weapon_knife";
  for (size_t i = 0; i < config().weapons.length(); ++i)
    if (config().weapons[i].id == b->currentWeapon) weapon = config().weapons[i].name.data;
  // The trigger takes the weapon's class name, so the game sees the damage coming from that
  // weapon.
  if (engine().has<EngineSlot::AllocString>()) v.classname = engine().call<EngineSlot::AllocString>(weapon);
  v.dmg_inflictor = b->entity;
  // Scaled to the victim so that armour cannot absorb enough to save it: 100 health and 50 armour
  // give 600.
  v.dmg = 4.0f * (b->entity->v.armorvalue + b->entity->v.health);
  if (api != nullptr) {
    if (auto key_value = api->get<EntitySlot::KeyValue>()) {
      KeyValueData pair{g.ClassName(hurtEntity), "damagetype", "16", 0};
      key_value(hurtEntity, &pair);
    }
    // Applies the damage, so it must come after the fields and the key value are set.
    if (auto touch = api->get<EntitySlot::Touch>()) touch(hurtEntity, b->entity);
  }
}

// Team -1 means all bots; otherwise the value is 0 or 1 as TeamOf returns it, not the 1 and 2 that
// FillServer takes.
void BotRoster::KillAll(int32_t team, bool silent) {
  for (Bot* b : bots)
    if (team == -1 || TeamOf(b->entity) == team) KillBot(b);
  if (!silent) control().PrintReply("All bots died...");
}

// Queues manual requests, so the bots appear one by one as Maintain works through the queue, and
// each success raises the quota. Here team 1 and 2 name the sides, and any other value leaves the
// choice open.
void BotRoster::FillServer(int32_t team, int32_t personality, int32_t difficulty, int32_t count) {
  int32_t max_clients = engine().globals() != nullptr ? engine().globals()->max_clients : 0;
  int32_t humans = CountHumans();
  int32_t limit = max_clients;
  if (cv("autovacate").value() > 0.0f) {
    limit = max_clients - cv("autovacate_keep_slots").int_value();
    if (!game().IsDedicatedServer()) limit -= humans;
  }
  int32_t bots_now = static_cast<int32_t>(this->count());
  if (bots_now >= limit - humans) return;
  // Filling one side would trip the team limits, and Maintain drops the whole queue when a
  // creation reports a stacked team.
  if (team == 1 || team == 2) {
    cv("mp_limitteams").set(0.0f);
    cv("mp_autoteambalance").set(0.0f);
  }
  int32_t n = limit - bots_now - humans;
  int32_t requests = count == -1 ? n : count;
  // One place is always left free. Without autovacate, 16 places with 2 humans and 3 bots give n =
  // 11, so at most 10 requests are queued. A count of 4 queues 4, and a count of -1 asks for as
  // many as fit.
  if (requests > n - 1) requests = n - 1;
  for (int32_t i = 0; i < requests; ++i) {
    BotRequest r;
    r.manual = true;
    r.team = team == 1 ? 0 : team == 2 ? 1 : -1;
    r.personality = personality;
    r.difficulty = difficulty;
    r.model = 0;
    r.difficultyGiven = difficulty >= 0 && difficulty <= 4;
    QueueBotCreation(std::move(r));
  }
  control().PrintReply("Fill server with %s bots...", team == 1 ? "Terrorists" : team == 2 ? "CTs" : "Random");
}

void BotRoster::ListBots() {
  Control& c = control();
  c.PrintReply("%-3.5s\t%-19.16s\t%-10.12s\t%-3.4s\t%-3.4s\t%-3.4s\t%-3.6s\t%-3.5s\t%-3.8s", "index", "name",
               "personality", "team", "difficulty", "frags", "deaths", "alive", "timeleft");
  bool rotate = cv("rotate_bots").value() > 0.0f;
  for (Bot* b : bots) {
    const char* personality = b->personality == 1 ? "rusher" : b->personality == 0 ? "normal" : "careful";
    int32_t t = TeamOf(b->entity);
    const char* team = t == 0 ? "TE" : t == 1 ? "CT" : t == 2 ? "SP" : "UN";
    String left;
    if (rotate) {
      // A negative timer time means it is not running, shown as a huge negative number of seconds.
      float remaining = b->stayTimer.time < 0.0f ? -1000000000.0f : b->stayTimer.time - tstd::engine_time();
      left.assignf("%-3.0f secs", remaining);
    } else {
      left.assign("unlimited");
    }
    c.PrintReply("[%-2.1d]\t%-22.16s\t%-10.12s\t%-3.4s\t%-3.1d\t%-3.1d\t%-3.1d\t%-3.4s\t%s", b->index,
                 game().NetName(b->entity), personality, team, b->difficulty, static_cast<int32_t>(b->entity->v.frags),
                 b->deaths, b->alive ? "yes" : "no", left.c_str());
  }
  c.PrintReply("%d bots", static_cast<int32_t>(count()));
}

// Modes 1 to 7 select rows 0 to 6, and any other number selects the last, standard row. Weapons
// are matched by full class name such as "weapon_ak47", so configured weapons outside the list
// keep their values.
void BotRoster::SetWeaponMode(int32_t mode) {
  int m = mode >= 1 && mode <= 7 ? mode - 1 : 6;
  tstd::Array<WeaponInfo>& weapons = config().weapons;
  for (int w = 0; w < 26; ++w) {
    String name("weapon_");
    name.append(kModeWeapons[w]);
    for (size_t i = 0; i < weapons.length(); ++i) {
      if (!weapons[i].name.equals(name.c_str())) continue;
      weapons[i].team_standard = kStandardTeams[m][w];
      weapons[i].team_as = kAsTeams[m][w];
    }
  }
  // Set only for the knife row and reset to 0 by each other mode, so changing modes undoes it.
  cv("jasonmode").set(m == 0 ? 1.0f : 0.0f);
  control().PrintReply("%s weapon mode selected.", kModeNames[m]);
}

// Runs for humans as well as bots: only the middle part needs a bot, while the client table, graph
// editor and console clean-up at the end apply to both. The bot is found by its entity variables,
// not through the slots.
void BotRoster::OnClientDisconnect(Edict* entity) {
  Bot* found = nullptr;
  for (Bot* b : bots)
    if (entity != nullptr && b->entityVars == &entity->v) found = b;
  if (found != nullptr) {
    // The slot is emptied before Release, so from here on FindBot no longer returns this bot.
    if (found->index >= 0 && found->index < 32) slots[found->index] = nullptr;
    found->Release(false);
    int32_t save = cv("save_bots").int_value();
    // Bots that rotation took out are not saved. With save_bots at 1 the zeroes are only
    // placeholders, because QueueBotCreation then reads just the name.
    if (!found->rotatedOut && save > 0) {
      BotRequest profile;
      profile.manual = false;
      profile.name.assign(game().NetName(found->entity));
      profile.model = 0;
      profile.team = 0;
      profile.personality = 0;
      profile.difficulty = 0;
      if (save == 2) {
        profile.difficulty = found->difficulty;
        profile.personality = found->personality;
        ClientEntry* e = ClientTable::instance().find(found->entity);
        profile.team = e != nullptr ? e->compare_team : 3;
        profile.model = found->wantedModel;
        profile.difficultyGiven = found->difficultyGiven;
      }
      savedProfiles.push_back(std::move(profile));
    }
    // The list node is part of the bot, so it must be unlinked before the erase below destroys the
    // bot.
    bots.unlink(found->node);
    for (size_t i = 0; i < ownedBots.length(); ++i)
      if (ownedBots[i].get() == found) {
        ownedBots.erase(i);
        break;
      }
  }
  // Publishes a new snapshot, because the previous one still lists the bot that left.
  if (found != nullptr) PublishPlayTimes();
  ClientTable::instance().Refresh();
  // Clears the pointer so that the graph does not keep a departed client as its editor.
  if (graph().editor == entity) graph().editor = nullptr;
  control().ForgetClient(entity);
}

// Sets round_ended, which stops CheckAutoKill from arming or firing. The rest is chatter in radio
// mode 2, and at most one bot speaks.
void BotRoster::OnRoundWon(int32_t team) {
  lastWinnerTeam = team;
  GameState::instance().round_ended = true;
  if (cv("radio_mode").int_value() != 2) return;
  for (Bot* b : bots) {
    if (!b->alive) continue;
    if (b->team == team) b->PushChatterMessage(GameState::instance().round_middle > tstd::engine_time() ? 67 : 52);
    break;
  }
}

// Team state is cleared before the bots' own NewRound runs, so nothing they record there is wiped
// again by this reset.
void BotRoster::OnNewRound() {
  UpdateTeamEconomics(0, false);
  UpdateTeamEconomics(1, false);
  for (TeamState& t : teams) {
    t.objectiveCallMade = false;
    t.chatterFlag = false;
    t.bombSiteKnown = false;
    t.lastMessageTime = 0.0f;
    t.lastAllowedTime = 0.0f;
    for (float& c : t.categoryTimes) c = 0.0f;
    for (Sighting& s : t.sightings) s = Sighting();
    // The value -1 cannot be mistaken for a call made at time 0.
    for (float& c : t.enemyCallTimes) c = -1.0f;
  }
  chatterScanDeadline.clear();
  lastBotChatTime = -1.0f;
  roundEventFlags = 6;
  for (Bot* b : bots) b->NewRound();
  for (int i = 1; i < ClientTable::kSlots; ++i) ClientTable::instance().entry(i).radio_menu = 0;
  graph().round_marker = 0;
  // A deadline armed in the last round would otherwise go off in this one.
  autokillDeadline.clear();
  behaviourRoundFlag = false;
  Practice::instance().Update();
}

// The order matters: bots are released while still listed, unlinked while their nodes exist, and
// only then destroyed. The slots are cleared last because they hold plain pointers to those bots.
// The final publish replaces the play times with an empty list.
void BotRoster::ResetForLevel() {
  quotaPauseDeadline.clear();
  lastWinnerTeam = -1;
  for (Bot* b : bots) b->Release(false);
  while (bots.head() != nullptr) bots.unlink(*bots.head());
  ownedBots.clear();
  for (Bot*& s : slots) s = nullptr;
  PublishPlayTimes();
}

// Returns null for anything that is not a bot. The text lives in a member that the next call
// overwrites, so a caller that keeps it must copy it.
const char* BotRoster::GetFakeAuthId(const Edict* entity) {
  Bot* b = FindBot(entity);
  if (b == nullptr || b->entity != entity) return nullptr;
  if (cv("enable_fake_skyportids").value() > 0.0f && game().IsValidPlayer(entity)) {
    uint32_t h = NameHash(game().NetName(entity));
    // The mask keeps the middle 16 bits, so the number is never negative and a name always gets
    // the same id. A hash of 0x12345678 becomes 0x00345600, printed as 3429888. Different names
    // can share an id, as only 65536 values exist.
    authIdText.assignf("SKYPORT_0:1:%d", static_cast<int32_t>(h & 0x00FFFF00u));
  } else {
    authIdText.assign("BOT");
  }
  return authIdText.c_str();
}

namespace {

// A new fake play time when the old one ran out (or never began).
void RefreshPlayTime(Bot* b, float t) {
  float played = t - b->playTimeStart;
  if (played > b->playTimeLength || played <= 0.0f) {
    // Gives 30 to 240 minutes, in seconds; a draw of 0.5 gives (105 + 30) * 60 = 8100.
    b->playTimeLength = (b->random.get_float(0.0f, 1.0f) * 210.0f + 30.0f) * 60.0f;
    // The start is set back by 20 to 80 percent of the length, so the bot seems to have been
    // playing for a while already. With 8100 seconds and a draw of 0.5 it lies 4050 seconds in the
    // past.
    b->playTimeStart = t - (b->random.get_float(0.0f, 1.0f) * 0.6f + 0.2f) * b->playTimeLength;
  }
}

}  // namespace

// Only the start is stored, so the reported time grows with the clock between calls until
// RefreshPlayTime draws a new one. Without a matching bot the caller's fallback is returned.
float BotRoster::GetFakePlayTime(const char* name, float fallback) {
  if (name == nullptr) return fallback;
  for (Bot* b : bots) {
    const char* own = game().NetName(b->entity);
    size_t n = std::strlen(own);
    // The bot's name must be the beginning of the given name, so text following it does not
    // prevent a match. The first match in list order answers.
    if (std::strlen(name) < n || std::strncmp(name, own, n) != 0) continue;
    float t = WallSeconds();
    RefreshPlayTime(b, t);
    return t - b->playTimeStart;
  }
  return fallback;
}

// Copies names and start times into a fixed array so that the send hook need not walk the bot
// list. It has to run again whenever bots leave.
void BotRoster::PublishPlayTimes() {
  PlayTimeSnapshot::Entry entries[PlayTimeSnapshot::kMaxBots];
  size_t count = 0;
  float t = WallSeconds();
  for (Bot* b : bots) {
    if (count == PlayTimeSnapshot::kMaxBots) break;
    // The redraws stay here, on the server thread; the send hook only reads.
    RefreshPlayTime(b, t);
    PlayTimeSnapshot::Entry& e = entries[count++];
    const char* own = b->entity != nullptr ? game().NetName(b->entity) : "";
    std::strncpy(e.name, own != nullptr ? own : "", sizeof e.name - 1);
    e.start = b->playTimeStart;
  }
  QueryHook::instance().play_times.Publish(entries, count);
}

// True only when a callback is set and returns a value other than zero.
bool BotRoster::SendEvent(const RosterEvent& event) const {
  return chatEventCallback != nullptr && chatEventCallback(&event) != 0;
}

// Works in order through the killer's team, the victim's team, the killer and the victim. The
// first two are skipped for team kills, while the bookkeeping for the two players involved always
// runs.
void BotRoster::OnKill(Edict* killer, Edict* victim) {
  Game& g = game();
  int32_t killer_team = TeamOf(killer), victim_team = TeamOf(victim);
  // Also true for a suicide, and when neither side has a team, since TeamOf then returns 3 for
  // both.
  bool team_kill = killer_team == victim_team;
  tstd::Vec3D killer_origin = g.GetEntityOrigin(killer);
  if (!team_kill && cv("radio_mode").int_value() == 2) {
    // One teammate of the killer that sees the victim comments on the kill.
    tstd::Vec3D target = g.GetEntityOrigin(victim);
    for (Bot* b : bots) {
      if (b->entity == killer || !b->alive || TeamOf(b->entity) != killer_team) continue;
      const EntityVars& v = b->entity->v;
      tstd::Vec3D eyes(v.origin[0] + v.view_ofs[0], v.origin[1] + v.view_ofs[1], v.origin[2] + v.view_ofs[2]);
      TraceResult tr;
      g.TraceLine(eyes, target, 3, b->entity, tr);
      // A fraction below 1 means that something stopped the trace between the bot's eyes and the
      // victim.
      if (tr.fraction < 1.0f || tr.startsolid != 0 || tr.allsolid != 0) continue;
      // A human killer always gets a comment. For a bot killer two draws must succeed: a
      // radioObeyPercent of 60 gives 0.6 * 0.5, or 30 percent.
      if (!g.IsFakeClient(killer)) b->PushChatterMessage(76);
      else if (tstd::RandomInstance().get_int(0, 99) < b->radioObeyPercent && tstd::RandomInstance().get_int(0, 1) == 0)
        b->PushChatterMessage(77);
      // Ends the search at the first witness, even when the draws kept it silent.
      break;
    }
  }
  if (!team_kill) {
    // Revenge: able bots of the victim's team that see the killer take it as their enemy.
    for (Bot* b : bots) {
      // Only difficulties 3 and 4 react. Bots that saw an enemy within the last two seconds or
      // already have a valid one are passed over, so a fight in progress is not interrupted.
      if (!b->alive || TeamOf(b->entity) != victim_team || b->difficulty <= 2) continue;
      if (b->enemySeenTime.elapsed() <= 2.0f) continue;
      if (g.IsValidEntity(b->enemy) || g.IsValidEntity(b->lastEnemy)) continue;
      if (!g.CanSeePoint(b->entity, killer_origin)) continue;
      b->enemy = b->lastEnemy = killer;
      b->lastEnemyOrigin = killer_origin;
      b->enemySeenTime.start();
    }
    // The sighting goes to the victim's whole team, whether or not a bot saw the killer.
    if (g.IsValidPlayer(killer) && g.IsAlive(killer) && (killer->v.flags & kFlagDormant) == 0)
      RecordTeamSighting(victim_team, killer, killer_origin, 1);
  }
  if (Bot* k = FindBot(killer)) {
    k->lastVictim = victim;
    k->lastVictimPosition = g.GetEntityOrigin(victim);
    k->lastVictimTime = tstd::engine_time();
    tstd::Vec3D d = k->lastVictimPosition - killer_origin;
    // Compares squared distances, 147456 being 384 squared, which saves a square root. A kill 300
    // units away on both x and y gives 180000, so the killer pauses for 1 to 2 seconds; 300 and
    // 200 give 130000 and no pause.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 147456.0f) k->pauseDeadline.set(1.0f + k->random.get_float(0.0f, 1.0f));
  }
  if (Bot* v = FindBot(victim)) {
    RosterEvent event;
    event.kind = 1;
    event.subject = g.EntityIndex(victim);
    event.other = g.EntityIndex(killer);
    event.fromBot = 1;
    SendEvent(event);
    v->HandleResetHUD();
    // Written after HandleResetHUD, so the bot ends up marked dead whatever that reset did.
    v->alive = false;
    // Bots that were fighting the victim forget it, so they do not go on hunting a dead player.
    for (Bot* b : bots)
      if (b->enemy == victim || b->lastEnemy == victim) b->ClearCombatMemory();
    v->target = nullptr;
  }
}

}  // namespace bot
