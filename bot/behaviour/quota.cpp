// The roster's automatic policies: creation pacing, the quota pass, the first human's restart, autokill, difficulty
// balance.
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/quota.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "support/timers.h"

namespace bot {

namespace {

constexpr const char* kMaximumReached = "Maximum players reached (%d/%d). Unable to create Bot.";

// A snapshot of who is on the server. It goes stale once a bot is created, so Maintain takes a new
// one after CreateBot.
struct Counts {
  int32_t humans = 0;          // used entries with an entity that are not bots
  int32_t humans_on_team = 0;  // of those, on team 0 or 1
  int32_t bots = 0;
  int32_t max_clients = 0;
};

// Humans come from the client table, where entry 0 is skipped, but bots come from the roster list.
// Without engine globals max_clients is 0, which makes Maintain clamp the quota to 0.
Counts Take() {
  Counts c;
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0) continue;
    ++c.humans;
    if (e.team == 0 || e.team == 1) ++c.humans_on_team;
  }
  c.bots = static_cast<int32_t>(roster().bots.count());
  EngineGlobals* g = engine().globals();
  c.max_clients = g != nullptr ? g->max_clients : 0;
  return c;
}

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// A deadline that was armed and whose time has come.
bool ArmedAndPassed(const tstd::Deadline& d) { return !tstd::is_unset_time(d.time) && d.passed(); }

}  // namespace

// With a quota of 10 and 3 humans on teams, "fill" wants 7 bots and any mode other than "fill" or
// "match" wants 10. "match" multiplies: a match value of 2 gives 6, and a match value of 0 makes
// the quota itself the factor. The result is then capped by the free places and may fall below
// zero, which Maintain treats as too many bots for as long as any remain.
int32_t DesiredBotCount(const QuotaInputs& in) {
  int32_t desired = in.quota;
  if (std::strcmp(in.mode, "fill") == 0) {
    desired = Max(in.quota - in.humans_on_team, 0);
  } else if (std::strcmp(in.mode, "match") == 0) {
    desired = Max((in.match == 0 ? in.quota : in.match) * in.humans_on_team, 0);
  }
  // This overrides each mode: no human on a team means no bots.
  if (in.join_after_player && in.humans_on_team == 0) desired = 0;
  if (in.autovacate) {
    // The choice decides when a bot makes room: as soon as a human connects, or only once that
    // human has joined a team. With 12 places, 4 humans of whom 3 are on teams, and 1 kept slot,
    // the room is 7 in the first case and 8 in the second.
    int32_t room = in.kick_after_player_connect ? in.max_clients - in.humans - in.keep_slots
                                                : in.max_clients - in.humans_on_team - in.keep_slots;
    return Min(desired, room);
  }
  return Min(desired, in.max_clients - in.humans_on_team);
}

// Each call handles at most one queued request and then, if its deadlines allow, moves the bot
// count one step towards the quota. The quota pass does not create bots itself: it queues a
// request that a later call takes up.
void BotRoster::Maintain() {
  Control& console = control();
  ConVar& quota = cv("quota");
  Graph& g = graph();
  // Zeroing the quota also silences the reply, which is printed only while the quota is above
  // zero.
  if (g.node_count() == 0 || g.changed) {
    if (quota.value() > 0.0f) console.PrintReply("There is no graph found. Cannot create bot.");
    quota.set(0.0f);
    return;
  }
  if (GraphAnalyze::instance().running) {
    console.PrintReply("Can't create bot during map analysis process.");
    return;
  }
  Counts c = Take();
  if (!creationQueue.empty() && creationDeadline.passed()) {
    // The request leaves the queue before it is tried, so a failed one is not repeated.
    BotRequest request = std::move(creationQueue.front());
    creationQueue.discard_front();
    // Only manual requests are checked here, as the quota pass limits its own. A full server drops
    // the whole queue, since the requests behind this one would fail as well.
    if (request.manual && c.humans + c.bots >= c.max_clients) {
      console.PrintReply(kMaximumReached, c.max_clients, c.max_clients);
      creationQueue.clear();
      creationDeadline.set(0.1f);
      return;
    }
    int32_t result = CreateBot(request.name.c_str(), request.difficulty, request.personality, request.team,
                               request.model, request.difficultyGiven);
    // The quota rises with a manually added bot; otherwise the quota pass would see one bot too
    // many and kick one. With a quota of 5 and a sixth bot added, it becomes 6.
    if (result == kCreated && request.manual) {
      quota.set(static_cast<float>(Min(quota.int_value() + 1, c.max_clients)));
    } else if (result == kNoGraph) {
      creationQueue.clear();
    } else if (result == kNoFreeSlot) {
      console.PrintReply(kMaximumReached, c.max_clients, c.max_clients);
      creationQueue.clear();
    } else if (result == kTeamStacked) {
      console.PrintReply(
          "Could not add bot to the game: Team is stacked (to disable this check, set mp_limitteams and "
          "mp_autoteambalance to zero and restart the round)");
      creationQueue.clear();
    }
    // Without this pause a failing quota request would be queued again every 0.4 seconds.
    if (result != kCreated && !request.manual) quotaPauseDeadline.set(5.0f);
    creationDeadline.set(0.1f);
    // The counts in c are out of date after a creation. A manual one leaves the quota pass to the
    // next call, and the other outcomes count again.
    if (result == kCreated && request.manual) return;
    c = Take();
  }
  // The first deadline is the pause after a failed creation or RemoveAll, the second the normal
  // pace of the pass.
  if (!quotaPauseDeadline.passed() || !quotaDeadline.passed()) return;

  int32_t wanted = quota.int_value();
  int32_t q = Max(0, Min(wanted, c.max_clients));
  // The clamped value is written back so that the variable shows the quota in force.
  if (q != wanted) quota.set(static_cast<float>(q));
  // A listen server waits for its host before it fills up.
  if (!game().IsDedicatedServer() && c.humans == 0) return;

  QuotaInputs in;
  in.quota = q;
  in.mode = cv("quota_mode").text();
  in.match = cv("quota_match").int_value();
  in.join_after_player = cv("join_after_player").value() > 0.0f;
  in.autovacate = cv("autovacate").value() > 0.0f;
  in.keep_slots = cv("autovacate_keep_slots").int_value();
  in.kick_after_player_connect = cv("kick_after_player_connect").value() > 0.0f;
  in.humans = c.humans;
  in.humans_on_team = c.humans_on_team;
  in.max_clients = c.max_clients;
  int32_t desired = DesiredBotCount(in);
  Game& gm = game();
  // Each human on a team takes one spawn point: 10 points per team and 4 such humans leave room
  // for 16 bots.
  int32_t spawn_limit = gm.spawn_counts[0] + gm.spawn_counts[1] - c.humans_on_team;
  if (desired >= c.bots && (gm.flags.has(GameFlag::Deathmatch) || gm.flags.has(GameFlag::FreeForAll))) {
    String spawn_class = config().FetchCustomVariable("CustomDKDMSpawnPoint");
    if (!spawn_class.empty() && engine().has<EngineSlot::FindEntityByString>()) {
      Edict* found = engine().call<EngineSlot::FindEntityByString>(nullptr, "classname", spawn_class.c_str());
      // One above the client maximum lifts the limit: the bots < spawn_limit test below then
      // passes for any count up to the maximum.
      if (found != nullptr && found->free == 0) spawn_limit = c.max_clients + 1;
    }
  }
  if (config().FetchCustomVariable("DisableSpawnControl").view().starts_with("yes")) spawn_limit = c.max_clients + 1;
  console.quota_replies = true;

  // Settled means that no further bot will be added now, either because the count is right or
  // because the spawn points are used up.
  bool settled = desired == c.bots;
  if (desired > c.bots) {
    // One bot per pass: going from 0 to 5 bots takes at least five passes, 0.4 seconds apart.
    if (c.bots < spawn_limit) QueueRequest(false);
    else settled = true;
  } else if (desired < c.bots) {
    // The quota stays as it is, because it is what asked for this kick.
    KickRandomForBalance(false);
  }
  // Leftover profiles are dropped once the count settles; otherwise a bot added much later would
  // take its name from one of them.
  if (settled && cv("save_bots").value() > 0.0f && !savedProfiles.empty()) savedProfiles.clear();
  quotaDeadline.set(0.4f);
}

// Acts on the step from no human on a team to exactly one, so it depends on being called regularly
// to keep previousHumansOnTeams current. A set bot_spawned holds the restart back for one call and
// is then cleared.
void BotRoster::CheckFirstHumanRestart() {
  if (cv("first_human_restart").value() <= 0.0f || !game().IsDedicatedServer()) return;
  Counts c = Take();
  GameState& state = GameState::instance();
  if (c.humans_on_team == 1 && previousHumansOnTeams == 0 && c.bots > 0 && !state.bot_spawned) {
    // Looked up until it is found, then kept.
    static EngineVariableRecord* restart = nullptr;
    if (restart == nullptr && engine().has<EngineSlot::EngineFindVariable>())
      restart = engine().call<EngineSlot::EngineFindVariable>("sv_restartround");
    if (restart != nullptr && engine().has<EngineSlot::EngineSetVariableText>())
      engine().call<EngineSlot::EngineSetVariableText>(restart, "1");
  }
  previousHumansOnTeams = c.humans_on_team;
  state.bot_spawned = false;
}

// Works in two stages over many calls: the deadline is armed once only bots are left alive, and a
// later call kills them when it has passed. A delay below one second turns the feature off.
void BotRoster::CheckAutoKill() {
  float delay = cv("autokill_delay").value();
  GameState& state = GameState::instance();
  if (delay < 1.0f || state.round_ended) return;
  if (ArmedAndPassed(autokillDeadline)) {
    for (Bot* b : bots) KillBot(b);
    autokillDeadline.clear();
    return;
  }
  Game& g = game();
  if ((g.map_flags & MapBomb) != 0 && state.bomb_planted) return;
  Counts c = Take();
  // With no human on a team nobody is waiting for the round to end, so the bots play it out.
  if (c.humans_on_team == 0) return;
  int32_t alive_bots = 0;
  for (Bot* b : bots) {
    if (!g.IsAlive(b->entity)) continue;
    ++alive_bots;
    // A living VIP bot keeps the deadline from being armed.
    if ((g.map_flags & MapVip) != 0 && g.IsPlayerVip(b->entity)) return;
  }
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0) continue;
    if (e.team != 0 && e.team != 1) continue;
    // Either source is enough: the table's flag or the entity's own health and deadflag. One
    // living human on a team leaves the deadline unarmed.
    bool alive = (e.flags & kClientAlive) != 0 || (e.entity->v.deadflag == 0 && e.entity->v.health > 0.0f);
    if (alive) return;
  }
  // Arming only an unset deadline matters, because setting it again on each call would push the
  // kill ahead forever.
  if (alive_bots > 0 && tstd::is_unset_time(autokillDeadline.time)) autokillDeadline.set(delay);
}

// Selects bots or humans, not a team. Bots score frags per death and humans average frags per
// player: frags of 6 and 4 give 10 / 2 = 5 for two humans, but 10 / (1 + 4) = 2 for two bots with
// 0 and 4 deaths. An empty group gives 0.
float BotRoster::GetTeamScoreRatio(bool of_bots) {
  float frags = 0.0f, divisor = 0.0f;
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0) continue;
    Bot* b = FindBot(e.entity);
    if ((b != nullptr) != of_bots) continue;
    frags += e.entity->v.frags;
    // A bot that has not died counts as one death, which keeps the divisor above zero.
    divisor += b != nullptr ? static_cast<float>(Max(b->deaths, 1)) : 1.0f;
  }
  return divisor > 0.0f ? frags / divisor : 0.0f;
}

// Moves each eligible bot by at most one level per interval. Mode 0 turns this off, and mode 2
// leaves out bots whose own team has no human.
void BotRoster::BalanceDifficulty() {
  int32_t mode = cv("difficulty_auto").int_value();
  if (cv("whose_your_daddy").value() > 0.0f || mode == 0 || !difficultyBalanceDeadline.passed()) return;
  bool human_on[2] = {false, false};
  ClientTable& t = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = t.entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0) continue;
    if (e.team == 0 || e.team == 1) human_on[e.team] = true;
  }
  float humans = GetTeamScoreRatio(false);
  float of_bots = GetTeamScoreRatio(true);
  bool locked = cv("difficulty_lock").value() > 0.0f;
  for (Bot* b : bots) {
    // With the lock on, a bot keeps a difficulty that was explicitly requested for it.
    if (locked && b->difficultyGiven) continue;
    int32_t team = TeamOf(b->entity);
    if (mode == 2 && (team == 0 || team == 1) && !human_on[team]) continue;
    float k = b->killRatio;
    int32_t d = b->difficulty;
    // Clear cases are decided by the bot's own ratio, and borderline ones also need the group
    // comparison. A ratio of 0.9 rises only if the humans score higher, 3.0 falls only if the bots
    // do, and 2.0 stays. The level is clamped to 0 to 4 afterwards.
    if (k < 0.7f || (k <= 1.05f && humans > of_bots)) ++d;
    else if (k > 4.0f || (k >= 2.65f && of_bots > humans)) --d;
    b->SetDifficulty(Max(0, Min(d, 4)));
  }
  difficultyBalanceDeadline.set(cv("difficulty_auto_balance_interval").value());
}

}  // namespace bot
