// The graph editor's subcommands from the console and from the editing player on a dedicated server: modes and
// the game variables they stop, saving in each form, erasing, node edits with bad arguments, camp spots, rights,
// the text exchange, and the upload against the loopback graph database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "graph/graph_analyze.h"
#include "graph/graph_database.h"
#include "support/http_client.h"
#include "support/net_test_peer.h"
#include "tests/console_command_fixture.h"
#include "tests/graph/graph_builders.h"

namespace bot::test {
namespace {

// Types graph editor commands as a server admin or player would and compares the reply lines, then
// the edit flags, game variables, nodes and files they leave behind. Type sends a line from the
// server console, TypeAs from a given player, and Editor from the player who holds the editing
// rights. Every test starts with a corridor of eight nodes, 100 apart and linked both ways, and
// with those rights already granted. The derived upload tests add a loopback HTTP peer and a saved
// graph file, so that requests can be counted and answers chosen.
class GraphCommands : public ConsoleCommandTest {
 protected:
  void SetUp() override {
    ConsoleCommandTest::SetUp();
    UseGameFolder("de_edit");
    graph().Reset();
    graph().silent = false;
    graph().header = StorageHeader{};
    GraphAnalyze::instance().Reset();
    CorridorGraph(graph(), 8, 100.0f);
    editor_ = Human("Editor");
    // The access flag and the editor pointer are set directly, so tests can use the commands
    // without first sending acquire_editor.
    ClientTable::instance().find(editor_)->flags |= kClientRemoteAccess;
    graph().editor = editor_;
  }
  void TearDown() override {
    // Several tests set the analyser's running flag or the game flags, and the upload tests
    // install the graph database. All of these outlive the fixture, so they are cleared before the
    // base class takes the rest down.
    GraphAnalyze::instance().Reset();
    game().flags.assign(0);
    DataStore::instance().seams.download = nullptr;
    DataStore::instance().seams.importOldFormat = nullptr;
    ConsoleCommandTest::TearDown();
  }
  std::vector<std::string> Editor(const std::string& line) { return TypeAs(editor_, line); }
  std::string GraphPath() { return kTrevin + "data/graph/de_edit.graph"; }
  // The last origin the engine was asked to move an entity to, as the call log writes it.
  std::string LastMove() {
    // The log keeps the calls in order as text, so the last entry is the latest move. With no move
    // the result is empty, and a search in it or a comparison with a position fails as it should.
    std::vector<std::string> moves = E().log.Args("SetOrigin");
    return moves.empty() ? "" : moves.back();
  }

  Edict* editor_ = nullptr;
};

TEST_F(GraphCommands, OnAndOffStopTheRoundAndPutItsVariablesBack) {
  // Both values differ from 0 and from each other, so zeroing them and mixing them up would both
  // show.
  SetVar("mp_roundtime", "2.5");
  SetVar("mp_freezetime", "3");
  EXPECT_EQ(Type("tn graph on"), Lines({"Graph editor has been enabled."}));
  EXPECT_EQ(graph().editFlags, kEditFlagEditor);
  EXPECT_EQ(Value("mp_roundtime"), 0.0f);
  EXPECT_EQ(Value("mp_freezetime"), 0.0f);
  EXPECT_EQ(Type("tn graph off"), Lines({"Graph editor has been disabled."}));
  EXPECT_EQ(graph().editFlags, 0);
  EXPECT_EQ(Value("mp_roundtime"), 2.5f);
  EXPECT_EQ(Value("mp_freezetime"), 3.0f);

  // Twice on keeps the values the first one saved; off puts them back.
  Type("tn graph on display");
  // Both variables are already 0 here. If this second command saved again, off would put back 0 in
  // place of 2.5 and 3.
  Type("tn graph on models");
  Type("tn graph off");
  EXPECT_EQ(Value("mp_roundtime"), 2.5f);
  EXPECT_EQ(Value("mp_freezetime"), 3.0f);
  // Off without an on before it (or a second off) leaves the round as it is.
  SetVar("mp_roundtime", "4");
  Type("tn graph off");
  Type("tn graph off");
  EXPECT_EQ(Value("mp_roundtime"), 4.0f);
  EXPECT_EQ(Value("mp_freezetime"), 3.0f);
  // An editor switched on by another subcommand saves nothing itself; on saves then.
  Type("tn graph addbasic");
  // The editor flag is already set by addbasic, so whether to save cannot be decided from that
  // flag; it depends on whether values are being held.
  Type("tn graph on");
  EXPECT_EQ(Value("mp_roundtime"), 0.0f);
  Type("tn graph off");
  EXPECT_EQ(Value("mp_roundtime"), 4.0f);
  EXPECT_EQ(Value("mp_freezetime"), 3.0f);

  // With the ReGameLib game the round is held endless too.
  E().cvars.Define("mp_round_infinite", "0");
  // The variable was defined after the set-up, so answers remembered from the engine before then
  // are dropped.
  game().ForgetEngineAnswers();
  game().flags.assign(static_cast<uint32_t>(GameFlag::ReGameLib));
  Type("tn graph on");
  EXPECT_EQ(Text("mp_round_infinite"), "1");
  Type("tn graph off");
  EXPECT_EQ(Text("mp_round_infinite"), "0");
  game().flags.assign(0);
  // The variable still exists, but without the game flag the command must leave it alone.
  Type("tn graph on");
  EXPECT_EQ(Text("mp_round_infinite"), "0");
}

TEST_F(GraphCommands, TheNoclipAndAutoModesAnswerByWhetherTheEditorWasOn) {
  editor_->v.movetype = kMoveWalk;
  EXPECT_EQ(Editor("tn graph on noclip"), Lines({"Graph editor has been enabled with noclip mode."}));
  EXPECT_EQ(editor_->v.movetype, kMoveNoClip);
  EXPECT_EQ(graph().editFlags, kEditFlagEditor | kEditFlagNoclip);
  // The editor is already on, so the reply names only the mode that was added. Further down, the
  // same command typed with the editor off gives the longer reply.
  EXPECT_EQ(Editor("tn graph on auto"), Lines({"Enabled auto nodes placement."}));
  EXPECT_EQ(graph().editFlags, kEditFlagEditor | kEditFlagNoclip | kEditFlagAutoPlace);
  EXPECT_EQ(Editor("tn graph off noclip"), Lines({"Graph editor has disabled noclip mode."}));
  EXPECT_EQ(editor_->v.movetype, kMoveWalk);
  EXPECT_EQ(Editor("tn graph off auto"), Lines({"Graph editor has disabled auto add node mode."}));
  // The mode was not on in this test, yet the command answers all the same, and the flags show
  // that the editor itself stays on.
  EXPECT_EQ(Editor("tn graph off models"), Lines({"Graph editor has disabled spawn points highlighting."}));
  EXPECT_EQ(graph().editFlags, kEditFlagEditor);
  EXPECT_EQ(Editor("tn graph on noclip"), Lines({"Noclip mode enabled."}));
  Type("tn graph off");
  EXPECT_EQ(Type("tn graph on auto"), Lines({"Graph editor has been enabled with auto add node mode."}));
  // Unknown words change nothing and say nothing.
  int flags = graph().editFlags;
  // The words are matched by case, so capitals make this an unknown word.
  EXPECT_TRUE(Type("tn graph on NOCLIP").empty());
  EXPECT_TRUE(Type("tn graph off everything").empty());
  EXPECT_EQ(graph().editFlags, flags);
}

TEST_F(GraphCommands, SaveInEachFormAndItsRefusals) {
  // Lines adds the closing newline to each text, so the second expected reply has one break inside
  // it and one at its end.
  EXPECT_EQ(Type("tn graph save"),
            Lines({"Successfully saved Bots Graph data.",
                   "All nodes has been saved and written to disk.\n*** Please don't forget to share your work by "
                   "typing \"tn g upload\". Thank you! ***"}));
  EXPECT_TRUE(Exists(GraphPath()));

  EXPECT_EQ(Type("tn graph save old"), Lines({"All nodes has been saved and written to disk (Oxbow Format (.owf))."}));
  // Either extension will do; the test asks only that the older format was written.
  EXPECT_TRUE(Exists(kTrevin + "data/owf/de_edit.owf") || Exists(kTrevin + "data/owf/de_edit.pwf"));

  // A graph the check refuses: the plain save refuses, nocheck writes.
  graph().nodes[3].links[0].index = 3;
  // The file from the first save must go, or its presence would hide whether the refused save
  // wrote anything.
  std::remove(folder_->Path(GraphPath()).c_str());
  EXPECT_EQ(Type("tn graph save"), Lines({"Could not save nodes to disk. Graph check has failed."}));
  EXPECT_FALSE(Exists(GraphPath()));
  EXPECT_EQ(Type("tn graph save nocheck"),
            Lines({"Successfully saved Bots Graph data.",
                   "All nodes has been saved and written to disk (IGNORING QUALITY CONTROL)."}));
  EXPECT_TRUE(Exists(GraphPath()));

  // The older format holds fewer than 1024 nodes.
  CorridorGraph(graph(), 1024, 10.0f);
  EXPECT_EQ(Type("tn graph save oldformat"),
            Lines({"Unable to save Oxbow Format waypoint file. Number of nodes exceeds 1024."}));

  // Setting the flag by hand is enough to make these six commands refuse. They all read or replace
  // the graph or its files, which must not happen under a running analysis.
  GraphAnalyze::instance().running = true;
  for (const char* line : {"tn graph save", "tn graph load", "tn graph erase iamsure", "tn graph export",
                           "tn graph import", "tn graph apply"})
    EXPECT_EQ(Type(line), Lines({"This command is unavailable while map analysis is ongoing."})) << line;
  // The erase in the list carried its confirming word, so the surviving file shows that the
  // refusal comes before any deletion.
  EXPECT_TRUE(Exists(GraphPath()));
}

TEST_F(GraphCommands, EraseNeedsTheWordAndLoadSaysWhatItFound) {
  // The rest of the test needs the file on disk, so it stops here if the save did not give its two
  // replies.
  ASSERT_EQ(Type("tn graph save").size(), 2u);
  EXPECT_EQ(Type("tn graph erase"),
            Lines({"Please, append \"iamsure\" as parameter to get graph erased from the disk."}));
  // The confirming word is matched by case too; in capitals it leaves the file in place.
  EXPECT_EQ(Type("tn graph erase IAMSURE").size(), 1u);
  EXPECT_TRUE(Exists(GraphPath()));
  EXPECT_EQ(Type("tn graph load"), Lines({"Graph successfully loaded."}));
  EXPECT_EQ(graph().node_count(), 8);
  std::vector<std::string> out = Type("tn graph erase iamsure");
  EXPECT_FALSE(Exists(GraphPath()));
  EXPECT_TRUE(graph().nodes.empty());
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out[0].find("has been deleted from the hard disk"), std::string::npos) << out[0];
  out = Type("tn graph load");
  // Only the last line is compared, because the load may say more before it. The newline is
  // written out since the text does not go through Lines.
  EXPECT_EQ(out.back(), "Could not load Graph. See console...\n");
}

TEST_F(GraphCommands, NodeEditsTakeAnyArgumentsAndAnswerAsTheyShould) {
  // The corridor has indices 0 to 7, so 8 is the first one past the end. A number too large for 32
  // bits is held at 2147483647 and then refused as out of range. The cache command stays silent on
  // a bad index.
  struct Case {
    const char* line;
    std::vector<std::string> replies;
  } cases[] = {
      {"tn graph delete 99", Lines({"Could not delete node 99."})},
      {"tn graph delete -1", Lines({"Could not delete node -1."})},
      {"tn graph clean 4096", Lines({"Could not process node 4096 clearance."})},
      {"tn graph clean -7", Lines({"Could not process node -7 clearance."})},
      {"tn graph teleport 8", Lines({"Could not teleport to node 8."})},
      {"tn graph teleport 99999999999", Lines({"Could not teleport to node 2147483647."})},
      {"tn graph cache 100", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(Type(k.line), k.replies) << k.line;
  EXPECT_EQ(graph().node_count(), 8);
  EXPECT_EQ(graph().editFlags & kEditFlagEditor, kEditFlagEditor);  // delete and clean switch the editor on

  EXPECT_EQ(Type("tn graph delete abc"), Lines({"Node 0 has been deleted."}));  // a word reads as 0
  EXPECT_EQ(graph().node_count(), 7);
  // The first deletion shifted the others down, so the seven nodes are now 0 to 6 and 6 is the
  // last valid index.
  EXPECT_EQ(Type("tn graph delete 6"), Lines({"Node 6 has been deleted."}));
  EXPECT_EQ(graph().node_count(), 6);

  // Usage for the subcommands that need a value, and for a value that is no number at all.
  for (const char* line :
       {"tn graph setradius", "tn graph teleport", "tn graph adjust_height", "tn graph adjust_height inf",
        "tn graph adjust_height nan", "tn graph adjust_height -inf", "tn graph setradius nan 2",
        "tn graph setradius inf 2", "tn graph iterate_camp", "tn graph iterate_camp Begin"}) {
    std::vector<std::string> out = Type(line);
    ASSERT_FALSE(out.empty()) << line;
    // Position 0 as the start of the backward search limits it to the front of the text, so this
    // tests for a prefix. The rest differs by subcommand.
    EXPECT_EQ(out[0].rfind("Incorrect usage of \"tn graph ", 0), 0u) << line;
  }
  const float z = graph().node(2).origin.z;
  EXPECT_TRUE(Type("tn graph adjust_height 12.5").empty());
  EXPECT_EQ(graph().node(2).origin.z, z + 12.5f);
  // A word that is no number counts as 0 and moves nothing, whereas inf and nan do parse as
  // numbers and get the usage text above.
  EXPECT_TRUE(Type("tn graph adjust_height text").empty());  // reads as 0
  EXPECT_EQ(graph().node(2).origin.z, z + 12.5f);

  // The radius comes first and the node index second.
  EXPECT_EQ(Type("tn graph setradius 48 2"), Lines({"Node 2 has been set to radius 48.00."}));
  EXPECT_EQ(graph().node(2).radius, 48.0f);
  EXPECT_EQ(Type("tn graph cache 3"), Lines({"Node 3 has been put into memory."}));
  EXPECT_EQ(graph().cachedNode, 3);
  EXPECT_EQ(Type("tn graph clean 1"), Lines({"Done. Processed node 1. 0 useless paths was cleared."}));
  // Six is what remains of the eight after the two deletions above.
  EXPECT_EQ(Type("tn graph clean all"), Lines({"Done. Processed 6 nodes. 0 useless paths was cleared."}));
  EXPECT_FALSE(graph().silent);

  // Teleport moves the editor and turns noclip on.
  graph().editFlags = 0;
  EXPECT_EQ(Type("tn graph teleport 2"), Lines({"You have been teleported to node 2."}));
  EXPECT_EQ(graph().editFlags, kEditFlagEditor | kEditFlagNoclip);
  // The logged arguments hold the entity's index. This checks who was moved and not where to.
  EXPECT_NE(LastMove().find(std::to_string(game().EntityIndex(editor_))), std::string::npos) << LastMove();
}

TEST_F(GraphCommands, PathCreationByTheNamesEnding) {
  // The editor stands on node 0 and looks at node 1 along the corridor.
  editor_->v.origin[0] = 0.0f;
  editor_->v.origin[1] = 0.0f;
  editor_->v.origin[2] = 0.0f;
  // In the corridor slot 0 leads forward and slot 1 back, so these two lines cut both directions
  // between 0 and 1.
  graph().nodes[1].links[1].index = -1;  // 1 no longer leads back to 0
  graph().nodes[0].links[0].index = -1;
  // The remembered node serves as the far end of the path: "in" links it to the nearest node,
  // "out" links the nearest node to it.
  graph().cachedNode = 1;
  Editor("tn graph path_create_in");
  EXPECT_TRUE(graph().FindLink(1, 0));
  // One command makes one direction; the way out must still be missing here.
  EXPECT_FALSE(graph().FindLink(0, 1));
  Editor("tn graph path_create_out");
  EXPECT_TRUE(graph().FindLink(0, 1));
  // The bare name opens the menu instead.
  size_t shown = E().log.Count("MessageBegin");
  Editor("tn graph path_create");
  // A menu reaches the player as an engine message, so a higher count of started messages shows
  // that something was sent.
  EXPECT_GT(E().log.Count("MessageBegin"), shown);
}

TEST_F(GraphCommands, IteratingCampSpotsVisitsEachAndSaysWhenItIsDone) {
  graph().nodes[2].flags |= Camp;
  graph().nodes[5].flags |= Camp | Crouch;
  EXPECT_EQ(Editor("tn graph iterate_camp next"),
            Lines({"Before calling for 'next' / 'end' camp point, you should hit 'begin'."}));
  EXPECT_EQ(Editor("tn graph iterate_camp begin"),
            Lines({"Ready for iteration. Type 'next' to go to first camp node."}));
  // An iteration under way must be ended before another can begin, even if no spot has been
  // visited yet.
  EXPECT_EQ(Editor("tn graph iterate_camp begin"),
            Lines({"Before calling for 'begin' camp point, you should hit 'end'."}));
  EXPECT_TRUE(Editor("tn graph iterate_camp next").empty());
  const std::string index = std::to_string(game().EntityIndex(editor_));
  // Node 2 is the first camp spot, at 2 * 100 = 200 along the corridor.
  EXPECT_EQ(LastMove(), index + ", \"(200 0 0)\"");
  // With two spots the second call reaches the last one, so it makes the move and reports the end
  // in one go.
  EXPECT_EQ(Editor("tn graph iterate_camp next"), Lines({"Finished iterating camp spots."}));
  EXPECT_EQ(LastMove(), index + ", \"(500 0 23)\"");  // a crouch spot: 23 units higher
  // Finishing empties the list by itself, which is why the next begin works without an end.
  EXPECT_TRUE(control().campNodes.empty());
  Editor("tn graph iterate_camp begin");
  EXPECT_TRUE(Editor("tn graph iterate_camp end").empty());
  EXPECT_TRUE(control().campNodes.empty());
  // With the flag gone from all nodes there is nothing to visit, and begin refuses instead of
  // starting on an empty list.
  for (Node& n : graph().nodes) n.flags &= ~Camp;
  EXPECT_EQ(Editor("tn graph iterate_camp begin"), Lines({"Unable to begin iteration, camp points is not set."}));
}

TEST_F(GraphCommands, EditorRightsOnADedicatedServer) {
  Edict* other = Human("Other");
  // The second player gets the same access flag, so the refusal below comes from the rights being
  // taken and not from missing access.
  ClientTable::instance().find(other)->flags |= kClientRemoteAccess;
  EXPECT_EQ(TypeAs(other, "tn graph acquire_editor"),
            Lines({"Sorry, players \"Editor\" already acquired rights to edit graph on this server."}));
  // The rights belong to a player's entity, and the server console has none.
  EXPECT_EQ(Type("tn graph acquire_editor"), Lines({"This command should not be executed from SFDS console."}));
  // The rights are held by the first player, but another player with access can free them as well.
  EXPECT_EQ(TypeAs(other, "tn graph release_editor"),
            Lines({"Graph editor rights freed. You're now not able to use graph commands."}));
  EXPECT_EQ(graph().editor, nullptr);
  // Nobody holds the rights now, so the release itself is refused with the text for commands that
  // need an editor.
  EXPECT_EQ(Type("tn graph release_editor").at(0).rfind("Unable to use graph edit commands", 0), 0u);
  EXPECT_EQ(TypeAs(other, "tn graph acquire_editor"),
            Lines({"You're acquired rights to edit graph on this server. You're now able to use graph commands."}));
  EXPECT_EQ(graph().editor, other);
  // The console cannot take the rights, but it can free them from the player who has them.
  EXPECT_EQ(Type("tn graph release_editor").size(), 1u);
  EXPECT_EQ(graph().editor, nullptr);
}

TEST_F(GraphCommands, TheTextExchangeAndApply) {
  EXPECT_EQ(Type("tn graph export").size(), 1u);
  ASSERT_TRUE(Exists(kTrevin + "data/graph/de_edit.graph.txt"));
  std::vector<std::string> out = Type("tn graph import");
  // If the import failed, its last reply is printed with the count.
  EXPECT_EQ(graph().node_count(), 8) << (out.empty() ? "" : out.back());
  EXPECT_EQ(Type("tn graph apply"), Lines({"Successfully saved Bots Graph data.",
                                           "Graph applied: saved and reloaded, bots can be added now."}));
  EXPECT_TRUE(Exists(GraphPath()));
  // The self link makes the check fail. The next case has no nodes at all and gets an answer of
  // its own.
  graph().nodes[1].links[0].index = 1;
  EXPECT_EQ(Type("tn graph apply"), Lines({"Could not apply graph text. Graph check has failed."}));
  graph().nodes.clear();
  EXPECT_EQ(Type("tn graph apply"), Lines({"There is no graph to apply."}));
  // A map name that cannot name a file imports nothing.
  E().globals()->map_name = E().strings.Alloc("../up");
  EXPECT_EQ(Type("tn graph import"), Lines({"Unable to import graph text: the map name cannot name a file."}));
}

TEST_F(GraphCommands, TheLoadsHintLeadsToAnImportAndApplyFromAnEmptyGraph) {
  // The corridor is exported but not saved, so the folder holds a text graph and no binary one.
  ASSERT_EQ(Type("tn graph export").size(), 1u);
  // Automatic analysis is switched off so that a load which finds no binary graph leaves the graph
  // empty instead of having a new one made.
  cv("graph_analyze_auto_start").set(0.0f);
  const std::vector<std::string> hint =
      Lines({"Binary graph not found, but a text graph exists. Run 'tn g import' + 'tn g apply' to use it."});
  const std::vector<std::string> out = Type("tn graph load");
  EXPECT_NE(std::find(out.begin(), out.end(), hint[0]), out.end());
  // The failed load must have dropped the corridor from memory; otherwise the eight nodes below
  // could be the old ones and not those read from the text.
  ASSERT_EQ(graph().node_count(), 0) << "nothing was loaded";
  EXPECT_EQ(Type("tn graph import"), Lines({"Graph text imported: 8 nodes. Run 'tn graph apply' before adding bots."}));
  EXPECT_EQ(graph().node_count(), 8);
  EXPECT_EQ(Type("tn graph apply"), Lines({"Successfully saved Bots Graph data.",
                                           "Graph applied: saved and reloaded, bots can be added now."}));
  EXPECT_TRUE(Exists(GraphPath()));
  EXPECT_EQ(graph().node_count(), 8);
  cv("graph_analyze_auto_start").set(1.0f);
}

TEST_F(GraphCommands, TheMenusAndTheSmallerHandlers) {
  struct Case {
    const char* line;
    int32_t menu;
  } cases[] = {
      {"tn graph add", NodeTypeMenu},
      {"tn graph flags", NodeFlagsMenu},
      {"tn graph path_set_autopath 300", AutoPathMenu},
      {"tn graph path_create", CreatePathMenu},
      {"tn graph menu", GraphPage1Menu},
  };
  for (const Case& k : cases) {
    // Cleared for each row so that it can be seen which commands switch the editor on. Opening the
    // main menu is the one here that does not.
    graph().editFlags = 0;
    Editor(k.line);
    EXPECT_EQ(OpenMenu(editor_), k.menu) << k.line;
    const int32_t want = k.menu == GraphPage1Menu ? 0 : kEditFlagEditor;
    EXPECT_EQ(graph().editFlags, want) << k.line;
  }
  EXPECT_EQ(Type("tn graph addbasic"), Lines({"Basic graph nodes was added."}));
  // The count is still 8 after addbasic. Only the first line of the statistics is compared.
  EXPECT_EQ(Type("tn graph stats").at(0), "Nodes: 8 - T Points: 0\n");
  // Training data goes, the graph stays.
  ASSERT_EQ(Type("tn graph save").size(), 2u);
  Type("tn graph erase_training");
  EXPECT_TRUE(Exists(GraphPath()));
  EXPECT_EQ(graph().node_count(), 8);

  EXPECT_EQ(Type("tn graph path_clean 3"), Lines({"All paths for node #3 has been reset."}));
  // Cleaning takes away links in both directions: 2 to 3 leads in and 3 to 4 leads out. The link
  // from 4 to 5 does not touch node 3 and stays.
  EXPECT_FALSE(graph().FindLink(2, 3));
  EXPECT_FALSE(graph().FindLink(3, 4));
  EXPECT_TRUE(graph().FindLink(4, 5));
  // Without an index: the node nearest to the editor, who stands on node 0.
  EXPECT_EQ(Type("tn graph path_clean"), Lines({"All paths for node #0 has been reset."}));
  // Without an editor the command is refused, whatever its argument.
  graph().editor = nullptr;
  EXPECT_EQ(Type("tn graph path_clean x").at(0).rfind("Unable to use graph edit commands", 0), 0u);
}

// Every command and subcommand with hostile arguments: each answers, none crashes or reads out of bounds.
TEST_F(GraphCommands, EveryCommandTakesAnyArguments) {
  // The set covers an empty argument, numbers below zero and beyond 32 bits, values that are not
  // finite, printf conversions, a quoted separator, a path leading upwards and bytes that are not
  // valid UTF-8. The 1e40 fits a double but not a float.
  const char* const hostile[] = {"",     "-1",     "99999999999", "-99999999999", "nan",      "inf",
                                 "1e40", "%s%n%d", "\"a;b\"",     "../../x",      "\xFF\xFE", "0"};
  std::vector<std::string> lines;
  for (const CommandRecord& c : control().commands) {
    // The aliases are one text divided by slashes, and the name is what stands before the first
    // slash, or the whole text if it has none. A list such as graph/g would give graph.
    std::string name(c.aliases.c_str(),
                     c.aliases.view().find('/') == tstd::npos ? c.aliases.length() : c.aliases.view().find('/'));
    if (c.subcommands.empty()) {
      if (name == "cvars") continue;  // its words write files and reset variables: tested on their own
      for (const char* a : hostile) lines.push_back("tn " + name + " " + a + " " + a + " " + a);
      continue;
    }
    for (const CommandRecord& s : c.subcommands) {
      std::string sub(s.aliases.c_str());
      // These would spoil the run for the lines after them or reach beyond it: they deal with the
      // stored graph, the database or the editor's own rights.
      if (sub == "erase" || sub == "refresh" || sub == "upload" || sub == "release_editor") continue;
      for (const char* a : hostile) lines.push_back("tn " + name + " " + sub + " " + a + " " + a);
    }
  }
  // An empty or badly shortened command table would otherwise let the loop pass without testing
  // anything.
  ASSERT_GT(lines.size(), 400u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Earlier lines may have deleted nodes, so the corridor is rebuilt once it has fewer than
    // eight. The rights and the player's health are restored as well, so that every line meets a
    // living editor.
    if (graph().node_count() < 8) CorridorGraph(graph(), 8, 100.0f);
    graph().editor = editor_;
    editor_->v.health = 100.0f;
    editor_->v.deadflag = 0;
    Editor(line);
    // An iteration left open or bots waiting to be created would carry over into the next line.
    control().campNodes.clear();
    roster().creationQueue.clear();
    // Server commands that the line only queued are run now, so that their effects fall under the
    // same trace and checks.
    E().commands.RunQueue();
    for (const Node& n : graph().nodes) {
      // An argument such as nan, inf or 1e40 must not have found its way into a node, where later
      // distance sums would go wrong without a crash.
      ASSERT_TRUE(std::isfinite(n.origin.x) && std::isfinite(n.origin.y) && std::isfinite(n.origin.z));
      ASSERT_TRUE(std::isfinite(n.radius));
    }
  }
}

TEST_F(GraphCommands, FixAndCheckReportTheGraphsState) {
  // The corridor has no important points yet: the check names the first one missing.
  EXPECT_EQ(Type("tn graph check"), Lines({"You didn't set any terrorist important point."}));
  graph().nodes[1].flags |= TerroristOnly;
  graph().nodes[3].flags |= CTOnly;
  graph().nodes[5].flags |= Goal;
  EXPECT_EQ(Type("tn graph check"), Lines({"Graph seems to be OK."}));
  // The fix thins the straight corridor out and reports that first, then the command gives its answer.
  const auto fixed = Type("tn graph fix");
  ASSERT_EQ(fixed.size(), 2u);
  // The text stops at the arrow because the number of nodes left is not fixed here.
  EXPECT_EQ(fixed[0].rfind("Graph repair finished. Nodes: 8 -> ", 0), 0u) << fixed[0];
  EXPECT_NE(fixed[0].find(", sanity OK.\n"), std::string::npos) << fixed[0];
  EXPECT_EQ(
      fixed[1],
      Lines({"Graph repair finished (sanity OK). Run \"graph check\" to verify and \"graph save\" to persist."})[0]);
  GraphAnalyze::instance().running = true;
  EXPECT_EQ(Type("tn graph fix"), Lines({"Graph analysis is in progress, wait for it to finish before fixing."}));
  GraphAnalyze::instance().running = false;
  // Too small to repair, with a node that nothing reaches from node 0: the fix cannot pass.
  graph().nodes.clear();
  for (int i = 0; i < 3; ++i) {
    // The middle node lies 300 off the line between the outer two, and neighbours are about 424
    // apart, so neither bypassing nor merging applies and the count stays at 3.
    Node n{};
    n.number = i;
    n.origin = tstd::Vec3D(300.0f * static_cast<float>(i), i == 1 ? 300.0f : 0.0f, 36);
    // The empty mark is -1; a slot holding 0 would be a link to node 0.
    for (Link& l : n.links) l.index = -1;
    graph().nodes.push(n);
  }
  graph().nodes[0].links[0].index = 1;
  graph().nodes[1].links[0].index = 0;
  // Node 2 leads to 0 by way of 1, but no link leads to 2, so it cannot be reached from node 0.
  graph().nodes[2].links[0].index = 1;
  const auto failed = Type("tn graph fix");
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front(), "Graph repair finished. Nodes: 3 -> 3, sanity FAILED.\n");
  EXPECT_EQ(failed.back(),
            Lines({"Graph repair finished, but sanity check FAILED. Do not save; inspect with \"graph check\"."})[0]);
  graph().nodes.clear();
  EXPECT_EQ(Type("tn graph fix"), Lines({"Graph is empty, nothing to fix."}));
}

// The upload and refresh against the loopback graph database.
class GraphUpload : public GraphCommands {
 protected:
  // The peer starts first because its address goes into the two variables, and the base set-up
  // runs before the database is installed and the variables are set. The save at the end leaves a
  // graph file on disk.
  void SetUp() override {
    ASSERT_TRUE(peer_.start(records_.path(), "", {}, files_.path()));
    GraphCommands::SetUp();
    tstd::http_client().startup("", "");
    GraphDatabase::Install();
    SetVar("tn_graph_url_upload", peer_.http_url("/db/upload").c_str());
    SetVar("tn_graph_url", peer_.http_url("/db").c_str());
    ASSERT_EQ(Type("tn graph save").size(), 2u);
  }
  // The peer takes the status of its next upload answers from this file, so a test sets it before
  // typing the command.
  void Status(const char* status) { tstd::testing::write_file(files_.file("upload-status"), status); }
  // Requests are numbered from 1. The space after the path makes the match exact, so a post to the
  // path with extra slashes behind it would not be counted.
  int Posts() const {
    int n = 0;
    for (int i = 1; i <= peer_.request_count(); ++i) n += peer_.request(i).rfind("POST /db/upload ", 0) == 0;
    return n;
  }
  // Five lines that come before the outcome once an upload gets past the early refusals.
  static std::vector<std::string> Warning() {
    return Lines({"", "WARNING!",
                  "Graph uploaded to graph database in synchronous mode. That means if graph is big enough",
                  "you may notice the game freezes a bit during upload and issue request creation. Please, be "
                  "patient.",
                  ""});
  }
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  tstd::testing::TempDir records_, files_;
  tstd::testing::HttpPeer peer_;
};

TEST_F(GraphUpload, TheRefusalsBeforeAnythingIsSent) {
  // The three refusals are set up one at a time, and each cause is undone before the next, so that
  // every reply has one possible reason.
  graph().header.options |= OptionAnalyzed;
  EXPECT_EQ(Type("tn graph upload"), Lines({"Sorry, unable to upload graph that was generated automatically."}));
  graph().header.options &= ~OptionAnalyzed;
  graph().nodes[2].links[0].index = 2;
  EXPECT_EQ(Type("tn graph upload"), Lines({"Sorry, unable to upload graph file that contains errors. Please type "
                                            "\"graph check\" to verify graph consistency."}));
  // In the corridor slot 0 of node 2 leads to 3, so this restores a graph that passes the check.
  graph().nodes[2].links[0].index = 3;
  SetVar("tn_graph_url_upload", "");
  EXPECT_EQ(Type("tn graph upload"), Lines({"Graph upload is disabled (graph_url_upload is empty)."}));
  // All three answers were given without a request reaching the peer.
  EXPECT_EQ(Posts(), 0);
}

TEST_F(GraphUpload, EachAnswerOfTheDatabaseGetsItsReplies) {
  const std::string base = peer_.http_url("/db");
  Status("200");
  SetVar("tn_graph_url_upload", (peer_.http_url("/db/upload") + "//").c_str());  // trailing slashes go
  EXPECT_EQ(
      Type("tn graph upload"),
      Join(Warning(),
           Lines({("Graph file was successfully validated and uploaded to the Trevin Graph DB (" + base + ").").c_str(),
                  "It will be available for download for all Trevin users in a few minutes.", "", "Thank you.", ""})));
  EXPECT_EQ(Posts(), 1);

  // The tail shared by failures other than 403, which gets its own advice because the graph is
  // already in the database.
  const std::vector<std::string> internal = Lines({"There is an internal error, or something is totally wrong with",
                                                   "your files, and they are not passed sanity checks. Sorry...", ""});
  Status("403");
  EXPECT_EQ(Type("tn graph upload"),
            Join(Warning(), Lines({"Something went wrong with uploading. Come back later. (AlreadyExists)", "",
                                   "You should create issue-request manually for this graph",
                                   "as it's already exists in database, can't overwrite. Sorry...", ""})));
  Status("404");
  // Status 403 is shown as AlreadyExists and 404 as AccessDenied, while 500 is shown by its
  // number.
  EXPECT_EQ(Type("tn graph upload"),
            Join(Join(Warning(), Lines({"Something went wrong with uploading. Come back later. (AccessDenied)", ""})),
                 internal));
  Status("500");
  EXPECT_EQ(
      Type("tn graph upload"),
      Join(Join(Warning(), Lines({"Something went wrong with uploading. Come back later. (500)", ""})), internal));
  // Four uploads gave four posts, so a failed answer is not followed by another try.
  EXPECT_EQ(Posts(), 4);

  // A scheme the client does not handle puts the client's own message in the brackets where a
  // status would stand, and the usual failure tail follows.
  SetVar("tn_graph_url_upload", "ftp://127.0.0.1:9/upload");
  EXPECT_EQ(Type("tn graph upload"),
            Join(Join(Warning(), Lines({"Something went wrong with uploading. Come back later. (https is unsupported "
                                        "by this build (no TLS))",
                                        ""})),
                 internal));
  // Without a download base the success names the preset default.
  Status("200");
  SetVar("tn_graph_url_upload", peer_.http_url("/db/upload").c_str());
  SetVar("tn_graph_url", "");
  std::vector<std::string> out = Type("tn graph upload");
  // Five warning lines and five lines of success, so index 5 is the first line after the warning.
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[5].rfind("Graph file was successfully validated and uploaded to the Trevin Graph DB (https://", 0), 0u)
      << out[5];
}

TEST_F(GraphUpload, RefreshDeletesAndDownloadsAgain) {
  EXPECT_EQ(Type("tn graph refresh"),
            Lines({"Please, append \"iamsure\" as parameter to get graph refreshed from the graph database."}));
  // The peer offers nine nodes while the saved corridor has eight, so the count tells a fresh
  // download from the old file.
  tstd::testing::write_file(files_.file("de_edit.graph"), BuildFile(GraphFile(LineOfNodes(9))));
  Type("tn graph refresh iamsure");
  EXPECT_EQ(graph().node_count(), 9);
  // The downloaded file must arrive on disk byte for byte, not merely load to the same graph.
  EXPECT_EQ(Read(GraphPath()), BuildFile(GraphFile(LineOfNodes(9))));
  SetVar("tn_graph_url", "");
  EXPECT_EQ(Type("tn graph refresh iamsure"), Lines({"Can't sync graph with database while graph url is not set."}));
  // The missing address is noticed before anything is deleted, so the present file survives even
  // with the confirming word.
  EXPECT_TRUE(Exists(GraphPath()));
}

}  // namespace
}  // namespace bot::test
