// The graph editor's subcommands: editor modes, saving and loading, node edits, paths, camp spots, upload, rights.
#include <cmath>

#include "console/control.h"
#include "console/endpoints.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/graph_database.h"
#include "server/console_commands.h"
#include "support/http_client.h"

namespace bot {

namespace {

// How near to the editor a node must be to count as the editor's.
constexpr float kNearRadius = 50.0f;
// Old-format files hold fewer nodes than this.
constexpr int32_t kOldFormatLimit = 1024;
// The game variables the editor stops while it is on, so the round never ends under it.
const char* const kRoundVariables[] = {"mp_roundtime", "mp_freezetime", "mp_timelimit"};

// A player who may be moved or switched: a valid entity other than the world.
bool IsPlayerClient(Edict* client) { return game().IsValidEntity(client) && game().EntityIndex(client) != 0; }

// Sets the flag alone. Unlike GraphOnCommand, it neither stops the round variables nor turns on
// the spawn point models.
void EditorOn() { graph().editFlags |= kEditFlagEditor; }

// Replies and answers true while the map analysis runs.
bool RefusedWhileAnalysing(Control& c) {
  // Callers must return at once on true, since the reply has already been printed.
  if (!GraphAnalyze::instance().running) return false;
  c.PrintReply("This command is unavailable while map analysis is ongoing.");
  return true;
}

// The check that prints nothing and moves nobody.
bool QuietCheck() { return graph().CheckIntegrity(false, true); }

// Goes through the engine call instead of writing the origin field, so the engine also relinks the
// entity at its new place. Without that call nothing moves.
void MoveTo(Edict* entity, tstd::Vec3D origin) {
  if (!engine().has<EngineSlot::SetOrigin>()) return;
  const float at[3] = {origin.x, origin.y, origin.z};
  engine().call<EngineSlot::SetOrigin>(entity, at);
}

// Does nothing unless the ReGameLib flag is set, the variable is found and the engine can set
// text; the zeroed round variables then work alone.
void SetRoundInfinite(const char* text) {
  if (!game().flags.has(GameFlag::ReGameLib)) return;
  EngineVariableRecord* v = game().FindEngineVariable("mp_round_infinite");
  if (v != nullptr && engine().has<EngineSlot::EngineSetVariableText>())
    engine().call<EngineSlot::EngineSetVariableText>(v, text);
}

// An empty word or "nearest" means the caller picks the node itself. Other words pass whether or
// not they are digits, so passing here says nothing about the index being in range.
bool IsIndexWord(StringRef word) { return !word.empty() && !word.equals("nearest"); }

}  // namespace

// Turns the editor on, or adds a mode to one already on. The round is stopped by testing the flag,
// not the word: an unknown word does nothing while the editor is off, but repeats the round
// settings while it is on.
CommandResult ConsoleCommands::GraphOnCommand() {
  Graph& g = graph();
  StringRef mode = Argument(3);
  // Must be read before the flags change; it decides between adding one mode and switching on the
  // whole editor with its models.
  const bool was_on = (g.editFlags & kEditFlagEditor) != 0;
  if (mode.empty() || mode.equals("display") || mode.equals("models")) {
    g.editFlags |= kEditFlagEditor;
    EnableDrawModels(true);
    PrintReply("Graph editor has been enabled.");
  } else if (mode.equals("noclip")) {
    // From the server console there is no player to switch, yet the editor flags below are still
    // set.
    if (IsPlayerClient(commandingClient)) commandingClient->v.movetype = kMoveNoClip;
    if (was_on) {
      g.editFlags |= kEditFlagNoclip;
      PrintReply("Noclip mode enabled.");
    } else {
      g.editFlags |= kEditFlagEditor | kEditFlagNoclip;
      EnableDrawModels(true);
      PrintReply("Graph editor has been enabled with noclip mode.");
    }
  } else if (mode.equals("auto")) {
    if (was_on) {
      g.editFlags |= kEditFlagAutoPlace;
      PrintReply("Enabled auto nodes placement.");
    } else {
      g.editFlags |= kEditFlagEditor | kEditFlagAutoPlace;
      EnableDrawModels(true);
      PrintReply("Graph editor has been enabled with auto add node mode.");
    }
  }
  if ((g.editFlags & kEditFlagEditor) != 0) {
    for (const char* name : kRoundVariables) {
      ConVar& v = cv(name);
      // Saved once until the editor goes off: a second "on" would save the zeros it set.
      if (savedGameVariables.find(StringRef(name)) == nullptr) *savedGameVariables.insert(String(name)) = v.AsFloat();
      // Runs on every "on", so a value changed in the meantime goes back to zero, while the saved
      // one stays as it was first found.
      v.SetFloat(0.0f);
    }
    SetRoundInfinite("1");
  }
  return CommandResult::Handled;
}

// An empty word or "display" ends the whole session and gives the round back; the other words
// switch off one feature and leave the editor flag and the round variables as they are.
CommandResult ConsoleCommands::GraphOffCommand() {
  Graph& g = graph();
  StringRef mode = Argument(3);
  if (mode.empty() || mode.equals("display")) {
    g.editFlags &= ~(kEditFlagEditor | kEditFlagNoclip | kEditFlagAutoPlace);
    EnableDrawModels(false);
    // Only what "on" saved goes back: an "off" without it leaves the round as the operator set it.
    if (!savedGameVariables.empty()) {
      for (const char* name : kRoundVariables)
        if (const float* saved = savedGameVariables.find(StringRef(name))) cv(name).SetFloat(*saved);
      // Emptying the map lets the next "on" save fresh values. For example, with mp_roundtime at
      // 5, "on" saves 5 and writes 0, a second "on" keeps the 5, and "off" writes 5 and forgets
      // it.
      savedGameVariables.clear();
      SetRoundInfinite("0");
    }
    PrintReply("Graph editor has been disabled.");
  } else if (mode.equals("models")) {
    EnableDrawModels(false);
    PrintReply("Graph editor has disabled spawn points highlighting.");
  } else if (mode.equals("noclip")) {
    if (IsPlayerClient(commandingClient)) commandingClient->v.movetype = kMoveWalk;
    g.editFlags &= ~kEditFlagNoclip;
    PrintReply("Graph editor has disabled noclip mode.");
  } else if (mode.equals("auto")) {
    g.editFlags &= ~kEditFlagAutoPlace;
    PrintReply("Graph editor has disabled auto add node mode.");
  }
  return CommandResult::Handled;
}

// Adds no node by itself; the choice is made in the menu it opens.
CommandResult ConsoleCommands::GraphAddCommand() {
  EditorOn();
  ShowMenu(NodeTypeMenu);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphAddBasicCommand() {
  EditorOn();
  graph().SeedBasicNodes();
  PrintReply("Basic graph nodes was added.");
  return CommandResult::Handled;
}

// Three ways to save: "nocheck" writes without testing the graph, "old" or "oldformat" exports the
// older format without the integrity check, and everything else, including an unknown word, saves
// only if the quiet check passes.
CommandResult ConsoleCommands::GraphSaveCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  Graph& g = graph();
  StringRef mode = Argument(3);
  if (mode.equals("nocheck")) {
    g.SaveGraphData();
    PrintReply("All nodes has been saved and written to disk (IGNORING QUALITY CONTROL).");
  } else if (mode.equals("old") || mode.equals("oldformat")) {
    // The limit itself is excluded: 1023 nodes are exported, 1024 are refused.
    if (g.node_count() < kOldFormatLimit) {
      g.ExportOldFormat();
      PrintReply("All nodes has been saved and written to disk (Oxbow Format (.owf)).");
    } else {
      PrintReply("Unable to save Oxbow Format waypoint file. Number of nodes exceeds 1024.");
    }
  } else if (QuietCheck()) {
    g.SaveGraphData();
    PrintReply(
        "All nodes has been saved and written to disk.\n*** Please don't forget to share your work by typing \"%s g "
        "upload\". Thank you! ***",
        "tn");
  } else {
    PrintReply("Could not save nodes to disk. Graph check has failed.");
  }
  return CommandResult::Handled;
}

// Puts the graph on disk in place of the one in memory, so edits not yet saved are lost. It is
// refused during analysis, which works on the same graph.
CommandResult ConsoleCommands::GraphLoadCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  if (graph().LoadGraphData()) PrintReply("Graph successfully loaded.");
  else PrintReply("Could not load Graph. See console...");
  return CommandResult::Handled;
}

// Deletes only after the exact word "iamsure"; anything else prints the hint and leaves the files
// alone.
CommandResult ConsoleCommands::GraphEraseCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  if (Argument(3).equals("iamsure")) DataStore::instance().DeleteMapFiles(false, false);
  else PrintReply("Please, append \"iamsure\" as parameter to get graph erased from the disk.");
  return CommandResult::Handled;
}

// Differs from GraphEraseCommand in the first argument, true here and false there, and asks for no
// confirming word.
CommandResult ConsoleCommands::GraphEraseTrainingCommand() {
  DataStore::instance().DeleteMapFiles(true, false);
  return CommandResult::Handled;
}

// Without an index, -1 is passed and EraseNode picks the node. A typed index is checked against
// the graph first, so a wrong number gets a reply and erases nothing.
CommandResult ConsoleCommands::GraphDeleteCommand() {
  EditorOn();
  Graph& g = graph();
  if (!IsIndexWord(Argument(3))) {
    g.EraseNode(-1);
    return CommandResult::Handled;
  }
  int32_t index = ArgumentInt(3);
  if (g.in_range(index)) {
    g.EraseNode(index);
    PrintReply("Node %d has been deleted.", index);
  } else {
    PrintReply("Could not delete node %d.", index);
  }
  return CommandResult::Handled;
}

// Passes both arguments the opposite way to QuietCheck, so this check may print what it finds and
// move the editor. That is why only success needs a reply here.
CommandResult ConsoleCommands::GraphCheckCommand() {
  if (graph().CheckIntegrity(true, false)) PrintReply("Graph seems to be OK.");
  return CommandResult::Handled;
}

// The order of the tests matters: FixGraph is reached only with nodes present and no analysis
// running. The repair changes the graph in memory, and its replies leave saving to the user, so a
// bad result can still be dropped by loading the file again.
CommandResult ConsoleCommands::GraphFixCommand() {
  EditorOn();
  if (graph().nodes.empty()) {
    PrintReply("Graph is empty, nothing to fix.");
  } else if (GraphAnalyze::instance().running) {
    PrintReply("Graph analysis is in progress, wait for it to finish before fixing.");
  } else if (GraphAnalyze::instance().FixGraph()) {
    PrintReply("Graph repair finished (sanity OK). Run \"graph check\" to verify and \"graph save\" to persist.");
  } else {
    PrintReply("Graph repair finished, but sanity check FAILED. Do not save; inspect with \"graph check\".");
  }
  return CommandResult::Handled;
}

// Hands a typed index to CacheNode if it is in range and silently ignores it if not; without an
// index, -1 leaves the choice to CacheNode.
CommandResult ConsoleCommands::GraphCacheCommand() {
  EditorOn();
  Graph& g = graph();
  if (IsIndexWord(Argument(3))) {
    int32_t index = ArgumentInt(3);
    if (g.in_range(index)) g.CacheNode(index);
  } else {
    g.CacheNode(-1);
  }
  return CommandResult::Handled;
}

// Works on every node with "all", on one typed index, or else on the node nearest to the editor
// within kNearRadius. CleanUselessLinks returns how many links it removed, which the replies
// report.
CommandResult ConsoleCommands::GraphCleanCommand() {
  EditorOn();
  Graph& g = graph();
  StringRef mode = Argument(3);
  if (mode.equals("all")) {
    // This flag lives on the shared graph, so it has to be put back after the loop or later
    // commands would run with it still set.
    g.silent = true;
    int32_t removed = 0;
    for (int32_t i = 0; i < g.node_count(); ++i) removed += g.CleanUselessLinks(i);
    g.silent = false;
    PrintReply("Done. Processed %d nodes. %d useless paths was cleared.", g.node_count(), removed);
  } else if (IsIndexWord(mode)) {
    int32_t index = ArgumentInt(3);
    if (g.in_range(index))
      PrintReply("Done. Processed node %d. %d useless paths was cleared.", index, g.CleanUselessLinks(index));
    else PrintReply("Could not process node %d clearance.", index);
  } else {
    int32_t index = g.GetEditorNearestNode(kNearRadius);
    int32_t removed = g.CleanUselessLinks(index);
    PrintReply("Done. Processed node %d. %d useless paths was cleared.", index, removed);
  }
  return CommandResult::Handled;
}

// The radius is argument 3 and the node an optional argument 4, so at least four arguments are
// needed. Without a node, the one nearest to the editor is used.
CommandResult ConsoleCommands::GraphSetRadiusCommand() {
  if (arguments.length() < 4) return CommandResult::BadFormat;
  const float radius = Argument(3).to_float();
  // Text such as "nan" or "inf" can parse to a float, and such a radius must not be stored in a
  // node.
  if (!std::isfinite(radius)) return CommandResult::BadFormat;
  Graph& g = graph();
  int32_t index = IsIndexWord(Argument(4)) ? ArgumentInt(4) : g.GetEditorNearestNode(kNearRadius);
  g.SetRadius(index, radius);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphFlagsCommand() {
  EditorOn();
  ShowMenu(NodeFlagsMenu);
  return CommandResult::Handled;
}

// Needs a typed index; there is no "nearest" here.
CommandResult ConsoleCommands::GraphTeleportCommand() {
  if (arguments.length() < 4) return CommandResult::BadFormat;
  Graph& g = graph();
  int32_t index = ArgumentInt(3);
  if (!g.in_range(index)) {
    PrintReply("Could not teleport to node %d.", index);
    return CommandResult::Handled;
  }
  // It is the holder of the editing rights who is moved, not whoever typed the command, so the
  // entity is checked again before use.
  if (game().IsValidEntity(g.editor)) MoveTo(g.editor, g.node(index).origin);
  PrintReply("You have been teleported to node %d.", index);
  g.editFlags |= kEditFlagEditor | kEditFlagNoclip;
  return CommandResult::Handled;
}

// Runs its refusals first, from the generated flag through the integrity check to the configured
// address, and sends only if all pass. What is sent is the file on disk, so edits must be saved
// before uploading to be part of it.
CommandResult ConsoleCommands::GraphUploadCommand() {
  Graph& g = graph();
  // This bit marks a graph made by the analysis, which the database doesn't take.
  if ((g.header.options & OptionAnalyzed) != 0) {
    PrintReply("Sorry, unable to upload graph that was generated automatically.");
    return CommandResult::Handled;
  }
  if (!QuietCheck()) {
    PrintReply(
        "Sorry, unable to upload graph file that contains errors. Please type \"graph check\" to verify graph "
        "consistency.");
    return CommandResult::Handled;
  }
  String base = GraphDatabase::GetUploadBase();
  // Done before the empty test, so an address of just "/" also counts as disabled.
  base.trim_right("/");
  if (base.empty()) {
    PrintReply("Graph upload is disabled (graph_url_upload is empty).");
    return CommandResult::Handled;
  }
  PrintReply("");
  PrintReply("WARNING!");
  PrintReply("Graph uploaded to graph database in synchronous mode. That means if graph is big enough");
  PrintReply("you may notice the game freezes a bit during upload and issue request creation. Please, be patient.");
  PrintReply("");
  // On this thread: the transfer is bounded by the HTTP client's own time limit.
  String path = DataStore::instance().BuildFilePath(StorageKind::Graph, false);
  // Upload fills this in; it is only read on failure, to pick the reason and the advice.
  int status = 0;
  if (!path.empty() && GraphDatabase::Upload(base.view(), path.view(), &status)) {
    String download = GraphDatabase::GetDownloadBase();
    // Only the text of the reply depends on this address; the upload has already finished.
    if (download.empty()) download.assign(endpoints::kGraphGithubDownload);
    PrintReply("Graph file was successfully validated and uploaded to the %s Graph DB (%s).", kProductName,
               download.c_str());
    PrintReply("It will be available for download for all %s users in a few minutes.", kProductName);
    PrintReply("");
    PrintReply("Thank you.");
    PrintReply("");
    return CommandResult::Handled;
  }
  // With no path, Upload was never called and the status is still 0, so a code that names the real
  // cause takes its place.
  if (path.empty()) status = tstd::HttpClient::kSourceMissing;
  String reason;
  if (status == 403) reason.assign("AlreadyExists");
  else if (status == 404) reason.assign("AccessDenied");
  else if (status == tstd::HttpClient::kNoTransport) reason.assign("https is unsupported by this build (no TLS)");
  else reason.assignf("%d", status);
  PrintReply("Something went wrong with uploading. Come back later. (%s)", reason.c_str());
  PrintReply("");
  // A 403 here means the database already holds a graph for this map, which trying again cannot
  // change, so it gets its own advice.
  if (status == 403) {
    PrintReply("You should create issue-request manually for this graph");
    PrintReply("as it's already exists in database, can't overwrite. Sorry...");
  } else {
    PrintReply("There is an internal error, or something is totally wrong with");
    PrintReply("your files, and they are not passed sanity checks. Sorry...");
  }
  PrintReply("");
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphStatsCommand() {
  graph().ShowStats();
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphFileInfoCommand() {
  graph().ShowFileInfo();
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphExportCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  graph().ExportText();
  return CommandResult::Handled;
}

// Asks for the path first because an empty one means the map's name can't be turned into a file
// name, and there is nothing to read.
CommandResult ConsoleCommands::GraphImportCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  // The import reads through the engine's loader, which takes paths below the game folder.
  String path = graph().TextGraphPath(true);
  if (path.empty()) {
    PrintReply("Unable to import graph text: the map name cannot name a file.");
    return CommandResult::Handled;
  }
  graph().ImportText(path);
  return CommandResult::Handled;
}

// Makes the graph in memory the live one by writing it out and loading it back. The steps must
// stay in this order, each stopping at its first failure: an empty or broken graph never reaches
// the disk, so the last good file survives.
CommandResult ConsoleCommands::GraphApplyCommand() {
  if (RefusedWhileAnalysing(*this)) return CommandResult::Handled;
  Graph& g = graph();
  if (g.nodes.empty()) {
    PrintReply("There is no graph to apply.");
    return CommandResult::Handled;
  }
  if (!QuietCheck()) {
    PrintReply("Could not apply graph text. Graph check has failed.");
    return CommandResult::Handled;
  }
  // Loading after a failed save would put the old file's graph over the edits, so they stay in memory instead.
  if (!g.SaveGraphData()) {
    PrintReply("Could not save the graph, see console...");
    return CommandResult::Handled;
  }
  if (g.LoadGraphData()) PrintReply("Graph applied: saved and reloaded, bots can be added now.");
  else PrintReply("Could not load graph. See console...");
  return CommandResult::Handled;
}

// Shifts the whole graph up or down by one offset. A negative number lowers it, so 16 followed by
// -16 brings the nodes back.
CommandResult ConsoleCommands::GraphAdjustHeightCommand() {
  if (arguments.length() < 4) return CommandResult::BadFormat;
  const float offset = Argument(3).to_float();
  // One infinite or NaN offset would spoil every node's height, and no second offset could undo
  // it.
  if (!std::isfinite(offset)) return CommandResult::BadFormat;
  Graph& g = graph();
  for (Node& n : g.nodes) n.origin.z += offset;
  // The origins were written directly, not through a graph method, so the change has to be
  // announced by hand.
  g.BumpGeneration();
  return CommandResult::Handled;
}

// The address is tested before anything is deleted; without it, the local files would be gone with
// no database to replace them.
CommandResult ConsoleCommands::GraphRefreshCommand() {
  if (GraphDatabase::GetDownloadBase().empty()) {
    PrintReply("Can't sync graph with database while graph url is not set.");
  } else if (Argument(3).equals("iamsure")) {
    // Deleting comes first so that the load can't pick up the old graph from disk.
    DataStore::instance().DeleteMapFiles(false, false);
    graph().LoadGraphData();
  } else {
    PrintReply("Please, append \"iamsure\" as parameter to get graph refreshed from the graph database.");
  }
  return CommandResult::Handled;
}

// Reads the direction from the ending of the subcommand's own name, argument 2, not from a
// parameter: "_out" gives 0, "_in" 1, "_both" 2 and "_jump" 3. A name with none of these opens the
// menu instead.
CommandResult ConsoleCommands::GraphPathCreateCommand() {
  EditorOn();
  StringRef name = Argument(2);
  Graph& g = graph();
  if (name.ends_with("_jump")) g.CreatePath(3);
  else if (name.ends_with("_both")) g.CreatePath(2);
  else if (name.ends_with("_in")) g.CreatePath(1);
  else if (name.ends_with("_out")) g.CreatePath(0);
  else ShowMenu(CreatePathMenu);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphPathDeleteCommand() {
  EditorOn();
  graph().DeletePath();
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphPathSetAutoPathCommand() {
  EditorOn();
  ShowMenu(AutoPathMenu);
  return CommandResult::Handled;
}

// The index is optional; -1 stands for none given. A typed number is handed on without a range
// check here.
CommandResult ConsoleCommands::GraphPathCleanCommand() {
  graph().ResetNodePaths(arguments.length() > 3 ? ArgumentInt(3) : -1);
  return CommandResult::Handled;
}

// Walks the camp nodes over several commands, with campNodes keeping the place between them.
// "begin" fills the list, each "next" takes one from the front, and "end" drops the rest. An empty
// list means no walk is under way, so "begin" is refused until "end" or the last "next" has
// emptied it.
CommandResult ConsoleCommands::GraphIterateCampCommand() {
  EditorOn();
  StringRef word = Argument(3);
  Graph& g = graph();
  if (word.equals("begin")) {
    if (!campNodes.empty()) {
      PrintReply("Before calling for 'begin' camp point, you should hit 'end'.");
      return CommandResult::Handled;
    }
    for (int32_t i = 0; i < g.node_count(); ++i)
      if ((g.node(i).flags & Camp) != 0) campNodes.push(i);
    if (campNodes.empty()) PrintReply("Unable to begin iteration, camp points is not set.");
    else PrintReply("Ready for iteration. Type 'next' to go to first camp node.");
    return CommandResult::Handled;
  }
  if (!word.equals("next") && !word.equals("end")) return CommandResult::BadFormat;
  if (campNodes.empty()) {
    PrintReply("Before calling for 'next' / 'end' camp point, you should hit 'begin'.");
    return CommandResult::Handled;
  }
  if (word.equals("end")) {
    campNodes.clear();
    return CommandResult::Handled;
  }
  // With nodes 4 and 9 listed, the first "next" goes to 4 and leaves 9; the second goes to 9,
  // empties the list and prints that the walk is finished.
  int32_t index = campNodes[0];
  // The graph may have changed since 'begin'; a node that is gone moves nobody.
  if (IsPlayerClient(commandingClient) && g.in_range(index)) {
    tstd::Vec3D origin = g.node(index).origin;
    // Only the local copy is raised, so the node itself stays put: a crouch node at height 100
    // puts the player at 123.
    if ((g.node(index).flags & Crouch) != 0) origin.z += 23.0f;
    MoveTo(commandingClient, origin);
  }
  // Removed even if nobody was moved, or a node that is gone would block the walk forever.
  campNodes.erase(0);
  if (campNodes.empty()) PrintReply("Finished iterating camp spots.");
  return CommandResult::Handled;
}

// Gives the editing rights to one player at a time. The server console has no player entity to
// hold them, so it is turned away first. The holder is refused as well when asking again, because
// the test is only whether the place is taken.
CommandResult ConsoleCommands::GraphAcquireEditorCommand() {
  if (!IsPlayerClient(commandingClient)) {
    PrintReply("This command should not be executed from SFDS console.");
    return CommandResult::Handled;
  }
  Graph& g = graph();
  if (g.editor != nullptr) {
    PrintReply("Sorry, players \"%s\" already acquired rights to edit graph on this server.", game().NetName(g.editor));
    return CommandResult::Handled;
  }
  g.editor = commandingClient;
  PrintReply("You're acquired rights to edit graph on this server. You're now able to use graph commands.");
  return CommandResult::Handled;
}

// Clearing the pointer is what lets GraphAcquireEditorCommand succeed again. The editor's flags
// and the saved round variables are not touched; GraphOffCommand handles those.
CommandResult ConsoleCommands::GraphReleaseEditorCommand() {
  Graph& g = graph();
  if (g.editor != nullptr) {
    g.editor = nullptr;
    PrintReply("Graph editor rights freed. You're now not able to use graph commands.");
  } else {
    PrintReply("No one is currently has rights to edit. Nothing to release.");
  }
  return CommandResult::Handled;
}

}  // namespace bot
