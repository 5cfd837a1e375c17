// Another server module drives the bots of the built plug-in through GetBotAPI alone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/apiclient/api_client.h"
#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

// Loads a second shared module beside the plug-in and works a bot through that module's function
// table, from joining to being kicked. The API object comes from GetBotAPI and is passed back into
// each client call. Joining and leaving take server frames, so the test advances the level before
// it checks them. Events arrive through a plain function pointer with no context argument, which
// is why they collect in a global.
std::vector<api_client::Event> g_events;
int32_t Collect(const api_client::Event* e) {
  // Copies the record, so it can be read after the callback returns; its text member is still only
  // a pointer.
  g_events.push_back(*e);
  return 0;
}

using ApiEndToEnd = WorldTest;

TEST_F(ApiEndToEnd, AnotherModuleAddsReadsAndKicksBots) {
  ServerTestWorld::Layout layout;
  // The map's graph: a chain of eight nodes along the spawns.
  layout.files.push_back({"dunmark/addons/trevin/data/graph/de_api.graph", BuildFile(GraphFile(LineOfNodes(8)))});
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
  // the module's symbols to itself.
  void* module = dlopen(TREVIN_API_CLIENT, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto client = reinterpret_cast<api_client::ClientFn>(dlsym(module, api_client::kClientExport));
  ASSERT_NE(client, nullptr);
  const api_client::Client* c = client();
  auto get = w.Export<api_client::GetBotApiFn>("GetBotAPI");
  ASSERT_NE(get, nullptr);
  // An unsupported version must give null rather than an object with another layout.
  EXPECT_EQ(c->Get(get, 0x30007), nullptr);
  void* api = c->Get(get, 0x30000);
  ASSERT_NE(api, nullptr);

  std::vector<LevelDriver::Spawn> spawns;
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 0}});
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 0}});
  // Asks for no bots before the level starts, so the one added below is the only one expected.
  EXPECT_TRUE(c->SetQuota(api, 0));
  EngineVariableRecord* delay = w.engine.cvars.Find("tn_join_delay");
  ASSERT_NE(delay, nullptr);
  w.engine.table()->get<EngineSlot::EngineSetVariableText>()(delay, "0.5");
  w.level.Start("de_api", spawns);
  // Emptied before the callback is set, so only events from here on count.
  g_events.clear();
  c->SetEventCallback(api, &Collect);
  EXPECT_TRUE(c->IsGraphLoaded(api));
  EXPECT_FALSE(c->HasBots(api));
  EXPECT_TRUE(c->AddBot(api, "Remote", 2, 1, 2));
  // The bot does not join at once. The loop allows 600 frames of 0.02, 12 seconds of game time,
  // and stops as soon as the count changes.
  for (int frame = 0; frame < 600 && c->GetBotCount(api) == 0; ++frame) w.level.Frames(1, 0.02f);
  ASSERT_EQ(c->GetBotCount(api), 1) << w.engine.log.ConsoleText();
  int player = -1;
  // Player numbers start at 1; the search ends at the first bot.
  for (int i = 1; i <= 32 && player < 0; ++i)
    if (c->IsBot(api, i)) player = i;
  ASSERT_GT(player, 0);
  EXPECT_EQ(c->GetBotDifficulty(api, player), 2);
  EXPECT_EQ(c->GetBotPersonality(api, player), 1);
  EXPECT_NE(c->GetBotOrigin(api, player), nullptr);
  w.level.Frames(100, 0.02f);
  EXPECT_EQ(w.Game()->client_team[player], 2) << "team argument 2 joins the counter-terrorists";
  bool spawned = false;
  for (const api_client::Event& e : g_events) spawned |= e.kind == 0 && e.player == player;
  EXPECT_TRUE(spawned);

  EXPECT_TRUE(c->KickBot(api, player, false, true));
  EXPECT_EQ(c->GetQuota(api), 0);
  w.level.Frames(10, 0.02f);
  EXPECT_FALSE(c->IsBot(api, player));
  bool left = false;
  for (const api_client::Event& e : g_events) left |= e.kind == 2 && e.player == player;
  EXPECT_TRUE(left);
  c->SetEventCallback(api, nullptr);
  w.level.End();
  w.Unload();
  // Closed last, because c points into this module.
  dlclose(module);
}

}  // namespace
}  // namespace bot::test
