// The configuration through the built plug-in: GameInit and three level starts with the main, custom, map and
// German language files in the game folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}}};
const std::string kConf = "dunmark/addons/trevin/conf/";

std::string German(const std::string& unknown) {
  return "// @version: 4.8\n"
         "Lang {\n"
         "  UnknownCommand {\n"
         "    raw Original {\n      Unknown command: %s\n    }\n"
         "    raw Translated {\n      " +
         unknown +
         "\n    }\n"
         "  }\n"
         "  MapConfig {\n"
         "    raw Original {\n      Executed map-specific config: %s\n    }\n"
         "    raw Translated {\n      Kartenkonfiguration ausgefuehrt: %s\n    }\n"
         "  }\n"
         "  Bogus {\n"
         "    raw Original {\n      Bot CVAR '%s' differs from the stored in the config (%s/%s).\n    }\n"
         "    raw Translated {\n      Bot-Variable '%s' weicht ab (%d/%s).\n    }\n"
         "  }\n"
         "}\n";
}

class ConfigEndToEnd : public WorldTest {
 protected:
  std::string Text(const char* name) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    return r != nullptr && r->text != nullptr ? r->text : "<missing>";
  }
  void Set(const char* name, const char* text) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    world().engine.table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  std::string Type(const std::string& line) {
    size_t mark = world().engine.log.Mark();
    world().engine.commands.Execute(line);
    return world().engine.log.ConsoleText(mark);
  }
  std::vector<std::string> Queued(size_t from) { return world().engine.log.Args("EngineServerCommand", from); }
};

TEST_F(ConfigEndToEnd, GameInitAndThreeLevelStarts) {
  ServerTestWorld::Layout layout;
  layout.files = {
      {kConf + "trevin.cfg",
       "// Main configuration\n"
       "tn_quota 4\n"
       "tn_debug_overlay_color \"10 20 30\"\n"
       "  # the language\n"
       "tn_language de\n"
       "echo from trevin.cfg\n"},
      {kConf + "custom.cfg", "CheckConnectivityHost = \"\"\nSwitches { BlockedClientCommands = \"lastinv, drop\" }\n"},
      {kConf + "maps/de_map.cfg", "tn_think_fps 30\n"},
      {kConf + "lang/de_lang.cfg", German("Unbekannter Befehl: %s")},
  };
  // The maps' graphs, so the levels start with bots rather than an analysis.
  for (const char* map : {"de_map", "de_other"})
    layout.files.push_back(
        {std::string("dunmark/addons/trevin/data/graph/") + map + ".graph", BuildFile(GraphFile(LineOfNodes(8)))});
  ServerTestWorld& w = MakeWorld({}, layout);
  ServerTestEngine& e = w.engine;
  ASSERT_TRUE(w.StartStandalone());

  // GameInit: every line that is no comment, as a console command, in file order; no save, no bind (dedicated).
  EXPECT_EQ(Queued(0), (std::vector<std::string>{"\"tn_quota 4\n\"", "\"tn_debug_overlay_color \"10 20 30\"\n\"",
                                                 "\"tn_language de\n\"", "\"echo from trevin.cfg\n\""}));
  e.commands.RunQueue();
  EXPECT_EQ(Text("tn_quota"), "4");
  EXPECT_EQ(Text("tn_debug_overlay_color"), "10 20 30");
  EXPECT_EQ(Text("tn_language"), "de");

  // Level one: the German file is read, the assignments keep the quoted value whole, a name that is no variable
  // runs as a command, the map file runs last.
  size_t mark = e.log.Mark();
  w.level.Start("de_map", kSpawns);
  w.level.Frames(2, 0.05f);
  EXPECT_EQ(Text("tn_think_fps"), "30");
  EXPECT_EQ(Text("tn_debug_overlay_color"), "10 20 30");
  EXPECT_EQ(Queued(mark),
            (std::vector<std::string>{"\"echo from trevin.cfg\n\"", "\"exec addons/trevin/conf/maps/de_map.cfg\n\""}));
  std::string console = e.log.ConsoleText(mark);
  EXPECT_NE(console.find("Kartenkonfiguration ausgefuehrt: addons/trevin/conf/maps/de_map.cfg\n"), std::string::npos)
      << console;
  EXPECT_EQ(Type("tn nosuch"), "Unbekannter Befehl: nosuch\n");
  w.level.End();

  // Level two: the quota changed at run time stays, with the message; its translation takes other arguments,
  // so the English text is printed. No map file: nothing executed.
  Set("tn_quota", "7");
  mark = e.log.Mark();
  w.level.Start("de_other", kSpawns);
  w.level.Frames(2, 0.05f);
  EXPECT_EQ(Text("tn_quota"), "7");
  console = e.log.ConsoleText(mark);
  EXPECT_NE(console.find("Bot CVAR 'tn_quota' differs from the stored in the config (7/4).\n"), std::string::npos)
      << console;
  EXPECT_EQ(Queued(mark), (std::vector<std::string>{"\"echo from trevin.cfg\n\""}));
  w.level.End();

  // Level three: a changed language file is read again; the map file runs again.
  w.folder.Write(kConf + "lang/de_lang.cfg", German("Befehl unbekannt: %s"));
  mark = e.log.Mark();
  w.level.Start("de_map", kSpawns);
  w.level.Frames(2, 0.05f);
  EXPECT_EQ(Queued(mark),
            (std::vector<std::string>{"\"echo from trevin.cfg\n\"", "\"exec addons/trevin/conf/maps/de_map.cfg\n\""}));
  EXPECT_EQ(Type("tn nosuch"), "Befehl unbekannt: nosuch\n");
  EXPECT_EQ(e.files_loaded, e.files_freed);
  w.level.End();
  w.Unload();
}

}  // namespace
}  // namespace bot::test
