// Bot creation: settling a request's open choices, the fake client's set-up and the registration.
#include <cstring>

#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "support/hash_map.h"

namespace bot {

namespace {

// CreateBot turns a request with open choices into a registered bot. It first refuses on graph or
// team grounds, then settles difficulty, personality and name, and only then asks CreateFakeClient
// for an edict, so a refusal takes no player slot. The Bot built on that edict is seeded, its name
// is marked as used in the configured list, and the roster takes ownership of it. Settling the
// choices can also write back to the console variables difficulty and save_bots.
int32_t PreferredPersonality(const char* text) {
  static const tstd::HashMap<String, int32_t> names = [] {
    tstd::HashMap<String, int32_t> m;
    *m.insert(String("normal")) = kPersonalityNormal;
    *m.insert(String("rusher")) = kPersonalityRusher;
    *m.insert(String("careful")) = kPersonalityCareful;
    return m;
  }();
  const int32_t* p = names.find(text != nullptr ? text : "");
  // -1 tells the caller that the text names no personality, so it draws one.
  return p != nullptr ? *p : -1;
}

}  // namespace

String BotRoster::FormatFallbackName(int32_t a, int32_t b) {
  String name;
  name.assignf("%s_%d.%d", "trevin", a, b);
  return name;
}

String BotRoster::FormatPrefixedName(const char* prefix, const char* name) {
  String text;
  text.assignf("%s %s", prefix, name);
  return text;
}

bool BotRoster::TeamIsStacked(int32_t team) const {
  if (team != 0 && team != 1) return false;
  int32_t limit = cv("mp_limitteams").int_value();
  // A limit of 0 means that teams may differ by any number.
  if (limit == 0) return false;
  int32_t counts[2];
  CountTeams(counts, false);
  // Counts the team as it stands before the new bot: with a limit of 2, five against three is
  // already stacked.
  return counts[team] >= counts[1 - team] + limit;
}

Edict* BotRoster::CreateFakeClient(const char* name) {
  if (!engine().has<EngineSlot::CreateFakeClient>()) return nullptr;
  Edict* e = engine().call<EngineSlot::CreateFakeClient>(name);
  Game& g = game();
  // Index 0 is the world's edict, which must never be wiped as a client.
  if (e == nullptr || e->free != 0 || (g.world != nullptr && g.EntityIndex(e) == 0)) return nullptr;
  // The name set by the engine is saved across the memset, which clears every entity variable.
  EngineString netname = e->v.netname;
  std::memset(static_cast<void*>(&e->v), 0, sizeof e->v);
  e->v.netname = netname;
  // The memset also cleared this link back to the edict, so it has to be set again.
  e->v.containing_entity = e;
  e->v.flags = kFlagClient | kFlagFakeClient;
  if (e->private_data != nullptr) {
    if (engine().has<EngineSlot::FreeEntPrivateData>()) engine().call<EngineSlot::FreeEntPrivateData>(e);
    // Cleared even when the engine offers no call to free the data, so the new client does not
    // start with the old pointer.
    e->private_data = nullptr;
  }
  return e;
}

int32_t BotRoster::CreateBot(const char* name, int32_t difficulty, int32_t personality, int32_t team, int32_t model,
                             bool difficultyGiven) {
  Control& c = control();
  if (graph().node_count() == 0) {
    c.PrintReply("There is no graph found. Cannot create bot.");
    return kNoGraph;
  }
  if (graph().changed) {
    c.PrintReply("Graph has been changed. Load graph again...");
    return kNoGraph;
  }
  // A team of -1 means no wish, and the stacking test is skipped.
  if (team != -1 && TeamIsStacked(team)) {
    c.PrintReply("Desired team is stacked. Unable to proceed with bot creation.");
    return kTeamStacked;
  }
  tstd::Random& shared = tstd::RandomInstance();
  // An out of range value falls back to the console variable. If that is out of range too, 3 or 4
  // is drawn and stored there, so later bots without a difficulty get the same one.
  if (difficulty < 0 || difficulty > 4) {
    difficulty = cv("difficulty").int_value();
    if (difficulty < 0 || difficulty > 4) {
      difficulty = shared.get_int(3, 4);
      cv("difficulty").set(static_cast<float>(difficulty));
    }
  }
  if (personality < 0 || personality > 2) {
    personality = PreferredPersonality(cv("preferred_personality").text());
    if (personality < 0) {
      // Two draws give normal 50%, careful 25% and rusher 25%.
      if (shared.get_int(0, 99) < 50) personality = kPersonalityNormal;
      else personality = shared.get_int(0, 99) >= 50 ? kPersonalityCareful : kPersonalityRusher;
    }
  }
  auto fallback = [&shared] { return FormatFallbackName(shared.get_int(100, 10000), shared.get_int(100, 10000)); };
  tstd::Array<BotName>& names = config().bot_names;
  BotName* remembered = nullptr;
  String chosen(name != nullptr ? name : "");
  if (chosen.empty()) {
    // The roster's own generator is seeded once, on the first bot that needs a name drawn.
    if (!random_seeded_) {
      random.seed(static_cast<uint64_t>(tstd::RandomInstance().next()));
      random_seeded_ = true;
    }
    // Random tries, twice as many as there are names, so a free name can be missed when most are
    // taken. An empty list gives no tries, which also keeps the index range below valid.
    size_t draws = names.length() * 2;
    for (size_t i = 0; i < draws; ++i) {
      BotName& entry = names[static_cast<size_t>(random.get_int(0, static_cast<int32_t>(names.length()) - 1))];
      if (!entry.name.empty() && entry.used_by == -1) {
        remembered = &entry;
        break;
      }
    }
    if (remembered != nullptr) chosen.assign(remembered->name.c_str());
    else chosen = fallback();
  }
  const char* prefix = cv("name_prefix").text();
  if (prefix != nullptr && prefix[0] != '\0') {
    // A name prefix switches save_bots off.
    if (cv("save_bots").value() > 0.0f) cv("save_bots").set(0.0f);
    chosen = FormatPrefixedName(prefix, chosen.c_str());
  }
  // Names reach console commands ("kick \"name\""): nothing in one may end or add a command.
  chosen = SanitizeBotName(chosen.c_str());
  // A name made only of such bytes leaves nothing to kick the bot by.
  if (chosen.empty()) chosen = fallback();

  Edict* entity = CreateFakeClient(chosen.c_str());
  if (entity == nullptr) return kNoFreeSlot;

  auto owned = tstd::UniquePtr<Bot>::make(entity, difficulty, personality, team, model, difficultyGiven);
  Bot* b = owned.get();
  if (b->refused && entity->free != 0) {
    // The engine dropped the refused client at once, before the roster could hear of it: nothing to keep.
    b->Release(false);
    return kCreated;
  }
  auto t = static_cast<uint64_t>(tstd::engine_time());
  // The clock is cut to whole seconds, so the index is what gives bots created within the same
  // second different seeds.
  b->random.seed((static_cast<uint64_t>(static_cast<int64_t>(b->index)) + t) ^ 0x9E3779B97F4A7C15ull);
  // A name that was not drawn from the list may still match an entry, which is then marked so that
  // later draws pass over it.
  if (remembered == nullptr)
    for (size_t i = 0; i < names.length(); ++i)
      if (names[i].name.equals(chosen.c_str())) {
        remembered = &names[i];
        break;
      }
  if (remembered != nullptr) remembered->used_by = b->index;
  // The slot table and the bots list only refer to the bot; ownedBots holds it. Moving the owner
  // leaves the Bot at its address, so b stays valid after the push.
  if (b->index >= 0 && b->index < 32) slots[b->index] = b;
  ownedBots.push(std::move(owned));
  bots.push_back(b->node);
  PublishPlayTimes();
  c.PrintReply("Connecting Bot...");
  return kCreated;
}

}  // namespace bot
