// The frame driver: before and after the game's frame, the slow frame, and the level's start and end.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/fake_ping.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "console/convar_bounds.h"
#include "console/utility.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/query_hook.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "engine/worker_pool.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/graph_database.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "server/server.h"
#include "support/logger.h"
#include "support/random.h"
#include "support/timers.h"

namespace bot {

namespace {

// Digests of the two release phrases; the phrases themselves are not kept.
constexpr uint32_t kReleaseDigests[2] = {0x22fb1008u, 0x4ecd6dd8u};

// Due when unset (-1, with the deadline tolerance) or in the past.
bool Due(const FrameTimer& t) {
  // The tolerance is 0.001 for deadlines up to 1000 and a millionth of the deadline beyond that,
  // in step with the coarser spacing of large floats. An unset timer gives |-1 + 1| = 0 and is due
  // at once. The last test is strict: a deadline equal to the current time is not due yet.
  float tolerance = std::fmax(0.001f, std::fmax(1.0f, std::fabs(t.next)) * 0.000001f);
  if (std::fabs(t.next + 1.0f) <= tolerance) return true;
  return t.next < tstd::engine_time();
}

// The next deadline counts from now, not from the old deadline, so a late pass delays the
// following ones instead of causing a burst to catch up.
void Arm(FrameTimer& t, float interval) {
  t.interval = interval;
  t.next = tstd::engine_time() + interval;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Mode detection's variables, kept for the process.
struct ModeCache {
  // read and names_split let the configuration be fetched and split once per process.
  // zombie_detected is the answer for the round that began at last_round_start and is kept until
  // another round start is seen.
  bool read = false;
  String dkdm_detect, zm_detect, zm_delay;
  tstd::Array<String> zombie_names;
  bool names_split = false;
  float last_round_start = -1.0f;
  bool zombie_detected = false;
};
ModeCache& modes() {
  static ModeCache c;
  return c;
}

// exists separates a variable that is missing from one whose value is 0. An empty name is not
// looked up and counts as missing.
float VariableValue(const char* name, bool& exists) {
  EngineVariableRecord* r = name[0] != '\0' ? game().FindEngineVariable(name) : nullptr;
  exists = r != nullptr;
  return r != nullptr ? r->value : 0.0f;
}

}  // namespace

namespace startup {

// The interval grows with the frame time, within 0.5 to 1 second. A frame of 0.01 s gives 0.75;
// 0.005 s gives 0.375, raised to 0.5; 0.02 s gives 1.5, cut to 1.
float SlowInterval(float frame_time) {
  float interval = frame_time * 75.0f;
  if (interval < 0.5f) return 0.5f;
  if (interval > 1.0f) return 1.0f;
  return interval;
}

int PoolThreads(int requested, int processors) {
  // One processor is left for the server thread. With 8 processors, -1 gives 4, a request for 6
  // gives 6, and a request for 8 is out of range and falls back to 1. With a single processor the
  // limit is 0, so the result is 0 whatever was asked.
  int n = requested;
  // -1 asks for half the processor cores.
  if (n < 0) n = processors / 2 > 1 ? processors / 2 : 1;
  else if (n >= processors || n < 2) n = 1;
  int most = processors - 1;
  return n < most ? n : (most > 0 ? most : 0);
}

bool IsReleasePhrase(tstd::StringRef phrase) {
  uint32_t digest = tstd::Strings::fnv1a(phrase.data, phrase.length);
  return digest == kReleaseDigests[0] || digest == kReleaseDigests[1];
}

}  // namespace startup

Server& Server::instance() {
  static Server s;
  return s;
}

// The Game is made first so that it outlives the Server: the pool's workers stop before the records they read and
// the logger's storage go.
Server::Server() { game(); }

Server::~Server() {
  delete pool_;
  pool_ = nullptr;
}

// Runs the work that precedes the game's frame. SlowFrame is called every time but does its work
// only when its timers are due. The grenade and entity updates are skipped while the roster is
// empty. Replies are flushed after all the other steps.
void Server::BeforeFrame() {
  AnimateLightStyles();
  Graph& g = graph();
  if ((g.editFlags & kEditFlagEditor) != 0 && g.editor != nullptr) g.DrawEditor();
  GraphAnalyze::instance().Update();
  SlowFrame();
  Vistable::instance().RebuildStep();
  if (!roster().bots.empty()) {
    GameState::instance().UpdateActiveGrenade();
    GameState::instance().UpdateInterestingEntities();
  }
  roster().Maintain();
  roster().BalanceDifficulty();
  control().FlushReplies();
}

void Server::SlowFrame() {
  Game& gm = game();
  EngineGlobals* g = engine().globals();
  // Both timers derive from this one interval: the quarter part is armed with a fourth of it, so
  // 0.75 gives about 0.19 seconds. Without engine globals the frame time counts as 0 and the
  // interval is the minimum of 0.5.
  float interval = startup::SlowInterval(g != nullptr ? g->frame_time : 0.0f);
  if (Due(quarter_frame)) {
    if (GameState::instance().bomb_planted) GameState::instance().SetBombOrigin(false, tstd::Vec3D());
    ModeWalls::instance().Rescan(false);
    EnforcePeacefulFeatures();
    roster().CheckFirstHumanRestart();
    Arm(quarter_frame, interval * 0.25f);
  }
  if (!Due(slow_frame)) return;
  control().UpdateRemoteAccess();
  BotRoster& r = roster();
  // A plain change of difficulty reaches the existing bots only while no range and no automatic
  // balancing is set. The raw value is remembered, not the corrected one: 9 is applied as 3 but
  // stored as 9, so the comparison matches on the next pass and the bots are not overwritten
  // again.
  if (cv("difficulty_min").int_value() == -1 && cv("difficulty_max").int_value() == -1 &&
      cv("difficulty_auto").value() <= 0.0f && cv("difficulty").int_value() != r.appliedDifficulty) {
    int32_t d = cv("difficulty").int_value();
    int32_t applied = d < 0 || d > 4 ? 3 : d;
    for (Bot* b : r.bots) b->difficulty = applied;
    r.appliedDifficulty = d;
  }
  r.CheckAutoKill();
  if (!gm.flags.has(GameFlag::FreeForAll)) {
    // The wait is drawn anew on each pass, so the calls do not begin at a fixed moment of the
    // round. Two seconds into a round they are made only if the draw is below 2; after three
    // seconds the wait no longer holds them back.
    float wait = tstd::RandomInstance().get_float(1.5f, 3.0f);
    if (tstd::engine_time() - GameState::instance().round_start > wait) {
      r.MakeObjectiveCall(0);
      r.MakeObjectiveCall(1);
    }
  }
  Graph& graph_ = graph();
  // Light levels are started only once someone has joined team 0 or 1, and the loop stops at the
  // first such client. The acquire load pairs with the flag's setting by another thread, so data
  // written before it is visible here.
  if (graph_.node_count() > 0 && !graph_.light_levels.load(std::memory_order_acquire)) {
    bool players = false;
    for (int i = 1; i < ClientTable::kSlots && !players; ++i) {
      ClientEntry& e = ClientTable::instance().entry(i);
      players = (e.flags & kClientUsed) != 0 && (e.team == 0 || e.team == 1);
    }
    if (players) graph_.InitLightLevels(pool_);
  }
  graph_.MarkNarrowNodes();
  // A matrix the worker finished is taken (and its save reported) even while no bot asks for paths.
  PathPlanner::instance().matrix.Poll();
  DetectGameModes();
  EnforceConVarBounds();
  Utility::Greet();
  for (Bot* b : r.bots) {
    // Another thread may raise this flag, but the kick itself is carried out here on the server
    // thread. The quota is paused for 10 and the creation queue emptied first, so the place is not
    // refilled at once.
    if (!b->kick_requested.load(std::memory_order_acquire)) continue;
    r.quotaPauseDeadline.set(10.0f);
    r.creationQueue.clear();
    b->kick_requested.store(false, std::memory_order_release);
    b->KickBot(false);
  }
  r.PublishPlayTimes();
  FakePingState& pings = FakePingState::instance();
  // This timer is looked at only within a slow pass, so pings are not updated more often than slow
  // passes run, however small ping_updater_interval is.
  if (FakePingState::Enabled() && Due(pings.timer)) {
    Arm(pings.timer, cv("ping_updater_interval").value());
    pings.Update();
  }
  Arm(slow_frame, interval);
}

void Server::AfterFrame() {
  Game& gm = game();
  // Applied ahead of the bots' loop, so they think and move under the current fun mode.
  ApplyFunMode();
  for (Bot* b : roster().bots) {
    // In the game: its entity is live and the game neither refused nor released it.
    if (b->refused || b->released || !gm.IsValidEntity(b->entity) || !b->active) continue;
    // A frozen bot sends nothing: its input is cleared and it does not think.
    if ((b->entity->v.flags & kFlagFrozen) != 0) {
      b->ResetInput();
      continue;
    }
    // Thinking and moving have separate timers with the same period. When both are due, Update
    // runs first, so the move that is sent carries the newest decisions. Each timer is set again
    // before its call, so the time spent in the call is not added to the period.
    if (b->thinkTimer.passed()) {
      b->thinkTimer.set(b->thinkPeriod);
      b->Update();
    }
    if (b->movementTimer.passed()) {
      b->movementTimer.set(b->thinkPeriod);
      b->RunPlayerMove();
    }
    if (b->periodicTimer.passed()) b->UpdatePeriodic();
  }
  // Refreshed after the bots have moved and before BroadcastPings, which reads client flags and
  // entities from this table.
  ClientTable::instance().Refresh();
  BroadcastPings();
}

void Server::BroadcastPings() {
  // Pings are built and sent only while a human holds the scoreboard key, so frames without a
  // viewer cost just the scan below.
  if (!FakePingState::Enabled() || roster().bots.empty()) return;
  // The scoreboard key held now or in the last command.
  constexpr int32_t kScoreButton = 0x8000;
  Edict* holder = nullptr;
  int holders = 0;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    // Bots are left out: their buttons must not count as someone watching the scoreboard.
    if ((e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0 || e.entity == nullptr) continue;
    if (((e.entity->v.button | e.entity->v.oldbuttons) & kScoreButton) == 0) continue;
    holder = e.entity;
    ++holders;
  }
  if (holders == 0) return;
  FakePingState& pings = FakePingState::instance();
  // A single viewer gets a message of his own; with two or more, one broadcast to everybody
  // replaces separate messages. holder is then just the last one found and is not used.
  pings.BuildIfStale();
  if (holders == 1) pings.SendTo(kMsgOneUnreliable, holder);
  else pings.SendTo(kMsgBroadcast, nullptr);
}

void Server::DetectGameModes() {
  Game& gm = game();
  if (!gm.flags.has(GameFlag::Metamod) && !gm.flags.has(GameFlag::ReGameLib)) return;
  // Values 1 to 3 force deathmatch, free-for-all deathmatch or neither, and skip all the detection
  // below, zombie mode included. Other values leave the choice to the variables found in the
  // engine.
  int mode = cv("dkdm_mode").int_value();
  if (mode == 1) {
    gm.flags.set(GameFlag::Deathmatch);
    gm.flags.clear(GameFlag::FreeForAll);
    return;
  }
  if (mode == 2) {
    gm.flags.set(GameFlag::Deathmatch | GameFlag::FreeForAll);
    return;
  }
  if (mode == 3) {
    gm.flags.clear(GameFlag::Deathmatch);
    gm.flags.clear(GameFlag::FreeForAll);
    return;
  }
  ModeCache& c = modes();
  if (!c.read) {
    c.read = true;
    c.dkdm_detect = config().FetchCustomVariable("DKDMDetectCvar");
    c.zm_detect = config().FetchCustomVariable("ZMDetectCvar");
    c.zm_delay = config().FetchCustomVariable("ZMDelayCvar");
  }
  bool detect_exists = false, redm_exists = false, dkdm_exists = false, ffa_exists = false;
  float detect = VariableValue(c.dkdm_detect.c_str(), detect_exists);
  float redm = VariableValue("redm_active", redm_exists);
  VariableValue("dkdm_version", dkdm_exists);
  if (detect_exists || redm_exists || dkdm_exists) {
    // The configured variable takes precedence whenever it exists: at 0 it turns deathmatch off
    // even if redm_active is 1.
    float v = detect_exists ? detect : redm;
    if (v > 0.0f) gm.flags.set(GameFlag::Deathmatch);
    else gm.flags.clear(GameFlag::Deathmatch);
  }
  float ffa = VariableValue("mp_freeforall", ffa_exists);
  if (ffa_exists) {
    if (ffa > 0.0f) {
      // Free-for-all implies deathmatch, so both flags are set together. Switching off acts only
      // if FreeForAll was set; otherwise a zero mp_freeforall would wipe the Deathmatch flag that
      // the test above may just have set.
      gm.flags.set(GameFlag::Deathmatch | GameFlag::FreeForAll);
    } else if (gm.flags.has(GameFlag::FreeForAll)) {
      gm.flags.clear(GameFlag::Deathmatch);
      gm.flags.clear(GameFlag::FreeForAll);
    }
  }
  if (!c.names_split) {
    c.names_split = true;
    tstd::StringRef all(c.zm_detect.c_str());
    size_t start = 0;
    // The loop runs one step past the text so that the last name, which no comma follows, is taken
    // too. Names are trimmed and empty ones dropped: "one, ,two" yields "one" and "two".
    for (size_t i = 0; i <= all.length; ++i) {
      if (i < all.length && all.data[i] != ',') continue;
      size_t a = start, b = i;
      while (a < b && std::strchr("\r\n\t ", all.data[a]) != nullptr) ++a;
      while (b > a && std::strchr("\r\n\t ", all.data[b - 1]) != nullptr) --b;
      if (b > a) c.zombie_names.push(String(tstd::StringRef(all.data + a, b - a)));
      start = i + 1;
    }
  }
  float round_start = GameState::instance().round_start;
  float tolerance = std::fmax(0.001f, std::fmax(1.0f, std::fabs(round_start)) * 0.000001f);
  // The engine is searched once per round start, not on every pass. If none of the names exists,
  // the Zombie flag is cleared and the result holds for the rest of the round.
  if (std::fabs(round_start - c.last_round_start) > tolerance) {
    c.last_round_start = round_start;
    c.zombie_detected = false;
    for (size_t i = 0; i < c.zombie_names.length() && !c.zombie_detected; ++i)
      c.zombie_detected = gm.FindEngineVariable(c.zombie_names[i].c_str()) != nullptr;
    if (!c.zombie_detected) {
      gm.flags.clear(GameFlag::Zombie);
      return;
    }
  }
  if (!c.zombie_detected) return;
  bool delay_exists = false;
  float delay = VariableValue(c.zm_delay.c_str(), delay_exists);
  // The bots ignore enemies for 1.5 seconds longer than the mode's own delay: a delay of 10 sets
  // 11.5.
  if (delay_exists && delay > 0.0f) cv("ignore_enemies_after_spawn_time").set(delay + 1.5f);
  gm.flags.set(GameFlag::Zombie);
}

void Server::EnforcePeacefulFeatures() {
  Game& gm = game();
  // A server that is not dedicated faces no limits here; with the Modern flag a show_latency of 0
  // is even raised to 2.
  if (!gm.IsDedicatedServer()) {
    if (gm.flags.has(GameFlag::Modern) && cv("show_latency").int_value() == 0) cv("show_latency").set(2.0f);
    return;
  }
  if (gm.flags.has(GameFlag::Fornax3D) || gm.flags.has(GameFlag::Legacy)) return;
  static int released = -1;  // the phrase's digest is computed once per process
  if (released < 0) {
    String phrase = config().FetchCustomVariable("EnableFakeBotFeatures");
    released = startup::IsReleasePhrase(phrase.view()) ? 1 : 0;
  }
  if (released == 1) return;
  struct Limit {
    const char* name;
    int32_t above;
  };
  // Each entry gives the highest value that is left alone. A variable above it is set to 0, not to
  // the limit: show_latency may stay at 1, but 2 becomes 0.
  for (const Limit& l : {Limit{"show_latency", 1}, Limit{"show_avatars", 0}, Limit{"enable_query_hook", 0}}) {
    ConVar& v = cv(l.name);
    if (v.int_value() <= l.above) continue;
    v.set(0.0f);
    String line;
    line.assignf(config().Translate("Cvar \"%s\" reverted to peaceful value."), v.name());
    line.append("\n");
    gm.ServerPrint(line.c_str());
  }
}

void Server::CountSpawn(Edict* entity) {
  Game& gm = game();
  // Freed entities and those without a class name are skipped before the name is read. The counts
  // add up over a level and are zeroed in LevelEnd.
  if (entity == nullptr || entity->free != 0 || entity->v.classname == 0) return;
  const char* c = gm.ClassName(entity);
  if (std::strcmp(c, "info_player_deathmatch") == 0) ++gm.spawn_counts[0];
  else if (std::strcmp(c, "info_player_start") == 0 || std::strcmp(c, "info_vip_start") == 0) ++gm.spawn_counts[1];
  else if (std::strcmp(c, "worldspawn") == 0) gm.world = entity;
}

void Server::StartWorkerPool(int requested) {
  Game& gm = game();
  const char* single = std::getenv("TN_SINGLE_THREADED");
  EngineVariableRecord* timescale = gm.FindEngineVariable("sys_timescale");
  // When any of these conditions holds, no pool is made and pool_ and the planner's pointer stay
  // as they are.
  if (gm.flags.has(GameFlag::Legacy) || requested == 0 || (timescale != nullptr && timescale->value > 0.0f) ||
      (single != nullptr && std::strcmp(single, "1") == 0))
    return;
  if (pool_ != nullptr && pool_->worker_count() > 0) {
    tstd::logger().error("Tried to start thread pool with existing %d threads in pool.",
                         static_cast<int>(pool_->worker_count()));
    return;
  }
  // Reached only with no pool or one without workers; the latter is deleted here so that it is not
  // leaked.
  delete pool_;
  pool_ = new tstd::ThreadPool();
  int processors =
      processor_count_override > 0 ? processor_count_override : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  int threads = startup::PoolThreads(requested, processors);
  pool_->startup(static_cast<size_t>(threads));
  // The planner holds a plain pointer to a pool it does not own, so StopWorkerPool has to clear it
  // before the pool goes.
  PathPlanner::instance().pool = pool_;
  if (gm.IsDeveloperMode()) tstd::logger().info("Starting up bot thread worker with %d threads.", threads);
}

void Server::StopWorkerPool() {
  Game& gm = game();
  // The jobs own their data: marked stale, they end at their next check and their results are dropped.
  PathPlanner::instance().CancelComputation();
  graph().CancelLightLevels();
  PathPlanner::instance().pool = nullptr;
  tstd::ThreadPool* pool = pool_;
  // Cleared before the wait, so that a second call, as from Meta_Detach after LevelEnd, finds null
  // and returns.
  pool_ = nullptr;
  if (pool == nullptr) return;
  if (pool->worker_count() > 0 && gm.IsDeveloperMode()) gm.ServerPrint("Shutting down bot thread worker.\n");
  // A transfer of the graph database may hold a worker for long: the server thread does not wait for it.
  if (!StopPoolWithin(pool, pool_stop_wait_ms))
    tstd::logger().error("Bot thread worker is still busy; it is left to finish on its own.");
}

void Server::LevelStart(Edict* entities, int entity_count, int) {
  Game& gm = game();
  EngineGlobals* g = engine().globals();
  // Set before anything else, because the deadlines armed further down are computed from the
  // engine's time.
  tstd::set_engine_time_source(g != nullptr ? &g->time : nullptr);
  control().locked = false;
  BotRoster& r = roster();
  r.ResetForLevel();
  StartWorkerPool(cv("threadpool_workers").int_value());
  Breakables& br = Breakables::instance();
  br.known.clear();
  br.present = false;
  // The last level's traces met its world and entities, with a clock that starts again now.
  TraceCache::instance().Clear();
  Config& c = config();
  // The main configuration is loaded after the data files, and the peaceful limits are applied
  // right after it. What the map's configuration changes later is caught by the check in the
  // quarter frame.
  c.SetupMemoryFiles();
  c.LoadCustom();
  c.LoadNames();
  c.LoadChat();
  c.LoadChatter();
  c.LoadLanguage();
  c.LoadLogos();
  c.LoadAvatars();
  c.LoadDifficulty();
  c.LoadTextureMaterials();
  // The model belongs to the level that ended, so the sampler must not go on using it.
  light_sampler().world_model = nullptr;
  c.LoadMainConfig(false);
  EnforcePeacefulFeatures();
  c.ExecMapConfig();
  GraphDatabase::Install();
  graph().LoadGraphData();
  float join = cv("join_delay").value();
  // Creation and quota both wait for join_delay, and whatever was still queued for creation is
  // dropped.
  r.creationDeadline.set(join);
  r.quotaDeadline.set(join);
  r.creationQueue.clear();
  QueryHook::instance().Update();
  control().reply_timer = -1.0f;
  Arm(FakePingState::instance().timer, cv("ping_updater_interval").value());
  // One walk over the entities the map has spawned finds the world, changes spawn points and
  // weapon strippers, and collects the map's flags. Unused slots and those without a class name
  // are passed over.
  for (int i = 0; entities != nullptr && i < entity_count; ++i) {
    Edict* e = entities + i;
    if (e->free != 0 || e->v.classname == 0) continue;
    const char* name = gm.ClassName(e);
    if (std::strcmp(name, "worldspawn") == 0) {
      gm.world = e;
    } else if (std::strcmp(name, "info_player_start") == 0 || std::strcmp(name, "info_vip_start") == 0 ||
               std::strcmp(name, "info_player_deathmatch") == 0) {
      e->v.effects |= kEffectNoDraw;
      e->v.rendermode = 4;
      e->v.renderamt = 127.0f;
    } else if (std::strcmp(name, "player_weaponstrip") == 0) {
      // On Legacy a stripper without a target is kept and given the made-up target name "fake".
      // Other strippers are removed, except with ReGameLib, where they stay as they are.
      if (gm.flags.has(GameFlag::Legacy) && e->v.target == 0) {
        EngineString fake = engine().call<EngineSlot::AllocString>("fake");
        e->v.target = fake;
        e->v.targetname = fake;
      } else if (!gm.flags.has(GameFlag::ReGameLib)) {
        engine().call<EngineSlot::RemoveEntity>(e);
      }
    } else if (std::strcmp(name, "func_vip_safetyzone") == 0 || std::strcmp(name, "info_vip_safetyzone") == 0) {
      gm.map_flags |= MapVip;
    } else if (gm.IsHostage(e)) {
      gm.map_flags |= MapHostage;
    } else if (std::strcmp(name, "func_bomb_target") == 0 || std::strcmp(name, "info_bomb_target") == 0) {
      gm.map_flags |= MapBomb;
    } else if (std::strcmp(name, "func_escapezone") == 0) {
      gm.map_flags |= MapEscape;
      gm.map_flags &= ~static_cast<uint32_t>(MapHostage);
    } else if (gm.IsDoor(e)) {
      gm.map_flags |= MapDoors;
    } else if (StartsWith(name, "func_button")) {
      gm.map_flags |= MapButtons;
    }
  }
  // The shootable entities that the map did not mark unbreakable; then the marks go.
  br.Fill();
  // The map's name adds flags to those found from its entities and does not replace them, so a
  // "fy_" map with a bomb target has both.
  if (cv("ignore_map_prefix_game_mode").value() <= 0.0f) {
    const char* map = gm.MapName();
    if (StartsWith(map, "fy_")) gm.map_flags |= MapFightYard;
    else if (StartsWith(map, "ka_")) gm.map_flags |= MapKnife;
    else if (StartsWith(map, "he_")) gm.map_flags |= MapGrenade;
  }
  // -1 makes both timers due at the first frame. A deadline left from the last level could lie far
  // ahead of the new level's clock.
  slow_frame.next = -1.0f;
  quarter_frame.next = -1.0f;
}

void Server::LevelEnd() {
  Game& gm = game();
  // Practice data is saved and the workers are stopped while the graph is still loaded;
  // graph().Reset() follows further down.
  Practice::instance().Save();
  StopWorkerPool();
  BotRoster& r = roster();
  if (gm.IsValidEntity(r.hurtEntity) && engine().has<EngineSlot::RemoveEntity>())
    engine().call<EngineSlot::RemoveEntity>(r.hurtEntity);
  r.hurtEntity = nullptr;
  if (gm.flags.has(GameFlag::Fornax3D) || gm.flags.has(GameFlag::Fornax3DNG)) r.RemoveAll(true, false, true);
  gm.first_spawn = false;
  LightStyles::instance().capturing = true;
  Utility::greeting_pending = false;
  Utility::greeting_time = -1.0f;
  fun_mode.shake_timer.clear();
  // These pointers refer to entities of the ending level. With world null, lookups such as
  // ClientAt return null until the next level sets it again.
  gm.host = nullptr;
  gm.world = nullptr;
  graph().Reset();
  ModeWalls::instance().Reset();
  GraphAnalyze::instance().Reset();
  // LevelStart lifts this lock again.
  control().locked = true;
  Breakables::instance().Clear();
  gm.spawn_counts[0] = 0;
  gm.spawn_counts[1] = 0;
}

}  // namespace bot
