// The command table: the top-level commands, the graph and debug subcommand tables, and their dispatch.
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "engine/game.h"
#include "graph/graph.h"

namespace bot {

namespace {

// The editor bit of the graph's editFlags.
constexpr int32_t kEditorOn = 2;

// A command table entry for an operation of Control.
template <CommandResult (Control::*Handler)()>
CommandResult H(Control& c) {
  return (c.*Handler)();
}

CommandResult GraphHandler(Control& c) { return c.GraphCommand(); }
CommandResult MenuWordHandler(Control& c) { return c.MenuCommand(); }
CommandResult GraphMenuWordHandler(Control& c) { return c.GraphMenuCommand(); }
CommandResult DebugHandler(Control& c) { return c.DebugCommand(); }

// Appends a record; a table that cannot grow skips it and the build goes on.
void Append(tstd::Array<CommandRecord>& table, const char* aliases, const char* format, const char* help,
            CommandHandler handler, bool listed = true) {
  CommandRecord r;
  r.aliases.assign(aliases);
  r.format.assign(format);
  r.help.assign(help);
  r.handler = handler;
  r.listed = listed;
  table.push(std::move(r));
}

struct Row {
  const char* alias;
  const char* format;
  const char* help;
  CommandHandler handler;
};

const Row kGraphRows[] = {
    {"on", "on [display|auto|noclip|models]", "Enables displaying of graph, nodes, noclip cheat",
     H<&Control::GraphOnCommand>},
    {"off", "off [display|auto|noclip|models]", "Disables displaying of graph, auto adding nodes, noclip cheat",
     H<&Control::GraphOffCommand>},
    {"menu", "menu [noarguments]", "Opens and displays bots graph editor.", GraphMenuWordHandler},
    {"add", "add [noarguments]", "Opens and displays graph node add menu.", H<&Control::GraphAddCommand>},
    {"addbasic", "addbasic [noarguments]", "Adds basic nodes such as player spawn points, goals and ladders.",
     H<&Control::GraphAddBasicCommand>},
    {"save", "save [noarguments]", "Save graph file to disk.", H<&Control::GraphSaveCommand>},
    {"load", "load [noarguments]", "Load graph file from disk.", H<&Control::GraphLoadCommand>},
    {"erase", "erase [iamsure]", "Erases the graph file from disk.", H<&Control::GraphEraseCommand>},
    {"erase_training", "erase_training", "Erases the training data leaving graph files.",
     H<&Control::GraphEraseTrainingCommand>},
    {"delete", "delete [nearest|index]", "Deletes single graph node from map.", H<&Control::GraphDeleteCommand>},
    {"check", "check [noarguments]", "Check if graph working correctly.", H<&Control::GraphCheckCommand>},
    {"fix", "fix [noarguments]", "Self-repair: merge duplicates, clear dead links, relink islands, refresh radius.",
     H<&Control::GraphFixCommand>},
    {"cache", "cache [nearest|index]", "Caching node for future use.", H<&Control::GraphCacheCommand>},
    {"clean", "clean [all|nearest|index]", "Clean useless path connections from all or single node.",
     H<&Control::GraphCleanCommand>},
    {"setradius", "setradius [radius] [nearest|index]", "Sets the radius for node.",
     H<&Control::GraphSetRadiusCommand>},
    {"flags", "flags [noarguments]", "Open and displays menu for modifying flags for nearest point.",
     H<&Control::GraphFlagsCommand>},
    {"teleport", "teleport [index]", "Teleports player to specified node index.", H<&Control::GraphTeleportCommand>},
    {"upload", "upload", "Uploads created graph to graph database.", H<&Control::GraphUploadCommand>},
    {"stats", "stats [noarguments]", "Shows the stats about node types on the map.", H<&Control::GraphStatsCommand>},
    {"fileinfo", "fileinfo [noarguments]", "Shows basic information about graph file.",
     H<&Control::GraphFileInfoCommand>},
    {"export", "export [noarguments]", "Exports the graph into a text file (conf format), for version control.",
     H<&Control::GraphExportCommand>},
    {"import", "import [noarguments]", "Imports the graph from the text file, replacing the current one.",
     H<&Control::GraphImportCommand>},
    {"apply", "apply [noarguments]", "Saves the current graph and reloads it, so bots can be added after an import.",
     H<&Control::GraphApplyCommand>},
    {"adjust_height", "adjust_height [height offset]",
     "Modifies all the graph nodes height (z-component) with specified offset.", H<&Control::GraphAdjustHeightCommand>},
    {"refresh", "refresh [noarguments]", "Deletes a current graph and downloads one from graph database.",
     H<&Control::GraphRefreshCommand>},
    {"path_create", "path_create [noarguments]", "Opens and displays path creation menu.",
     H<&Control::GraphPathCreateCommand>},
    {"path_create_in", "path_create_in [noarguments]", "Creates incoming path connection from faced to nearest node.",
     H<&Control::GraphPathCreateCommand>},
    {"path_create_out", "path_create_out [noarguments]", "Creates outgoing path connection from nearest to faced node.",
     H<&Control::GraphPathCreateCommand>},
    {"path_create_both", "path_create_both [noarguments]",
     "Creates both-ways path connection between faced and nearest node.", H<&Control::GraphPathCreateCommand>},
    {"path_create_jump", "path_create_jump [noarguments]",
     "Creates jumping path connection from nearest to faced node.", H<&Control::GraphPathCreateCommand>},
    {"path_delete", "path_delete [noarguments]", "Deletes path from nearest to faced node.",
     H<&Control::GraphPathDeleteCommand>},
    {"path_set_autopath", "path_set_autopath [max_distance]", "Opens menu for setting autopath maximum distance.",
     H<&Control::GraphPathSetAutoPathCommand>},
    {"path_clean", "path_clean [index]", "Clears connections of all types from the node.",
     H<&Control::GraphPathCleanCommand>},
    {"iterate_camp", "iterate_camp [begin|end|next]", "Allows to go through all camp points on map.",
     H<&Control::GraphIterateCampCommand>},
};

const Row kEditorRightsRows[] = {
    {"acquire_editor", "acquire_editor [noarguments]", "Acquires rights to edit graph on dedicated server.",
     H<&Control::GraphAcquireEditorCommand>},
    {"release_editor", "release_editor [noarguments]", "Releases graph editing rights.",
     H<&Control::GraphReleaseEditorCommand>},
};

const Row kDebugRows[] = {
    {"slay", "slay [id|name|host]", "Kills a player by id or name (or host for listenserver).",
     H<&Control::DebugSlayCommand>},
    {"slap", "slap [id|name|host] [damage]", "Slaps a player by id or name (or host for listenserver).",
     H<&Control::DebugSlapCommand>},
    {"god", "god [id|name|host]", "Toggles god mode on host entity (listenserver) or a player.",
     H<&Control::DebugGodCommand>},
    {"notarget", "notarget [id|name|host]", "Toggles notarget on a player.", H<&Control::DebugNotargetCommand>},
    {"exec", "exec [id|name|host] [command]", "Executes a client command on a player.", H<&Control::DebugExecCommand>},
    {"memory", "memory", "Displays memory allocation statistics.", H<&Control::DebugMemoryCommand>},
    {"http", "http", "Displays http/tls/cacert/graph-url diagnostics.", H<&Control::DebugHttpCommand>},
    {"translate", "translate [reset|write]",
     "Lists untranslated strings collected during play; 'write' appends them to the language config, 'reset' clears "
     "the list.",
     H<&Control::DebugTranslateCommand>},
};

template <size_t N>
void AppendRows(tstd::Array<CommandRecord>& table, const Row (&rows)[N]) {
  for (const Row& r : rows) Append(table, r.alias, r.format, r.help, r.handler);
}

// Subcommand names a dedicated server accepts before anyone holds the editor rights.
const char* const kOpenWithoutEditor[] = {"acquire_editor", "upload",   "save",  "load",   "help",   "erase",
                                          "erase_training", "fileinfo", "check", "import", "export", "stats"};

StringRef FirstAlias(const String& aliases) {
  size_t k = aliases.view().find('/');
  return StringRef(aliases.data(), k == tstd::npos ? aliases.length() : k);
}

bool AnyAliasEquals(const CommandRecord& record, StringRef name) {
  String matched;
  return Control::MatchAlias(record.aliases.view(), name, matched);
}

}  // namespace

void Control::BuildCommands() {
  tstd::Array<CommandRecord> graph_table;
  AppendRows(graph_table, kGraphRows);
  if (game().IsDedicatedServer()) AppendRows(graph_table, kEditorRightsRows);
  tstd::Array<CommandRecord> debug_table;
  AppendRows(debug_table, kDebugRows);

  commands.clear();
  Append(commands, "add/addbot/add_ct/addbot_ct/add_t/addbot_t/addhs/addhs_t/addhs_ct",
         "add [difficulty] [personality] [team] [model] [name]", "Adding specific bot into the game.",
         H<&Control::AddCommand>);
  Append(commands, "kick/kickone/kick_ct/kick_t/kickbot_ct/kickbot_t", "kick [team]",
         "Kicks off the random bot from the game.", H<&Control::KickCommand>);
  Append(commands, "removebots/kickbots/kickall/kickall_ct/kickall_t", "removebots [instant] [team]",
         "Kicks all the bots from the game.", H<&Control::RemoveBotsCommand>);
  Append(commands, "kill/killbots/killall/kill_ct/kill_t", "kill [team] [silent]",
         "Kills the specified team / all the bots.", H<&Control::KillCommand>);
  Append(commands, "fill/fillserver", "fill [team] [count] [difficulty] [personality]",
         "Fill the server (add bots) with specified parameters.", H<&Control::FillCommand>);
  Append(commands, "vote/votemap", "vote [map_id]", "Forces all the bots to vote for the specified map.",
         H<&Control::VoteCommand>);
  Append(commands, "weapons/weaponmode", "weapons [knife|pistol|shotgun|smg|rifle|sniper|standard]",
         "Sets the bots' weapon mode to use.", H<&Control::WeaponsCommand>);
  Append(commands, "fun/funmode/omg", "fun [imsober|tronisback|itsnewyear|imhaunted|itstoodark|stonedagain|imonmars]",
         "Sets the classic fun mode for everyone to enjoy.", H<&Control::FunCommand>);
  Append(commands, "menu/botmenu", "menu [cmd]", "Opens the main bot menu, or command menu if specified.",
         MenuWordHandler);
  Append(commands, "version/ver/about", "version [no arguments]", "Displays version information about bot build.",
         H<&Control::VersionCommand>);
  Append(commands, "graphmenu/wpmenu/wptmenu", "graphmenu [noarguments]", "Opens and displays bots graph editor.",
         GraphMenuWordHandler);
  Append(commands, "list/listbots", "list [noarguments]", "Lists the bots currently playing on server.",
         H<&Control::ListCommand>);
  Append(commands, "graph/g/w/wp/wpt/waypoint", "graph [help]", "Handles graph operations.", GraphHandler);
  if (!commands.empty() && commands.last().handler == GraphHandler)
    commands.last().subcommands = std::move(graph_table);
  Append(commands, "cvars", "cvars [save|save_map|cvar|defaults]", "Display all the cvars with their descriptions.",
         H<&Control::CvarsCommand>);
  Append(commands, "show_custom", "show_custom [noarguments]", "Shows the current values from custom.cfg.",
         H<&Control::ShowCustomCommand>, false);
  Append(commands, "debug", "debug [help]", "Debug commands for players.", DebugHandler, false);
  if (!commands.empty() && commands.last().handler == DebugHandler)
    commands.last().subcommands = std::move(debug_table);
}

CommandResult Control::GraphCommand() {
  StringRef sub = Argument(2);
  if (game().IsDedicatedServer() && graph().editor == nullptr) {
    bool open = false;
    for (const char* name : kOpenWithoutEditor) open = open || sub.equals(name);
    if (!open) {
      PrintReply(
          "Unable to use graph edit commands without setting graph editor player. Please use \"graph "
          "acquire_editor\" to acquire rights for graph editing.");
      return CommandResult::Handled;
    }
  }
  const CommandRecord* record = nullptr;
  for (const CommandRecord& c : commands) {
    if (c.subcommands.empty()) continue;
    String matched;
    // Aliases compared whole with the name as typed (already lower-cased).
    if (MatchAlias(c.aliases.view(), Argument(1), matched)) {
      record = &c;
      break;
    }
  }
  if (record == nullptr) return CommandResult::Handled;
  CommandResult result = RunSubcommand(*record);
  if (sub.equals("help")) return result;
  for (const CommandRecord& s : record->subcommands)
    if (AnyAliasEquals(s, sub)) return result;
  if (arguments.length() < 3)
    PrintReply("Currently Graph Status %s", (graph().editFlags & kEditorOn) != 0 ? "Enabled" : "Disabled");
  return result;
}

CommandResult Control::RunSubcommand(const CommandRecord& record) {
  // Copies: a handler may refill the arguments.
  String word(Argument(0));
  String command(Argument(1));
  String sub(Argument(2));
  if (sub.equals("help") && arguments.length() > 3) {
    for (const CommandRecord& s : record.subcommands) {
      if (!AnyAliasEquals(s, Argument(3))) continue;
      PrintReply("Command: \"%s %s %s\"", word, command, FirstAlias(s.aliases));
      PrintReply("Format: %s", s.format);
      PrintReply("Help: %s", config().Translate(s.help.c_str()));
      return CommandResult::Handled;
    }
  }
  for (const CommandRecord& s : record.subcommands) {
    if (!AnyAliasEquals(s, sub.view())) continue;
    CommandResult result = s.handler != nullptr ? s.handler(*this) : CommandResult::Handled;
    if (result == CommandResult::BadFormat) {
      PrintReply("Incorrect usage of \"%s %s %s\" command. Correct usage is:", word, command, FirstAlias(s.aliases));
      PrintReply("\n\t%s\n", s.format);
      PrintReply("Please use correct format.");
    }
    return result;
  }
  for (const CommandRecord& s : record.subcommands)
    PrintReply("   %s - %s", FirstAlias(s.aliases), config().Translate(s.help.c_str()));
  return CommandResult::Handled;
}

CommandResult Control::DebugCommand() {
  for (const CommandRecord& c : commands)
    if (!c.subcommands.empty() && c.aliases.find("debug") != tstd::npos) return RunSubcommand(c);
  return CommandResult::Handled;
}

}  // namespace bot
