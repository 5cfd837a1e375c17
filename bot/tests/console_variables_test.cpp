// Console variables against the test engine: registration, unbound reads, the slow-frame checks and bad texts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "console/control.h"
#include "console/convar_bounds.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/logger.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

// The bot's own variables as the variable table lists them: registered name, default text, bounds, engine flags.
struct Row {
  // The full registered name, prefix included, which is what FindRecord and the engine's own
  // lookup take. cv() in these tests takes the same name without "tn_", so "tn_quota" is
  // cv("quota").
  const char* name;
  // Compared as text and not as a number, so "450.0" and "450" would count as different defaults.
  const char* text;
  // When this is false the row still carries 0 and 1 as minimum and maximum, and the test compares
  // them too, so an unbounded record has to hold these same two numbers.
  bool bounded;
  float minimum;
  float maximum;
  // Checked for equality as one whole value, so an extra or a missing bit fails the row.
  int flags;
  // Rows with this set are expected on the Fornax3D case and left out of the expected list
  // elsewhere. On the other engines the variable can still be reached through cv() but stays
  // unbound.
  bool fornax_only;
};
// The order is part of the expectation: registration number i is compared with row i after
// filtering. A variable added, removed or moved in the bot needs the same change here, or the rows
// behind it are compared with the wrong neighbours.
const Row kRows[] = {
    {"tn_debug", "0", true, 0.0f, 4.0f, 8, false},
    {"tn_debug_goal", "-1", true, -1.0f, 4096.0f, 8, false},
    {"tn_debug_overlay_color", "255 255 255", false, 0.0f, 1.0f, 8, false},
    {"tn_user_follow_percent", "20", true, 0.0f, 100.0f, 8, false},
    {"tn_user_max_followers", "1", true, 0.0f, 8.0f, 8, false},
    {"tn_jasonmode", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_radio_mode", "2", true, 0.0f, 2.0f, 8, false},
    {"tn_economics_rounds", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_economics_disrespect_percent", "25", true, 0.0f, 100.0f, 8, false},
    {"tn_check_darkness", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_avoid_grenades", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_move_during_throw", "-", true, 0.0f, 1.0f, 8, false},
    {"tn_tkpunish", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_freeze_bots", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_spraypaints", "30", true, 0.0f, 100.0f, 8, false},
    {"tn_botbuy", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_destroy_breakables_around", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_object_pickup_radius", "450.0", true, 64.0f, 1024.0f, 8, false},
    {"tn_object_destroy_radius", "400.0", true, 64.0f, 1024.0f, 8, false},
    {"tn_chatter_path", "sound/radio/bot", false, 0.0f, 1.0f, 8, false},
    {"tn_attack_monsters", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_pickup_custom_items", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_pickup_ammo_and_kits", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_pickup_best", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_ignore_objectives", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_autovacate", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_autovacate_keep_slots", "1", true, 1.0f, 8.0f, 8, false},
    {"tn_kick_after_player_connect", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_quota", "9", true, 0.0f, 32.0f, 8, false},
    {"tn_quota_mode", "normal", false, 0.0f, 1.0f, 8, false},
    {"tn_quota_match", "0", true, 0.0f, 32.0f, 8, false},
    {"tn_think_fps", "40.0", true, 10.0f, 90.0f, 8, false},
    {"tn_think_fps_disable", "1", true, 0.0f, 1.0f, 8, true},
    {"tn_autokill_delay", "0.0", true, 0.0f, 90.0f, 8, false},
    {"tn_first_human_restart", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_join_after_player", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_join_team", "any", false, 0.0f, 1.0f, 8, false},
    {"tn_join_delay", "5.0", true, 0.0f, 30.0f, 8, false},
    {"tn_name_prefix", "", false, 0.0f, 1.0f, 8, false},
    {"tn_difficulty", "3", true, 0.0f, 4.0f, 8, false},
    {"tn_difficulty_min", "-1", true, -1.0f, 4.0f, 8, false},
    {"tn_difficulty_max", "-1", true, -1.0f, 4.0f, 8, false},
    {"tn_difficulty_auto", "0", true, 0.0f, 2.0f, 8, false},
    {"tn_difficulty_auto_balance_interval", "30", true, 30.0f, 240.0f, 8, false},
    {"tn_difficulty_lock", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_show_avatars", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_show_latency", "0", true, 0.0f, 2.0f, 8, false},
    {"tn_save_bots", "1", true, 0.0f, 2.0f, 8, false},
    {"tn_botskin_t", "0", true, 0.0f, 5.0f, 8, false},
    {"tn_botskin_ct", "0", true, 0.0f, 5.0f, 8, false},
    {"tn_preferred_personality", "none", false, 0.0f, 1.0f, 8, false},
    {"tn_language", "en", false, 0.0f, 1.0f, 8, false},
    {"tn_rotate_bots", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_rotate_stay_min", "360.0", true, 120.0f, 7200.0f, 8, false},
    {"tn_rotate_stay_max", "3600.0", true, 1800.0f, 14400.0f, 8, false},
    {"tn_restricted_weapons", "", false, 0.0f, 1.0f, 8, false},
    {"tn_fun_mode", "imsober", false, 0.0f, 1.0f, 8, false},
    {"tn_display_welcome_text", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_enable_query_hook", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_enable_fake_skyportids", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_smoke_grenade_checks", "2", true, 0.0f, 2.0f, 8, false},
    {"tn_notice_model", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_smoke_grenade_radius", "240", true, 32.0f, 320.0f, 8, false},
    {"tn_shoots_thru_walls", "4", true, 0.0f, 4.0f, 8, false},
    {"tn_ignore_enemies", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_check_enemy_rendering", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_check_enemy_invincibility", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_stab_close_enemies", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_use_engine_pvs_check", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_use_hitbox_enemy_targeting", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_aim_trace_consider_glass", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_dont_shoot", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_enable_bullet_spread", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_chat", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_chat_percent", "30", true, 0.0f, 100.0f, 8, false},
    {"tn_walking_allowed", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_camping_allowed", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_camping_time_min", "15.0", true, 5.0f, 90.0f, 8, false},
    {"tn_camping_time_max", "45.0", true, 15.0f, 120.0f, 8, false},
    {"tn_random_knife_attacks", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_fixcamp", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_light", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_url", "@github", false, 0.0f, 1.0f, 8, false},
    {"tn_graph_url_upload", "@workers", false, 0.0f, 1.0f, 8, false},
    {"tn_graph_auto_save_count", "15", true, 0.0f, 4096.0f, 8, false},
    {"tn_graph_draw_distance", "400", true, 64.0f, 3072.0f, 8, false},
    {"tn_graph_auto_collect_db", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_analyze_auto_start", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_analyze_auto_save", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_analyze_distance", "64", true, 42.0f, 128.0f, 8, false},
    {"tn_graph_analyze_max_jump_height", "44", true, 44.0f, 64.0f, 8, false},
    {"tn_graph_analyze_slice_ms", "4.0", true, 1.0f, 25.0f, 8, false},
    {"tn_graph_analyze_on_finish", "all", false, 0.0f, 1.0f, 8, false},
    {"tn_path_heuristic_mode", "0", true, 0.0f, 4.0f, 8, false},
    {"tn_path_floyd_memory_limit", "6", true, 0.0f, 32.0f, 8, false},
    {"tn_path_dijkstra_simple_distance", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_path_astar_post_smooth", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_path_turn_penalty", "0.5", true, 0.0f, 2.0f, 8, false},
    {"tn_max_nodes_for_predict", "22", true, 15.0f, 256.0f, 8, false},
    {"tn_aim_drift", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_whose_your_daddy", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_ping_base_min", "5", true, 0.0f, 100.0f, 8, false},
    {"tn_ping_base_max", "20", true, 0.0f, 100.0f, 8, false},
    {"tn_ping_count_real_players", "1", true, 0.0f, 1.0f, 8, false},
    {"tn_ping_updater_interval", "1.25", true, 0.1f, 10.0f, 8, false},
    {"tn_version", "4.8.1", false, 0.0f, 1.0f, 204, false},
    {"tn_bind_menu_key", "=", false, 0.0f, 1.0f, 8, false},
    {"tn_ignore_cvars_on_changelevel", "tn_quota,tn_autovacate", false, 0.0f, 1.0f, 8, false},
    {"tn_dkdm_mode", "0", true, 0.0f, 3.0f, 8, false},
    {"tn_ignore_map_prefix_game_mode", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_threadpool_workers", "-1", true, -1.0f, 128.0f, 8, false},
    {"tn_grenadier_mode", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_ignore_enemies_after_spawn_time", "0", false, 0.0f, 1.0f, 8, false},
    {"tn_breakable_health_limit", "500.0", true, 1.0f, 3000.0f, 8, false},
    {"tn_has_team_semiclip", "0", true, 0.0f, 1.0f, 8, false},
    {"tn_graph_slope_height", "18.0", true, 18.0f, 45.0f, 8, false},
    {"tn_display_menu_text", "1", true, 0.0f, 1.0f, 8, true},
    {"tn_password", "", false, 0.0f, 1.0f, 40, false},
    {"tn_password_key", "_tnpw", false, 0.0f, 1.0f, 8, false},
    {"tn_bots_kill_on_endround", "0", false, 0.0f, 1.0f, 8, false},
};

// The logger's print callback captures nothing, so it reaches the collected lines through this
// function-level static. The vector outlives each test, which is why Start empties it.
std::vector<std::string>& LoggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Tests call Start themselves instead of relying on SetUp, because many need several engines in
// one body. The looping tests also call TearDown after each case, and the framework calls it once
// more at the end, so TearDown has to tolerate being run twice in a row.
class ConsoleVariables : public BindingUnitTest {
 protected:
  // Builds an engine of the given kind and brings the bot's lasting state back to its beginning.
  // The kind shapes the test engine while the flags tell the bot which game it runs in, so a
  // caller has to pass a matching pair, such as EngineKind::NG with GameFlag::Fornax3DNG. Nothing
  // is registered yet when it returns.
  ServerTestEngine& Start(EngineKind kind = EngineKind::Plain, uint32_t flags = 0) {
    EngineProfile profile;
    profile.kind = kind;
    ServerTestEngine& e = MakeEngine(profile);
    // The variables are reached through a process-wide registry and so live longer than one
    // engine. Tests count on finding them unbound after Start, even when an earlier case had bound
    // them.
    RewindVariables();
    // The bot remembers that a lookup of sv_forcesimulating failed and stops asking. That memory
    // has to go too, or a case that follows a failed lookup would not see the variable forced.
    ForgetForcedSimulation();
    game().flags.assign(flags);
    LoggedLines().clear();
    tstd::logger().set_server_thread();
    tstd::logger().set_print([](const char* text) { LoggedLines().push_back(text); });
    return e;
  }
  // The callback and the flags are global, so they are put back before the base class takes its
  // own parts down; otherwise later tests would log into this file's vector or run with another
  // engine's flags.
  void TearDown() override {
    tstd::logger().set_print(tstd::Logger::Print());
    game().flags.assign(0);
    BindingUnitTest::TearDown();
  }
  // Writes through the engine's function table and not through ConVar::SetText, as a change from
  // outside the bot would arrive. The call lands in the engine's log, so tests take their mark
  // after it. A failed ASSERT here leaves just this helper, and the calling test goes on.
  void Set(const char* name, const char* text) {
    EngineVariableRecord* r = engine_->cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    engine_->table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  // Reads the engine's record directly, so a test can compare what the engine holds with what the
  // bot's ConVar reports. A missing record or a null text becomes "<missing>", which shows up as a
  // plain mismatch instead of a crash.
  std::string Text(const char* name) {
    EngineVariableRecord* r = engine_->cvars.Find(name);
    return r != nullptr && r->text != nullptr ? r->text : "<missing>";
  }
  // Counts entries equal to the whole text, not entries containing it. The expected text has no
  // line break at its end, so a logged line has to arrive without one to be counted.
  int Count(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l == text;
    return n;
  }
};

// For each engine the expected list is filtered from kRows and compared by position with what the
// engine was handed. The bot's own view of each variable is then checked against the same row, so
// the engine side and the registry side cannot drift apart.
TEST_F(ConsoleVariables, TheEarlyPassRegistersTheOwnVariablesInTableOrderWithTheirFlagsAndDefaults) {
  struct Case {
    EngineKind kind;
    uint32_t flags;
    // True for the Fornax3D case alone. The NG case expects false, so NG gets neither the two
    // extra variables nor the description marker.
    bool fornax;
  } cases[] = {
      {EngineKind::Plain, 0, false},
      {EngineKind::Fornax3D, static_cast<uint32_t>(GameFlag::Fornax3D), true},
      {EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG), false},
      {EngineKind::Plain, static_cast<uint32_t>(GameFlag::Metamod), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ServerTestEngine& e = Start(c.kind, c.flags);
    // False asks for the early pass, which registers the bot's own variables. The game's variables
    // are looked up in the level pass, which takes true.
    ConVarRegistry::Instance().RegisterWithEngine(false);
    const auto& regs = e.cvars.Registrations();
    std::vector<const Row*> expected;
    for (const Row& r : kRows)
      if (!r.fornax_only || c.fornax) expected.push_back(&r);
    // This has to stop the test and not just record a failure, because the loop below runs over
    // regs and indexes expected with the same i.
    ASSERT_EQ(regs.size(), expected.size());
    for (size_t i = 0; i < regs.size(); ++i) {
      const Row& r = *expected[i];
      EXPECT_EQ(regs[i].name, r.name) << i;
      EXPECT_EQ(regs[i].text, r.text) << r.name;
      EXPECT_EQ(regs[i].flags, r.flags) << r.name;
      // The description marker only on Fornax3D, and only for a record that has a help text.
      void* marker = c.fornax && !regs[i].description.empty() ? kFornaxDescriptionLink : nullptr;
      EXPECT_EQ(regs[i].link, marker) << r.name;
      EXPECT_EQ(Text(r.name), r.text) << r.name;
      // Each variable hands over a record of its own.
      if (i > 0) {
        EXPECT_NE(regs[i].address, regs[i - 1].address) << r.name;
      }
      ConVar* v = ConVarRegistry::Instance().Find(r.name);
      ASSERT_NE(v, nullptr) << r.name;
      EXPECT_TRUE(v->IsBound()) << r.name;
      ConVarRecord* record = ConVarRegistry::Instance().FindRecord(r.name);
      ASSERT_NE(record, nullptr) << r.name;
      EXPECT_EQ(record->has_bounds, r.bounded) << r.name;
      // An exact float comparison: the record must hold the very value written in the row, such as
      // 0.1f for tn_ping_updater_interval, not one that went through text or arithmetic.
      EXPECT_EQ(record->minimum, r.minimum) << r.name;
      EXPECT_EQ(record->maximum, r.maximum) << r.name;
    }
    EXPECT_EQ(c.fornax, cv("think_fps_disable").IsBound());
    EXPECT_EQ(c.fornax, cv("display_menu_text").IsBound());
    EXPECT_TRUE(regs.front().description.find("debug") != std::string::npos);
    EXPECT_TRUE(LoggedLines().empty());  // the game's variables may come later: nothing logged yet
    // A fresh server reads the lone minus sign as 0.
    EXPECT_STREQ(cv("move_during_throw").AsText(), "-");
    EXPECT_EQ(cv("move_during_throw").AsFloat(), 0.0f);
    EXPECT_FALSE(cv("move_during_throw").AsBool());
    // Called by hand so that the next case starts from a clean logger, cleared flags and a new
    // engine.
    TearDown();
  }
}

// Runs the early pass and then two level passes on one engine, as a server does when it changes
// maps. Registrations must not grow on the second level, while the log lines for missing variables
// must come again.
TEST_F(ConsoleVariables, TheLevelPassRegistersTheFourMissingGameVariablesAndLogsTheRestEachLevel) {
  ServerTestEngine& e = Start();
  // Defined before either pass, so the level pass finds the variable in the engine and reads 45
  // from it.
  e.cvars.Define("mp_c4timer", "45");
  ConVarRegistry& registry = ConVarRegistry::Instance();
  registry.RegisterWithEngine(false);
  // Copied before the level pass because it serves as the offset of the first game variable:
  // regs[own] must be mp_buytime, followed by mp_startmoney and mp_maxmoney.
  size_t own = e.cvars.Registrations().size();
  registry.RegisterWithEngine(true);
  const auto& regs = e.cvars.Registrations();
  // mp_freezetime is the engine's own in this world; the other three are registered with their fallbacks.
  ASSERT_EQ(regs.size(), own + 3);
  struct Want {
    const char* name;
    const char* text;
  } wants[] = {{"mp_buytime", "1"}, {"mp_startmoney", "800"}, {"mp_maxmoney", "16000"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(regs[own + i].name, wants[i].name);
    EXPECT_EQ(regs[own + i].text, wants[i].text);
    // The borrowed game variables are registered with 12, unlike the 8 that most of the bot's own
    // rows carry.
    EXPECT_EQ(regs[own + i].flags, 12);
    EXPECT_EQ(Text(wants[i].name), wants[i].text);
  }
  EXPECT_EQ(cv("mp_c4timer").AsInt(), 45);
  EXPECT_EQ(cv("mp_freezetime").AsInt(), 0);
  // Seventeen references: c4timer, freezetime and gravity exist, three were registered; eleven stay missing.
  const char* missing[] = {"mp_footsteps",  "mp_limitteams",   "mp_autoteambalance", "mp_roundtime",
                           "mp_timelimit",  "mp_friendlyfire", "mp_flashlight",      "sv_stepsize",
                           "sv_skycolor_r", "sv_skycolor_g",   "sv_skycolor_b"};
  // The total together with one exact match for each name proves that nothing else was logged.
  // Either check alone would let a duplicate or a stray line through.
  ASSERT_EQ(LoggedLines().size(), std::size(missing));
  for (const char* name : missing) {
    EXPECT_EQ(Count(LoggedLines(), std::string("Got nullptr on cvar ") + name + "!"), 1) << name;
    EXPECT_FALSE(cv(name).IsBound()) << name;
  }
  // The next level re-binds everything and logs each missing one again, once.
  LoggedLines().clear();
  // The variable appears between two levels, as when another module adds it late. The next pass
  // binds it, so one of the eleven missing lines drops out and ten remain.
  e.cvars.Define("mp_roundtime", "3");
  registry.RegisterWithEngine(true);
  // The three variables registered on the first level are found in the engine this time, so they
  // are not registered again.
  EXPECT_EQ(e.cvars.Registrations().size(), own + 3);
  EXPECT_EQ(LoggedLines().size(), std::size(missing) - 1);
  EXPECT_EQ(cv("mp_roundtime").AsInt(), 3);
}

// The engine's value has to win over the bot's default: 4 is already there, the table says 9, and
// 4 must be read. The variable is bound to the engine's existing record and no second one is
// handed over.
TEST_F(ConsoleVariables, AVariableTheEngineAlreadyHasIsAdoptedWithItsValue) {
  ServerTestEngine& e = Start();
  e.cvars.Define("tn_quota", "4");
  ConVarRegistry::Instance().RegisterWithEngine(false);
  for (const auto& r : e.cvars.Registrations()) EXPECT_NE(r.name, "tn_quota");
  EXPECT_EQ(cv("quota").AsInt(), 4);
  EXPECT_EQ(cv("quota").engine_record(), e.cvars.Find("tn_quota"));
}

// Covers two stages of being unbound: before any pass, where the definition's own text is read,
// and after a pass without an engine, where the record's text takes over.
TEST_F(ConsoleVariables, AnUnboundVariableReadsItsRecordsDefault) {
  Start();
  // No engine lookup has bound anything yet: the definitions' own texts.
  ConVar& quota = cv("quota");
  ASSERT_FALSE(quota.IsBound());
  EXPECT_STREQ(quota.AsText(), "9");
  EXPECT_EQ(quota.AsInt(), 9);
  EXPECT_TRUE(quota.AsBool());
  // The records exist; a variable the engine lacks reads the record's text, which the configuration may replace.
  engine().take(nullptr, nullptr);
  // With no engine functions taken this pass still creates the records but binds nothing, which is
  // the state the rest of the test needs.
  ConVarRegistry::Instance().RegisterWithEngine(false);
  ConVarRecord* record = ConVarRegistry::Instance().FindRecord("tn_quota");
  ASSERT_NE(record, nullptr);
  record->default_text.assign("6");
  EXPECT_EQ(quota.AsInt(), 6);
  // A game variable that is unbound and has no fallback reads as an empty text and as 0, not as
  // null.
  EXPECT_STREQ(cv("mp_c4timer").AsText(), "");
  EXPECT_EQ(cv("mp_c4timer").AsFloat(), 0.0f);
  quota.Revert();  // nothing to set while unbound
  // A write to an unbound variable is dropped: neither Revert nor SetText changes the 6 that comes
  // from the record.
  quota.SetText("3");
  EXPECT_EQ(quota.AsInt(), 6);
  // The record belongs to the process-wide registry, so the changed default is put back for tests
  // that run later in the same process.
  record->default_text.assign("9");
}

// Three different texts show which source Revert uses: 17 is the current value, 9 the built-in
// default and 5 the record's text. Only 5 is right, so a default replaced at run time is
// respected.
TEST_F(ConsoleVariables, RevertTakesTheRecordsDefaultText) {
  ServerTestEngine& e = Start();
  ConVarRegistry::Instance().RegisterWithEngine(false);
  Set("tn_quota", "17");
  ConVarRecord* record = ConVarRegistry::Instance().FindRecord("tn_quota");
  record->default_text.assign("5");
  // Taken after Set, whose own write would otherwise appear in the log next to the single write
  // expected from Revert.
  size_t mark = e.log.Mark();
  cv("quota").Revert();
  EXPECT_EQ(Text("tn_quota"), "5");
  EXPECT_EQ(e.log.Args("EngineSetVariableText", mark), std::vector<std::string>{"\"tn_quota\", \"5\""});
  record->default_text.assign("9");
}

// Overlong input has to be cut and still end properly, with a different limit for names and for
// default texts. The 80 and 600 characters lie well beyond both limits.
TEST_F(ConsoleVariables, NamesAndDefaultsAreCutAtTheirBuffers) {
  std::string name(80, 'n');
  std::string text(600, 't');
  ConVarDescriptor own{name.c_str(), text.c_str(), "", false, 0.0f, 1.0f, ConVarKind::Plain, false, ""};
  ConVar v(own);
  // The limit of 62 characters includes the prefix: 3 for "tn_" plus 59 of the 80 given.
  EXPECT_EQ(std::string(v.name()), "tn_" + std::string(59, 'n'));
  EXPECT_EQ(std::string(v.default_text()), std::string(510, 't'));
  ConVarDescriptor borrowed{name.c_str(), "", "", false, 0.0f, 1.0f, ConVarKind::Borrowed, true, text.c_str()};
  ConVar b(borrowed);
  // A borrowed variable keeps the game's name without a prefix, so all 62 characters come from the
  // input. Its fallback is cut at 62 as well, not at the 510 of an own default.
  EXPECT_EQ(std::string(b.name()), std::string(62, 'n'));
  EXPECT_EQ(std::string(b.fallback_default()), std::string(62, 't'));
}

// Each case puts one text into the engine, runs one check and compares both the remaining text and
// the console output. Texts that are no number, not finite or out of range go back to the default
// with a message, tn_version goes back without one, and variables without bounds keep what they
// were given.
TEST_F(ConsoleVariables, TheSlowFrameKeepsTextsAndValuesSane) {
  // The console output is compared letter for letter, so this wording, odd grammar and line break
  // included, has to stay equal to the bot's.
  const std::string bogus =
      "Bogus value for cvar '%s', min is '%.1f' and max is '%.1f', and we're got '%s', value "
      "reverted to default '%.1f'.\n";
  // Bounds and default are printed with one decimal, the rejected value as it was typed. For
  // tn_quota set to "33" the message names '0.0', '32.0', '33' and '9.0'.
  auto message = [&](const char* name, float lo, float hi, const char* seen, float def) {
    char text[512];
    std::snprintf(text, sizeof text, bogus.c_str(), name, lo, hi, seen, def);
    return std::string(text);
  };
  struct Case {
    const char* name;
    const char* set;
    // A reset writes the default as a number and not as its original text: tn_think_fps is defined
    // as "40.0" but reads "40" afterwards.
    const char* after;  // the engine's text afterwards
    std::string reply;  // "" none
  } cases[] = {
      {"tn_quota", "abc", "9", message("tn_quota", 0, 32, "abc", 9)},
      {"tn_quota", "5x", "5x", ""},  // a number followed by letters is a number
      {"tn_quota", "33", "9", message("tn_quota", 0, 32, "33", 9)},
      {"tn_quota", "nan", "9", message("tn_quota", 0, 32, "nan", 9)},
      {"tn_quota", "-nan", "9", message("tn_quota", 0, 32, "-nan", 9)},
      {"tn_quota", "inf", "9", message("tn_quota", 0, 32, "inf", 9)},
      {"tn_quota", "1e30", "9", message("tn_quota", 0, 32, "1e30", 9)},
      {"tn_debug_goal", "-2", "-1", message("tn_debug_goal", -1, 4096, "-2", -1)},
      {"tn_think_fps", "5", "40", message("tn_think_fps", 10, 90, "5", 40)},
      {"tn_move_during_throw", "-", "-", ""},
      {"tn_version", "9.9", "4.8.1", ""},                        // back silently
      {"tn_ignore_enemies_after_spawn_time", "abc", "abc", ""},  // no bounds
      {"tn_password", "Secret", "Secret", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.set);
    ServerTestEngine& e = Start();
    ConVarRegistry::Instance().RegisterWithEngine(false);
    Set(c.name, c.set);
    // Marked after registration and Set, so that the console text below comes from the check
    // alone.
    size_t mark = e.log.Mark();
    EnforceConVarBounds();
    EXPECT_EQ(Text(c.name), c.after);
    std::string console = e.log.ConsoleText(mark);
    // The whole output is compared, so an empty reply demands silence and a filled one allows no
    // second message.
    EXPECT_EQ(console, c.reply);
    TearDown();
  }
}

// Pairs are checked after the single ranges. Here 2 and -1 both lie within -1 to 4, so neither is
// reset, and the pair is swapped because 2 is above -1.
TEST_F(ConsoleVariables, AMinAboveItsMaxIsSwappedWithAMessage) {
  ServerTestEngine& e = Start();
  ConVarRegistry::Instance().RegisterWithEngine(false);
  Set("tn_difficulty_min", "2");
  Set("tn_difficulty_max", "-1");
  Set("tn_ping_base_min", "30");
  Set("tn_ping_base_max", "40");  // in order: untouched
  size_t mark = e.log.Mark();
  EnforceConVarBounds();
  EXPECT_EQ(cv("difficulty_min").AsInt(), -1);
  EXPECT_EQ(cv("difficulty_max").AsInt(), 2);
  EXPECT_EQ(cv("ping_base_min").AsInt(), 30);
  EXPECT_EQ(cv("ping_base_max").AsInt(), 40);
  // Equality with one message also proves that the ordered ping pair was passed over in silence.
  EXPECT_EQ(e.log.ConsoleText(mark),
            "Bogus value for min/max cvar 'tn_difficulty_min' can't be higher than 'tn_difficulty_max'. Values "
            "swapped.\n");
  // A _max outside its own range is reset first and never paired in that pass.
  Set("tn_rotate_stay_min", "7000");
  // 100 is below this variable's minimum of 1800 and goes back to 3600, while 7000 is allowed for
  // the _min, whose range ends at 7200. The pair is therefore left in the wrong order by this
  // pass.
  Set("tn_rotate_stay_max", "100");
  mark = e.log.Mark();
  EnforceConVarBounds();
  EXPECT_EQ(cv("rotate_stay_max").AsFloat(), 3600.0f);
  EXPECT_EQ(cv("rotate_stay_min").AsFloat(), 7000.0f);
  // The range message for the _max does appear here, so the test looks just for the absence of the
  // pair message.
  EXPECT_EQ(e.log.ConsoleText(mark).find("min/max"), std::string::npos);
  mark = e.log.Mark();
  // The second pass finds both values in range, 7000 above 3600, and swaps them. Bad settings can
  // thus take two passes to settle.
  EnforceConVarBounds();
  EXPECT_EQ(cv("rotate_stay_min").AsFloat(), 3600.0f);
  EXPECT_EQ(cv("rotate_stay_max").AsFloat(), 7000.0f);
}

// On NG the check sets sv_forcesimulating to "1.0" unless it already counts as on. "1.0000001" is
// left as it is, so the text need not be exactly 1, and "nan" has to be forced although ordered
// comparisons with it are false. A plain engine keeps its "0".
TEST_F(ConsoleVariables, TheNgEngineHasItsSimulationForcedOnUntilTheVariableIsMissing) {
  struct Case {
    EngineKind kind;
    uint32_t flags;
    const char* value;
    bool forced;
  } cases[] = {
      {EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG), "0", true},
      {EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG), "1", false},
      {EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG), "1.0000001", false},
      {EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG), "nan", true},
      {EngineKind::Plain, 0, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ServerTestEngine& e = Start(c.kind, c.flags);
    e.cvars.Define("sv_forcesimulating", c.value);
    ConVarRegistry::Instance().RegisterWithEngine(false);
    size_t mark = e.log.Mark();
    EnforceConVarBounds();
    // A forced variable reads "1.0", while one that was left alone keeps its original text, so "1"
    // must not turn into "1.0".
    EXPECT_EQ(Text("sv_forcesimulating"), c.forced ? "1.0" : c.value);
    EXPECT_EQ(e.log.ConsoleText(mark), c.forced ? "Force-enable Fornax3D sv_forcesimulating cvar.\n" : "");
    TearDown();
  }
  // Once a lookup finds nothing the variable is never asked for again.
  ServerTestEngine& e = Start(EngineKind::NG, static_cast<uint32_t>(GameFlag::Fornax3DNG));
  // This time sv_forcesimulating is not defined, so the first check looks for it and finds
  // nothing.
  ConVarRegistry::Instance().RegisterWithEngine(false);
  size_t mark = e.log.Mark();
  EnforceConVarBounds();
  EnforceConVarBounds();
  int asked = 0;
  // Lookups are logged with quotes around the name. Filtering by name keeps other variables'
  // lookups out of the count, and two passes must yield one.
  for (const std::string& a : e.log.Args("EngineFindVariable", mark)) asked += a == "\"sv_forcesimulating\"";
  EXPECT_EQ(asked, 1);
}

// Converting a float outside the range of int32_t is undefined in C++, so AsInt has to clamp first
// and give 0 for NaN. Ordinary fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
// 2147483520 is the largest float below 2^31 and must come through unclamped.
TEST_F(ConsoleVariables, OutsideNumbersSaturateWhenReadAsIntegers) {
  Start();
  ConVarRegistry::Instance().RegisterWithEngine(false);
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {{"1e30", INT32_MAX}, {"-1e30", INT32_MIN}, {"inf", INT32_MAX}, {"-inf", INT32_MIN},
               {"nan", 0},          {"2.9", 2},           {"-2.9", -2},       {"2147483520", 2147483520}};
  for (const Case& c : cases) {
    // This variable has no bounds and no slow-frame check runs here, so the extreme texts reach
    // the conversion unchanged.
    Set("tn_ignore_enemies_after_spawn_time", c.text);
    EXPECT_EQ(cv("ignore_enemies_after_spawn_time").AsInt(), c.want) << c.text;
  }
}

}  // namespace
}  // namespace bot::test
