// The command table: the top-level commands, the graph and debug subcommand tables, their dispatch, and a client's
// commands.
#include <cstring>

#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "server/console_commands.h"

namespace bot {

namespace {

// The editor bit of the graph's editFlags.
constexpr int32_t kEditorOn = 2;

// A command table entry for a command of the front end (the one Control object is a ConsoleCommands).
template <CommandResult (ConsoleCommands::*Handler)()>
CommandResult H(Control& c) {
  // The downcast is not checked at run time and relies on the Control being a ConsoleCommands.
  // Passing the method as a template argument gives each command its own plain function, whose
  // address can sit in a constant table without any captured state.
  return (static_cast<ConsoleCommands&>(c).*Handler)();
}

// These handlers have names of their own instead of going through H. BuildCommands compares the
// last record's handler with GraphHandler and DebugHandler to make sure it attaches a subcommand
// table to the right record.
CommandResult GraphHandler(Control& c) { return static_cast<ConsoleCommands&>(c).GraphCommand(); }
CommandResult MenuWordHandler(Control& c) { return static_cast<ConsoleCommands&>(c).MenuCommand(); }
CommandResult GraphMenuWordHandler(Control& c) { return static_cast<ConsoleCommands&>(c).GraphMenuCommand(); }
CommandResult DebugHandler(Control& c) { return static_cast<ConsoleCommands&>(c).DebugCommand(); }

// Appends a record; a table that cannot grow skips it and the build goes on.
void Append(tstd::Array<CommandRecord>& table, const char* aliases, const char* format, const char* help,
            CommandHandler handler, bool listed = true) {
  // The caller is not told whether the push succeeded. After a failed one, last() still yields the
  // record before, so code that goes on to edit the new record has to check first that it is
  // really there.
  CommandRecord r;
  r.aliases.assign(aliases);
  r.format.assign(format);
  r.help.assign(help);
  r.handler = handler;
  r.listed = listed;
  table.push(std::move(r));
}

// The constant form of a subcommand, made of literals and a function address, which AppendRows
// turns into a CommandRecord. It has no field for listed, so records made from rows take Append's
// default of true.
struct Row {
  const char* alias;
  const char* format;
  const char* help;
  CommandHandler handler;
};

// Row order is the order in which RunSubcommand prints the list, and the first matching row wins.
// The five path_create rows share one handler, which gets only the Control and not the row, so the
// typed word in Argument(2) is what tells them apart. The menu row uses the same handler as the
// top-level graphmenu command.
const Row kGraphRows[] = {
    {"on", "on [display|auto|noclip|models]", "Enables displaying of graph, nodes, noclip cheat",
     H<&ConsoleCommands::GraphOnCommand>},
    {"off", "off [display|auto|noclip|models]", "Disables displaying of graph, auto adding nodes, noclip cheat",
     H<&ConsoleCommands::GraphOffCommand>},
    {"menu", "menu [noarguments]", "Opens and displays bots graph editor.", GraphMenuWordHandler},
    {"add", "add [noarguments]", "Opens and displays graph node add menu.", H<&ConsoleCommands::GraphAddCommand>},
    {"addbasic", "addbasic [noarguments]", "Adds basic nodes such as player spawn points, goals and ladders.",
     H<&ConsoleCommands::GraphAddBasicCommand>},
    {"save", "save [noarguments]", "Save graph file to disk.", H<&ConsoleCommands::GraphSaveCommand>},
    {"load", "load [noarguments]", "Load graph file from disk.", H<&ConsoleCommands::GraphLoadCommand>},
    {"erase", "erase [iamsure]", "Erases the graph file from disk.", H<&ConsoleCommands::GraphEraseCommand>},
    {"erase_training", "erase_training", "Erases the training data leaving graph files.",
     H<&ConsoleCommands::GraphEraseTrainingCommand>},
    {"delete", "delete [nearest|index]", "Deletes single graph node from map.",
     H<&ConsoleCommands::GraphDeleteCommand>},
    {"check", "check [noarguments]", "Check if graph working correctly.", H<&ConsoleCommands::GraphCheckCommand>},
    {"fix", "fix [noarguments]", "Self-repair: merge duplicates, clear dead links, relink islands, refresh radius.",
     H<&ConsoleCommands::GraphFixCommand>},
    {"cache", "cache [nearest|index]", "Caching node for future use.", H<&ConsoleCommands::GraphCacheCommand>},
    {"clean", "clean [all|nearest|index]", "Clean useless path connections from all or single node.",
     H<&ConsoleCommands::GraphCleanCommand>},
    {"setradius", "setradius [radius] [nearest|index]", "Sets the radius for node.",
     H<&ConsoleCommands::GraphSetRadiusCommand>},
    {"flags", "flags [noarguments]", "Open and displays menu for modifying flags for nearest point.",
     H<&ConsoleCommands::GraphFlagsCommand>},
    {"teleport", "teleport [index]", "Teleports player to specified node index.",
     H<&ConsoleCommands::GraphTeleportCommand>},
    {"upload", "upload", "Uploads created graph to graph database.", H<&ConsoleCommands::GraphUploadCommand>},
    {"stats", "stats [noarguments]", "Shows the stats about node types on the map.",
     H<&ConsoleCommands::GraphStatsCommand>},
    {"fileinfo", "fileinfo [noarguments]", "Shows basic information about graph file.",
     H<&ConsoleCommands::GraphFileInfoCommand>},
    {"export", "export [noarguments]", "Exports the graph into a text file (conf format), for version control.",
     H<&ConsoleCommands::GraphExportCommand>},
    {"import", "import [noarguments]", "Imports the graph from the text file, replacing the current one.",
     H<&ConsoleCommands::GraphImportCommand>},
    {"apply", "apply [noarguments]", "Saves the current graph and reloads it, so bots can be added after an import.",
     H<&ConsoleCommands::GraphApplyCommand>},
    {"adjust_height", "adjust_height [height offset]",
     "Modifies all the graph nodes height (z-component) with specified offset.",
     H<&ConsoleCommands::GraphAdjustHeightCommand>},
    {"refresh", "refresh [noarguments]", "Deletes a current graph and downloads one from graph database.",
     H<&ConsoleCommands::GraphRefreshCommand>},
    {"path_create", "path_create [noarguments]", "Opens and displays path creation menu.",
     H<&ConsoleCommands::GraphPathCreateCommand>},
    {"path_create_in", "path_create_in [noarguments]", "Creates incoming path connection from faced to nearest node.",
     H<&ConsoleCommands::GraphPathCreateCommand>},
    {"path_create_out", "path_create_out [noarguments]", "Creates outgoing path connection from nearest to faced node.",
     H<&ConsoleCommands::GraphPathCreateCommand>},
    {"path_create_both", "path_create_both [noarguments]",
     "Creates both-ways path connection between faced and nearest node.", H<&ConsoleCommands::GraphPathCreateCommand>},
    {"path_create_jump", "path_create_jump [noarguments]",
     "Creates jumping path connection from nearest to faced node.", H<&ConsoleCommands::GraphPathCreateCommand>},
    {"path_delete", "path_delete [noarguments]", "Deletes path from nearest to faced node.",
     H<&ConsoleCommands::GraphPathDeleteCommand>},
    {"path_set_autopath", "path_set_autopath [max_distance]", "Opens menu for setting autopath maximum distance.",
     H<&ConsoleCommands::GraphPathSetAutoPathCommand>},
    {"path_clean", "path_clean [index]", "Clears connections of all types from the node.",
     H<&ConsoleCommands::GraphPathCleanCommand>},
    {"iterate_camp", "iterate_camp [begin|end|next]", "Allows to go through all camp points on map.",
     H<&ConsoleCommands::GraphIterateCampCommand>},
};

// Kept apart from kGraphRows because BuildCommands adds them only on a dedicated server. Elsewhere
// these words match no row, and RunSubcommand answers with the list of subcommands.
const Row kEditorRightsRows[] = {
    {"acquire_editor", "acquire_editor [noarguments]", "Acquires rights to edit graph on dedicated server.",
     H<&ConsoleCommands::GraphAcquireEditorCommand>},
    {"release_editor", "release_editor [noarguments]", "Releases graph editing rights.",
     H<&ConsoleCommands::GraphReleaseEditorCommand>},
};

// There is no row for help here or in the graph table: RunSubcommand deals with that word itself.
// In the translate row the adjacent literals join into one help string, so the space at the end of
// each piece matters.
const Row kDebugRows[] = {
    {"slay", "slay [id|name|host]", "Kills a player by id or name (or host for listenserver).",
     H<&ConsoleCommands::DebugSlayCommand>},
    {"slap", "slap [id|name|host] [damage]", "Slaps a player by id or name (or host for listenserver).",
     H<&ConsoleCommands::DebugSlapCommand>},
    {"god", "god [id|name|host]", "Toggles god mode on host entity (listenserver) or a player.",
     H<&ConsoleCommands::DebugGodCommand>},
    {"notarget", "notarget [id|name|host]", "Toggles notarget on a player.", H<&ConsoleCommands::DebugNotargetCommand>},
    {"exec", "exec [id|name|host] [command]", "Executes a client command on a player.",
     H<&ConsoleCommands::DebugExecCommand>},
    {"memory", "memory", "Displays memory allocation statistics.", H<&ConsoleCommands::DebugMemoryCommand>},
    {"http", "http", "Displays http/tls/cacert/graph-url diagnostics.", H<&ConsoleCommands::DebugHttpCommand>},
    {"translate", "translate [reset|write]",
     "Lists untranslated strings collected during play; 'write' appends them to the language config, 'reset' clears "
     "the list.",
     H<&ConsoleCommands::DebugTranslateCommand>},
};

// Taking the array by reference lets the compiler deduce N, so a row can be added to a table
// without updating a count. Passing a plain pointer would lose the length.
template <size_t N>
void AppendRows(tstd::Array<CommandRecord>& table, const Row (&rows)[N]) {
  for (const Row& r : rows) Append(table, r.alias, r.format, r.help, r.handler);
}

// Subcommand names a dedicated server accepts before anyone holds the editor rights.
const char* const kOpenWithoutEditor[] = {"acquire_editor", "upload",   "save",  "load",   "help",   "erase",
                                          "erase_training", "fileinfo", "check", "import", "export", "stats"};

// Yields the name shown in messages: "add/addbot/add_ct" gives "add", and text without a slash is
// returned whole. The result points into the given string, so it must not be used after that
// string changes or goes away.
StringRef FirstAlias(const String& aliases) {
  size_t k = aliases.view().find('/');
  return StringRef(aliases.data(), k == tstd::npos ? aliases.length() : k);
}

// Only the yes or no answer matters here; the string handed to MatchAlias as its third argument is
// dropped.
bool AnyAliasEquals(const CommandRecord& record, StringRef name) {
  String matched;
  return Control::MatchAlias(record.aliases.view(), name, matched);
}

// Folds only the letters A to Z, independent of the locale: 'K' is 75, and 75 - 65 + 97 = 107 is
// 'k'. Other bytes, including those of UTF-8 letters, must match exactly. Comparing the lengths
// first keeps the loop within both strings; two empty strings count as equal.
bool EqualsIgnoringAsciiCase(StringRef a, StringRef b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The object is built on the first call and each later call returns the same one. Being a
// ConsoleCommands, it meets the condition for the downcasts in the handlers above.
ConsoleCommands& ConsoleCommands::Create() {
  static ConsoleCommands commands;
  return commands;
}

// Returns true when the command is consumed. A human's input is tried first as a bot command, then
// as a menu selection; a bot or fake client is instead checked against the blocked list. Whatever
// is left may be shown to the roster and then returns false.
bool ConsoleCommands::HandleClientCommand(Edict* client) {
  Game& g = game();
  // Only a real client may command: a missing one would pass for the server console.
  bool human = g.IsValidEntity(client) && !g.IsFakeClient(client);
  if (!levelInactive && human) {
    CollectArguments();
    commandingClient = client;
    fromConsole = true;
    if (ExecuteCommand()) return true;
    // Cleared on the way to the next attempt, because an empty commandingClient stands for the
    // server console. After a consumed command the early return leaves the client set.
    commandingClient = nullptr;
  }
  if (!levelInactive && human) {
    // The arguments are collected again since a handler run by ExecuteCommand may have refilled
    // them. This second attempt differs from the first in having fromConsole false.
    CollectArguments();
    commandingClient = client;
    fromConsole = false;
    if (HandleMenuSelection()) return true;
    commandingClient = nullptr;
  }
  // Applies to bots in the roster and to fake clients that are not in it. A command on the
  // configured list is swallowed here by returning true.
  if (g.IsValidEntity(client) && (roster().FindBot(client) != nullptr || g.IsFakeClient(client))) {
    StringRef name = CommandWord(0);
    // Without a command word there is nothing to look up, and an empty entry in the list would
    // otherwise count as a match.
    if (!name.empty()) {
      for (const String& blocked : config().blockedClientCommands)
        if (EqualsIgnoringAsciiCase(name, blocked.view())) return true;
    }
  }
  // The bots' watch over humans' chat, radio and menu keys; it never consumes the command.
  if (human && roster().FindBot(client) == nullptr && engine().has<EngineSlot::Cmd_Argv>()) {
    // Read from the engine again rather than from the collected arguments, which the attempts
    // above may have changed.
    const char* command = engine().call<EngineSlot::Cmd_Argv>(0);
    const char* argument = engine().call<EngineSlot::Cmd_Argv>(1);
    // Null words are replaced by empty strings, so the roster is given valid text even when the
    // command has no argument.
    roster().HandleHumanCommand(command != nullptr ? command : "", argument != nullptr ? argument : "", client);
  }
  return false;
}

// Fills the whole table from scratch. The subcommand tables are built first and moved into their
// parent records once those exist. GraphCommand and DebugCommand later find their record by
// searching for one with subcommands, so a parent without its table is invisible to them.
void ConsoleCommands::BuildCommands() {
  tstd::Array<CommandRecord> graph_table;
  AppendRows(graph_table, kGraphRows);
  // Decided while the table is built, not when a command is typed, so the kind of server must
  // already be known when BuildCommands is called.
  if (game().IsDedicatedServer()) AppendRows(graph_table, kEditorRightsRows);
  tstd::Array<CommandRecord> debug_table;
  AppendRows(debug_table, kDebugRows);

  // Makes a repeated call replace the records instead of adding each command twice. It also
  // destroys the old records, so do not call BuildCommands from a handler: RunSubcommand still
  // reads its record after the handler returns.
  commands.clear();
  // The names separated by slashes share one handler. The handler receives only the Control, not
  // the alias that matched, so forms such as add_ct and add_t can be told apart only by the typed
  // words.
  Append(commands, "add/addbot/add_ct/addbot_ct/add_t/addbot_t/addhs/addhs_t/addhs_ct",
         "add [difficulty] [personality] [team] [model] [name]", "Adding specific bot into the game.",
         H<&ConsoleCommands::AddCommand>);
  Append(commands, "kick/kickone/kick_ct/kick_t/kickbot_ct/kickbot_t", "kick [team]",
         "Kicks off the random bot from the game.", H<&ConsoleCommands::KickCommand>);
  Append(commands, "removebots/kickbots/kickall/kickall_ct/kickall_t", "removebots [instant] [team]",
         "Kicks all the bots from the game.", H<&ConsoleCommands::RemoveBotsCommand>);
  Append(commands, "kill/killbots/killall/kill_ct/kill_t", "kill [team] [silent]",
         "Kills the specified team / all the bots.", H<&ConsoleCommands::KillCommand>);
  Append(commands, "fill/fillserver", "fill [team] [count] [difficulty] [personality]",
         "Fill the server (add bots) with specified parameters.", H<&ConsoleCommands::FillCommand>);
  Append(commands, "vote/votemap", "vote [map_id]", "Forces all the bots to vote for the specified map.",
         H<&ConsoleCommands::VoteCommand>);
  Append(commands, "weapons/weaponmode", "weapons [knife|pistol|shotgun|smg|rifle|sniper|standard]",
         "Sets the bots' weapon mode to use.", H<&ConsoleCommands::WeaponsCommand>);
  Append(commands, "fun/funmode/omg", "fun [imsober|tronisback|itsnewyear|imhaunted|itstoodark|stonedagain|imonmars]",
         "Sets the classic fun mode for everyone to enjoy.", H<&ConsoleCommands::FunCommand>);
  Append(commands, "menu/botmenu", "menu [cmd]", "Opens the main bot menu, or command menu if specified.",
         MenuWordHandler);
  Append(commands, "version/ver/about", "version [no arguments]", "Displays version information about bot build.",
         H<&ConsoleCommands::VersionCommand>);
  Append(commands, "graphmenu/wpmenu/wptmenu", "graphmenu [noarguments]", "Opens and displays bots graph editor.",
         GraphMenuWordHandler);
  Append(commands, "list/listbots", "list [noarguments]", "Lists the bots currently playing on server.",
         H<&ConsoleCommands::ListCommand>);
  // Any of the six aliases leads to the same subcommands, because GraphCommand looks the record up
  // by the alias that was typed.
  Append(commands, "graph/g/w/wp/wpt/waypoint", "graph [help]", "Handles graph operations.", GraphHandler);
  // If the append above was skipped, last() is the list record, or there is none at all. Comparing
  // the handler keeps the graph subcommands from being attached to the wrong command.
  if (!commands.empty() && commands.last().handler == GraphHandler)
    commands.last().subcommands = std::move(graph_table);
  Append(commands, "cvars", "cvars [save|save_map|cvar|defaults]", "Display all the cvars with their descriptions.",
         H<&ConsoleCommands::CvarsCommand>);
  // The final false marks the record as not listed; the debug record below is marked the same way.
  Append(commands, "show_custom", "show_custom [noarguments]", "Shows the current values from custom.cfg.",
         H<&ConsoleCommands::ShowCustomCommand>, false);
  Append(commands, "debug", "debug [help]", "Debug commands for players.", DebugHandler, false);
  // Same guard as for graph: without it, a skipped debug record would hand its subcommands to
  // show_custom.
  if (!commands.empty() && commands.last().handler == DebugHandler)
    commands.last().subcommands = std::move(debug_table);
}

// Checks the editor rights, finds the record that owns the typed alias and passes it to
// RunSubcommand. Argument(1) is the command, such as graph or wp, and Argument(2) the subcommand.
CommandResult ConsoleCommands::GraphCommand() {
  StringRef sub = Argument(2);
  // The gate applies only on a dedicated server while nobody is the editor. The list of open names
  // has to contain acquire_editor, or no one could ever get past it. A bare graph command has no
  // open name either, so it also gets the message instead of the list.
  if (game().IsDedicatedServer() && graph().editor == nullptr) {
    bool open = false;
    for (const char* name : kOpenWithoutEditor) open = open || sub.equals(name);
    if (!open) {
      PrintReply(
          "Unable to use graph edit commands without setting graph editor player. Please use \"graph "
          "acquire_editor\" to acquire rights for graph editing.");
      // Handled rather than BadFormat, since the reply above already explains the refusal and
      // usage text would mislead.
      return CommandResult::Handled;
    }
  }
  const CommandRecord* record = nullptr;
  // The handler is not told which record led to it, so the record is searched for again. Those
  // without subcommands are skipped, as RunSubcommand would have nothing to run for them.
  for (const CommandRecord& c : commands) {
    if (c.subcommands.empty()) continue;
    String matched;
    // Aliases compared whole with the name as typed (already lower-cased).
    if (MatchAlias(c.aliases.view(), Argument(1), matched)) {
      record = &c;
      break;
    }
  }
  // Happens when BuildCommands could not attach the table; the command then ends without output.
  if (record == nullptr) return CommandResult::Handled;
  CommandResult result = RunSubcommand(*record);
  if (sub.equals("help")) return result;
  for (const CommandRecord& s : record->subcommands)
    if (AnyAliasEquals(s, sub)) return result;
  // Fewer than three arguments means that no subcommand was typed, so the status line follows the
  // list RunSubcommand has just printed. An unknown word gets the list alone. Only bit 2 of
  // editFlags counts: a value of 3 prints Enabled, a value of 1 Disabled.
  if (arguments.length() < 3)
    PrintReply("Currently Graph Status %s", (graph().editFlags & kEditorOn) != 0 ? "Enabled" : "Disabled");
  return result;
}

// Shared by graph and debug. It tries three things in order: help on one named subcommand, running
// the matching subcommand, and printing the whole list.
CommandResult ConsoleCommands::RunSubcommand(const CommandRecord& record) {
  // Copies: a handler may refill the arguments.
  String word(Argument(0));
  String command(Argument(1));
  String sub(Argument(2));
  // Help on one subcommand needs a fourth argument: in "graph help save" the words after the
  // leading one are arguments 1 to 3, which makes a length of 4. If the named subcommand does not
  // exist, the code falls through; help matches no row below either, so the full list is printed.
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
    // A record without a handler counts as handled instead of being called through a null pointer.
    CommandResult result = s.handler != nullptr ? s.handler(*this) : CommandResult::Handled;
    // The usage text is printed here because only this level knows the subcommand's format. The
    // result is still returned as BadFormat, so callers see the failure too.
    if (result == CommandResult::BadFormat) {
      PrintReply("Incorrect usage of \"%s %s %s\" command. Correct usage is:", word, command, FirstAlias(s.aliases));
      PrintReply("\n\t%s\n", s.format);
      PrintReply("Please use correct format.");
    }
    return result;
  }
  // Reached with no subcommand, with plain help and with an unknown word; all three print each
  // subcommand's first alias and its translated help.
  for (const CommandRecord& s : record.subcommands)
    PrintReply("   %s - %s", FirstAlias(s.aliases), config().Translate(s.help.c_str()));
  return CommandResult::Handled;
}

// Finds its record by looking for "debug" anywhere in the alias text, not by matching the typed
// word. This picks the right one as long as no earlier record with subcommands contains that text
// in its aliases.
CommandResult ConsoleCommands::DebugCommand() {
  for (const CommandRecord& c : commands)
    if (!c.subcommands.empty() && c.aliases.find("debug") != tstd::npos) return RunSubcommand(c);
  // With no debug table attached, the command is still reported as handled and prints nothing.
  return CommandResult::Handled;
}

}  // namespace bot
