// The configuration through the built plug-in: GameInit and three level starts with the main, custom, map and
// German language files in the game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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

// The configuration tables through the built plug-in: the eight files at Postload and four level starts, first
// present, then unchanged, then changed, then removed.
class ConfigTablesEndToEnd : public ConfigEndToEnd {
 protected:
  // The unquoted texts of an engine entry's calls since the mark.
  std::vector<std::string> Texts(const char* entry, size_t from) {
    std::vector<std::string> out;
    for (const std::string& a : world().engine.log.Args(entry, from))
      out.push_back(a.size() >= 2 && a.front() == '"' ? a.substr(1, a.size() - 2) : a);
    return out;
  }
  int Reads(const std::string& tail, size_t from) {
    int n = 0;
    for (const std::string& path : Texts("EngineLoadFile", from))
      n += path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    return n;
  }
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Whether two distinct names of the variant's file were given.
  static bool FromFile(const std::multiset<std::string>& names, const std::string& variant) {
    if (names.size() != 2 || *names.begin() == *names.rbegin()) return false;
    for (const std::string& n : names)
      if (n.rfind(variant + " bot ", 0) != 0) return false;
    return true;
  }
  // Starts a level and runs it until the quota's two bots joined; their names.
  std::multiset<std::string> Level(const char* map) {
    size_t mark = world().engine.log.Mark();
    world().level.Start(map, kSpawns);
    for (int frame = 0; frame < 600 && world().engine.log.Count("CreateFakeClient", mark) < 2; ++frame)
      world().level.Frames(1, 0.02f);
    std::vector<std::string> names = Texts("CreateFakeClient", mark);
    return {names.begin(), names.end()};
  }
  // The level ends with a change of level: the engine drops every client, so the next level's bots join anew.
  void EndLevel() {
    world().level.End();
    ServerTestEngine& e = world().engine;
    for (int i = 1; i <= e.profile().max_clients; ++i) e.DropClient(e.edicts.At(i));
  }
  void Files(const std::string& variant) {
    const std::string v = variant;
    // Enough names that the roster's random draws always find a free one.
    std::string names = "Names {\n";
    for (int i = 0; i < 16; ++i) names += "  \"" + v + " bot " + std::to_string(i) + "\"\n";
    world().folder.Write(kConf + "names.cfg", names + "}\n");
    world().folder.Write(kConf + "lang/en_chat.cfg", "Killed { \"gg\" }\nstray" + v + " = 1\n");
    world().folder.Write(kConf + "chatter.cfg", "Chatter {\n  CoverMe = \"e2e_ok, e2e_gone" + v + "\"\n}\n");
    world().folder.Write(kConf + "logos.cfg", "Logos {\n  \"{e2e" + v + "\"\n}\n");
    world().folder.Write(kConf + "avatars.cfg", "Avatars {\n  \"7656119" + std::to_string(v.size()) + "\"\n}\n");
    world().folder.Write(kConf + "difficulty.cfg", "Hard { MaxRecoil = 3 }\nLevel" + v + " { MaxRecoil = 1 }\n");
  }
};

TEST_F(ConfigTablesEndToEnd, FilesPresentUnchangedChangedAndRemoved) {
  ServerTestWorld::Layout layout;
  layout.files = {
      {kConf + "trevin.cfg", "tn_quota 2\ntn_join_delay 0.2\ntn_save_bots 0\n"},
      {kConf + "custom.cfg", "CheckConnectivityHost = \"\"\n"},
      {kConf + "gamedef.cfg",
       "Weapons {\n  ak47 { FullName = \"E2E Rifle\" }\n  AK-47 { Price = 1 }\n}\n"
       "HearableSounds {\n  quiet { Flags = Whisper }\n}\n"},
      {kConf + "weapon.cfg", "Economy { Primary = 10 }\nBogus { a = b }\n"},
      {"dunmark/sound/radio/bot/e2e_ok.wav", std::string("RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                                         "\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00"
                                                         "data\x08\x00\x00\x00",
                                                         44) +
                                                 std::string(8, '\x80')},
  };
  for (const char* map : {"de_one", "de_two", "de_three", "de_four"})
    layout.files.push_back(
        {std::string("dunmark/addons/trevin/data/graph/") + map + ".graph", BuildFile(GraphFile(LineOfNodes(8)))});
  ServerTestWorld& w = MakeWorld({}, layout);
  ServerTestEngine& e = w.engine;
  e.decals = {{"{e2eA", 21}, {"{e2eB", 22}, {"{graf004", 5}};
  Files("A");

  // Postload: the game definitions and the weapon configuration, once.
  ASSERT_TRUE(w.StartStandalone());
  e.commands.RunQueue();
  std::string postload = e.log.ConsoleText();
  EXPECT_EQ(Occurrences(postload, "gamedef.cfg: unknown weapon 'AK-47'. Entry ignored.\n"), 1) << postload;
  EXPECT_EQ(Occurrences(postload, "gamedef.cfg: unknown noise flag 'Whisper'.\n"), 1);
  EXPECT_EQ(Occurrences(postload, "gamedef.cfg: sound template 'quiet' has no valid flags. Entry ignored.\n"), 1);
  EXPECT_EQ(Occurrences(postload, "weapon.cfg: unknown entry 'Bogus'. Entry ignored.\n"), 1);
  ASSERT_EQ(Text("tn_radio_mode"), "2");

  // Level one, every file new: each parsed, the sounds measured.
  size_t mark = e.log.Mark();
  std::multiset<std::string> names = Level("de_one");
  EXPECT_TRUE(FromFile(names, "A")) << ::testing::PrintToString(names);
  std::string console = e.log.ConsoleText(mark);
  EXPECT_EQ(Occurrences(console, "chat.cfg: unexpected entry 'strayA'. Entry ignored.\n"), 1) << console;
  EXPECT_EQ(Occurrences(console, "difficulty.cfg: unknown difficulty level 'LevelA'. Entry ignored.\n"), 1);
  EXPECT_EQ(Occurrences(console, "Warning: Couldn't get duration of next chatter sounds: e2e_goneA ...\n"), 1);
  EXPECT_EQ(Reads("e2e_ok.wav", mark), 1);
  EXPECT_EQ(Texts("EngineDecalIndex", mark), std::vector<std::string>{"{e2eA"});
  EXPECT_EQ(Text("tn_radio_mode"), "2");
  EXPECT_EQ(Text("tn_chat"), "1");
  EndLevel();

  // Level two, nothing changed: every file read, none parsed again, no sound measured; logos are resolved anew.
  mark = e.log.Mark();
  names = Level("de_two");
  EXPECT_TRUE(FromFile(names, "A")) << ::testing::PrintToString(names);
  console = e.log.ConsoleText(mark);
  EXPECT_EQ(Occurrences(console, "strayA"), 0) << console;
  EXPECT_EQ(Occurrences(console, "LevelA"), 0);
  EXPECT_EQ(Occurrences(console, "Warning: Couldn't get duration"), 0);
  EXPECT_EQ(Reads("e2e_ok.wav", mark), 0);
  for (const char* file : {"names.cfg", "en_chat.cfg", "chatter.cfg", "logos.cfg", "avatars.cfg", "difficulty.cfg"})
    EXPECT_EQ(Reads(file, mark), 1) << file;
  EXPECT_EQ(Reads("gamedef.cfg", mark) + Reads("weapon.cfg", mark), 0);
  EXPECT_EQ(Texts("EngineDecalIndex", mark), std::vector<std::string>{"{e2eA"});
  EndLevel();

  // Level three, every file changed: each parsed again.
  Files("B");
  mark = e.log.Mark();
  names = Level("de_three");
  EXPECT_TRUE(FromFile(names, "B")) << ::testing::PrintToString(names);
  console = e.log.ConsoleText(mark);
  EXPECT_EQ(Occurrences(console, "chat.cfg: unexpected entry 'strayB'. Entry ignored.\n"), 1) << console;
  EXPECT_EQ(Occurrences(console, "difficulty.cfg: unknown difficulty level 'LevelB'. Entry ignored.\n"), 1);
  EXPECT_EQ(Occurrences(console, "Warning: Couldn't get duration of next chatter sounds: e2e_goneB ...\n"), 1);
  EXPECT_EQ(Reads("e2e_ok.wav", mark), 1);
  EXPECT_EQ(Texts("EngineDecalIndex", mark), std::vector<std::string>{"{e2eB"});
  EXPECT_EQ(Occurrences(console, "gamedef.cfg") + Occurrences(console, "weapon.cfg"), 0);
  EndLevel();

  // Level four, every file removed: each loader's failure text, chat and chatter off, the built-in logos the map
  // has; the names of the last file stay.
  for (const char* file :
       {"names.cfg", "lang/en_chat.cfg", "chatter.cfg", "logos.cfg", "avatars.cfg", "difficulty.cfg"})
    std::filesystem::remove(w.folder.Path(kConf + file));
  mark = e.log.Mark();
  names = Level("de_four");
  EXPECT_TRUE(FromFile(names, "B")) << ::testing::PrintToString(names);
  console = e.log.ConsoleText(mark);
  for (const char* failure :
       {"Name configuration file not found. Falling back to built-in names.\n", "Couldn't open chat configuration.\n",
        "Couldn't open chatter configuration.\n", "Bots chatter communication disabled.\n",
        "Logos config file not found. Loading defaults.\n",
        "Avatars config file not found. Avatars will not be displayed.\n",
        "Difficulty config file not found. Loading defaults.\n"})
    EXPECT_EQ(Occurrences(console, failure), 1) << failure << console;
  EXPECT_EQ(Occurrences(console, "Game definition config file not found"), 0);
  EXPECT_EQ(Text("tn_chat"), "0");
  EXPECT_EQ(Text("tn_radio_mode"), "1");
  std::vector<std::string> asked = Texts("EngineDecalIndex", mark);
  EXPECT_EQ(asked.size(), 11u);
  EXPECT_EQ(asked[0], "{biohaz");
  EXPECT_EQ(e.files_loaded, e.files_freed);
  EndLevel();
  w.Unload();
}

}  // namespace
}  // namespace bot::test
