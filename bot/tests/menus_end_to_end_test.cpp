// The menus through the built plug-in on a listen server: the host's keys reach the game until a menu of the plug-in
// is open, then its handlers; fifteen bots fill three pages of the bot-removal menu, and one is kicked from the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"
#include "tests/testengine/editor_player.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

class MenusEndToEnd : public WorldTest {
 protected:
  void SetVariable(const char* name, const char* text) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    world().engine.table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  float Value(const char* name) { return world().engine.cvars.Find(name)->value; }
  // The menus the plug-in showed the client since a count, their chunks joined; with their key masks.
  std::vector<std::pair<int, std::string>> MenusTo(Edict* client, size_t from) {
    std::vector<std::pair<int, std::string>> out;
    std::vector<Message> all = world().engine.messages.OfType(world().engine.messages.Number("ShowMenu"));
    bool more = false;
    for (size_t i = from; i < all.size(); ++i) {
      // The game's own menus carry a localisation key.
      if (all[i].target != client || all[i].Text(3).rfind("#", 0) == 0) continue;
      if (more) out.back().second += all[i].Text(3);
      else out.push_back({all[i].Int(0), all[i].Text(3)});
      more = all[i].Int(2) == 1;
    }
    return out;
  }
  size_t MenuCount() { return world().engine.messages.OfType(world().engine.messages.Number("ShowMenu")).size(); }
};

TEST_F(MenusEndToEnd, TheHostsKeysAndTheRemovalPagesOfFifteenBots) {
  ServerTestWorld::Layout layout;
  layout.files.push_back({"dunmark/addons/trevin/data/graph/de_menus.graph", BuildFile(GraphFile(LineOfNodes(8)))});
  EngineProfile profile;
  profile.dedicated = false;
  ServerTestWorld& w = MakeWorld(profile, layout);
  ASSERT_TRUE(w.StartStandalone());
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  std::vector<LevelDriver::Spawn> spawns;
  for (int i = 0; i < 8; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 0}});
  for (int i = 0; i < 8; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 0}});
  SetVariable("tn_quota", "15");
  SetVariable("tn_join_delay", "0.1");
  w.level.Start("de_menus", spawns);
  for (int frame = 0; frame < 3000 && w.engine.log.Count("CreateFakeClient") < 15; ++frame) w.level.Frames(1, 0.02f);
  ASSERT_EQ(w.engine.log.Count("CreateFakeClient"), 15);
  w.level.Frames(100, 0.02f);
  ASSERT_NE(w.level.host(), nullptr);
  EditorPlayer host(w.engine, w.level.host());

  // No menu of the plug-in open: the key is the game's (its team menu).
  int game_keys = game->menuselect_calls;
  host.Select(5);
  EXPECT_EQ(game->menuselect_calls, game_keys + 1);

  size_t mark = MenuCount();
  w.engine.commands.Execute("tn menu");
  std::vector<std::pair<int, std::string>> shown = MenusTo(host.entity(), mark);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 0x20F);
  EXPECT_EQ(shown[0].second.rfind("\\yMain Menu\\w\n\n\\r1.\\w Control bots", 0), 0u) << shown[0].second;

  game_keys = game->menuselect_calls;
  host.Select(1);  // control bots
  host.Select(5);  // the removal menu
  EXPECT_EQ(game->menuselect_calls, game_keys);
  mark = MenuCount();
  host.Select(8);
  host.Select(8);
  shown = MenusTo(host.entity(), mark);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().first, 1536 + 256 + 1);
  EXPECT_EQ(shown.back().second.rfind("\\yBot Removal Menu (3/3):\\w\n\n\\r1. \\w", 0), 0u) << shown.back().second;
  EXPECT_EQ(shown.back().second.find("More"), std::string::npos);

  // The only bot of the last page leaves, and the quota with it.
  const size_t log = w.engine.log.Mark();
  host.Select(1);
  w.level.Frames(5, 0.02f);
  EXPECT_EQ(w.engine.log.Count("DropClient", log), 1);
  EXPECT_EQ(Value("tn_quota"), 14.0f);
  mark = MenuCount();
  host.Select(10);  // back to the bots control menu
  shown = MenusTo(host.entity(), mark);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().first, 0x21F);
  EXPECT_EQ(game->menuselect_calls, game_keys);
}

}  // namespace
}  // namespace bot::test
