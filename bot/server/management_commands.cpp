// The bot management commands: adding, kicking, removing and killing bots, fill, vote, modes, version, list, cvars.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/build_info.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/os.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "server/console_commands.h"
#include "server/server.h"
#include "support/file.h"
#include "support/logger.h"
#include "support/path.h"

namespace bot {

namespace {

// Carries out the console commands that manage bots and the plug-in's variables. In each handler
// Argument(1) is the command's own name and the parameters start at Argument(2); some names carry
// a team in their ending, which TeamWord reads. The handlers check their words, pass the work to
// the roster, server or variable registry, and answer through PrintReply. BadFormat is returned
// for missing or unknown words, while Handled is also returned when a well-formed command could
// not be carried out and the reply says why.
constexpr int32_t kNoTeam = -1;
constexpr int32_t kTerrorist = 0;
constexpr int32_t kCounterTerrorist = 1;

// The team a command means: by its name's ending first, then by the team argument.
int32_t TeamWord(StringRef name, StringRef argument) {
  // The words count from 1 but the team values from 0: "1" or "t" gives 0, and "2" or "ct" gives
  // 1. If nothing matches the result is -1, which the callers take as no team chosen.
  if (name.ends_with("_ct") || argument.to_int() == 2 || argument.equals("ct")) return kCounterTerrorist;
  if (name.ends_with("_t") || argument.to_int() == 1 || argument.equals("t")) return kTerrorist;
  return kNoTeam;
}

bool Contains(StringRef text, StringRef part) { return text.find(part) != tstd::npos; }

// A value the console's exec reads back as it was: no quote to end the quoted word, no line end to end the line.
bool WritableValue(StringRef text) {
  for (size_t i = 0; i < text.length; ++i)
    if (text[i] == '"' || text[i] == '\n' || text[i] == '\r') return false;
  return true;
}

// A value in the one-decimal form; one that form would change (1.25) keeps the digits it needs, so running the
// file gives the variable the value it had.
String OneDecimal(float value) {
  String text;
  // The text is parsed back to see whether one decimal was enough. 0.5 becomes "0.5" and stays;
  // 1.25 becomes "1.2", which reads back differently, so "1.25" is used. Nine significant digits
  // are enough to restore any float exactly.
  text.assignf("%.1f", static_cast<double>(value));
  if (std::strtof(text.c_str(), nullptr) != value) text.assignf("%.9g", static_cast<double>(value));
  return text;
}

}  // namespace

CommandResult ConsoleCommands::AddCommand() {
  const Graph& g = graph();
  // Bots are refused both without a graph and while the graph has been changed, so an editing
  // session has to be settled first.
  if (g.nodes.empty() || g.changed) {
    PrintReply("There is no graph found or graph is changed. Cannot create bot.");
    return CommandResult::Handled;
  }
  String a[7];
  // The words are copied so that the command's name can overwrite some of them below.
  for (int32_t i = 0; i < 7; ++i) a[i].assign(Argument(i));
  // An ending in the name beats a typed team: "add_ct" puts "2" in word 4 whatever stood there.
  StringRef name = a[1].view();
  if (name.ends_with("_ct")) a[4].assign("2");
  else if (name.ends_with("_t")) a[4].assign("1");
  // A name containing "addhs" fixes words 2 and 3. With "addhs_ct" the roster gets word 6, "4",
  // "1", "2" and word 5, in that order.
  if (Contains(name, "addhs")) {
    a[2].assign("4");
    a[3].assign("1");
  }
  roster().AddBotFromArguments(a[6].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(), a[5].c_str());
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::KickCommand() {
  BotRoster& r = roster();
  int32_t team = TeamWord(Argument(1), Argument(2));
  // Without a team the choice of bot is left to the roster.
  if (team == kNoTeam) {
    r.KickRandomForBalance(true);
    return CommandResult::Handled;
  }
  for (Bot* b : r.bots) {
    // A bot kicked earlier stays listed until the engine drops it.
    if (b->released || !game().IsValidEntity(b->entity) || BotRoster::TeamOf(b->entity) != team) continue;
    // Just the first matching bot goes. The quota drops with it, or it would still count the bot
    // that left; a quota of 5 becomes 4, and 0 stays 0 instead of turning negative. If no bot
    // matches, the quota is untouched.
    b->KickBot(false);
    int32_t quota = cv("quota").AsInt() - 1;
    cv("quota").SetFloat(static_cast<float>(quota < 0 ? 0 : quota));
    break;
  }
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::RemoveBotsCommand() {
  BotRoster& r = roster();
  // The team follows the instant word; without that word it stands in its place ("removebots ct").
  bool instant = Argument(2).equals("instant");
  // "removebots instant ct" finds the team in word 3, and "removebots ct" in word 2.
  int32_t team = TeamWord(Argument(1), Argument(instant ? 3 : 2));
  if (team == kNoTeam) {
    r.RemoveAll(instant, true, false);
    return CommandResult::Handled;
  }
  // Holds the quota upkeep back and empties the creation queue before the kicks, so that no
  // waiting bot is created while the team is being removed.
  r.quotaPauseDeadline.set(3.0f);
  r.quotaPauseDeadline.duration = 3.0f;
  r.creationQueue.clear();
  int32_t remaining = 0;
  // The loop relies on KickBot leaving the list alone while it runs. Bots not kicked here are
  // counted, including any whose entity is no longer valid, and that count becomes the new quota:
  // five bots with two on the team leave 3.
  for (Bot* b : r.bots) {
    if (game().IsValidEntity(b->entity) && BotRoster::TeamOf(b->entity) == team) b->KickBot(true);
    else ++remaining;
  }
  cv("quota").SetFloat(static_cast<float>(remaining));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::KillCommand() {
  BotRoster& r = roster();
  // The silent word is looked for in word 3 alone, behind the team, and its first two letters are
  // enough.
  bool silent = Argument(3).starts_with("si");
  int32_t team = TeamWord(Argument(1), Argument(2));
  if (team != kNoTeam) {
    r.KillAll(team, silent);
    return CommandResult::Handled;
  }
  // A bot whose client is already gone has nothing the game could kill.
  for (Bot* b : r.bots)
    if (game().IsValidEntity(b->entity)) game().KillPlayer(b->entity);
  if (!silent) PrintReply("All bots died...");
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::FillCommand() {
  // Three words are the least: the two in front and the first parameter.
  if (arguments.length() < 3) return CommandResult::BadFormat;
  // A missing word becomes -1, so the roster can tell it from a typed 0. The last three are passed
  // in reverse: with 1 in word 2, 50 in word 3 and nothing more, the call is FillServer(1, -1, -1,
  // 50).
  auto or_missing = [this](int32_t i) { return static_cast<size_t>(i) < arguments.length() ? ArgumentInt(i) : -1; };
  roster().FillServer(ArgumentInt(2), or_missing(5), or_missing(4), or_missing(3));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::VoteCommand() {
  if (arguments.length() < 3) return CommandResult::BadFormat;
  int32_t map = ArgumentInt(2);
  // Only stores the choice in each bot; no vote is cast here. Bots added later do not get it.
  for (Bot* b : roster().bots) b->voteMapIndex = map;
  PrintReply("All dead bots will vote for map #%d.", map);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::WeaponsCommand() {
  if (arguments.length() < 3) return CommandResult::BadFormat;
  // The table is filled at the first use and kept. Modes count from 1 in the order of the names,
  // so "knife" is 1, "sniper" 6 and "standard" 7; changing the order changes the numbers given to
  // SetWeaponMode.
  if (weaponModes.empty()) {
    const char* const names[] = {"knife", "pistol", "shotgun", "smg", "rifle", "sniper", "standard"};
    for (int32_t i = 0; i < 7; ++i) *weaponModes.insert(String(names[i])) = i + 1;
  }
  const int32_t* mode = weaponModes.find(Argument(2));
  if (mode == nullptr) return CommandResult::BadFormat;
  roster().SetWeaponMode(*mode);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::FunCommand() {
  if (arguments.length() < 3) return CommandResult::BadFormat;
  // A negative result means the word names no mode, and the current mode then stays.
  int32_t mode = Server::ParseFunMode(Argument(2));
  if (mode < 0) return CommandResult::BadFormat;
  server().SetFunMode(mode);
  String message(Server::FunModeMessage(mode));
  PrintReply(message.c_str());
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::VersionCommand() {
  PrintReply("%s v%s (ID %s)", kProductName, kProductVersion, build_info::BuildId());
  PrintReply("   by %s (%s)", build_info::Maker(), build_info::Contact());
  PrintReply("   %s", build_info::WebAddress());
  PrintReply("compiled: %s on %s with %s", build_info::BuildDate(), build_info::BuildMachine(), build_info::Compiler());
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::ListCommand() {
  roster().ListBots();
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::ShowCustomCommand() {
  PrintReply("Current values for custom config items:");
  for (const auto& slot : config().customVariables) PrintReply("  %s = %s", slot.key, slot.value);
  return CommandResult::Handled;
}

// Word 2 picks the work: "defaults" resets the variables, "save" and "save_map" write a file, and
// anything else is a filter for the listing. Those three words can therefore not serve as filters.
CommandResult ConsoleCommands::CvarsCommand() {
  replies.clear();
  ConVarRegistry& registry = ConVarRegistry::Instance();
  String mode(Argument(2));

  if (mode.equals("defaults")) {
    PrintReply("Bots cvars has been reverted to their default values.");
    for (size_t i = 0; i < registry.count(); ++i) {
      const ConVarRecord& r = registry.record(i);
      // Borrowed variables are left alone, as are records without a variable bound to the engine.
      if (r.owner == nullptr || !r.owner->bound() || r.kind == ConVarKind::Borrowed) continue;
      // A variable with bounds is reset from its number, one without from its text, because the
      // latter may hold words.
      if (r.has_bounds) r.owner->SetFloat(r.numeric_default);
      else r.owner->SetText(r.default_text.c_str());
    }
    return CommandResult::Handled;
  }

  const bool save = mode.equals("save");
  const bool save_map = mode.equals("save_map");
  if (save || save_map) {
    String name("trevin");
    String path;
    const String& folder = DataFolder::instance().GetDataFolder();
    if (save_map) {
      name.assign(game().MapName());
      const char* reason = nullptr;
      // The map's name becomes part of a path, so it is checked before any folder or file name is
      // built from it.
      if (!DataFolder::IsSafeMapName(name.view(), &reason)) {
        PrintReply("Unable to write cvars to the map config file: the map name cannot name a file (%s).",
                   reason != nullptr ? reason : "empty");
        return CommandResult::Handled;
      }
      String file;
      file.assignf("%s.cfg", name.c_str());
      // The map folder is not made at start-up; its first file makes it.
      os::make_folder(DataStore::JoinPath(folder.view(), "conf").c_str());
      // The parent folder has to exist before this one can be made inside it.
      os::make_folder(DataStore::JoinPath(folder.view(), "conf", "maps").c_str());
      path = DataStore::JoinPath(folder.view(), "conf", "maps", file.view());
    } else {
      path = DataStore::JoinPath(folder.view(), "conf", "trevin.cfg");
    }
    // The whole file is built before anything is written, so a refused value leaves the old file as it was.
    String text;
    text.append("//\n");
    text.appendf("// @package: %s\n", kProductName);
    text.appendf("// @version: %s\n", kProductVersion);
    text.appendf("// @author: %s\n", build_info::Maker());
    text.appendf("// @filename: %s.cfg\n", name.c_str());
    text.append("// \n");
    text.appendf("// %s configuration file for %s. Can be executed using the 'exec' command.\n",
                 save_map ? "Map" : "Main", kProductName);
    text.append("//\n");
    for (size_t i = 0; i < registry.count(); ++i) {
      const ConVarRecord& r = registry.record(i);
      if (r.help.empty() || r.owner == nullptr || !r.owner->bound()) continue;
      StringRef current(r.owner->AsText());
      // One value that cannot be written stops the whole save. Skipping it would leave a file that
      // looks complete but lacks a variable.
      if (!WritableValue(current)) {
        PrintReply("Unable to write cvars to config file: the value of %s holds a quote or a line end.", r.name);
        return CommandResult::Handled;
      }
      // The form follows the current text, not the default: "0.5" has its default and limits
      // written with one decimal, while "1" has them written as integers.
      const bool decimal = current.find('.') != tstd::npos;
      String help(r.help);
      // Each further line of the help gets its own comment mark; without it, exec would run that
      // line as a command.
      help.replace("\n", "\n//  ");
      text.append("//\n");
      text.appendf("// %s\n", help.c_str());
      text.append("// ---\n");
      if (r.has_bounds) {
        if (decimal)
          text.appendf("// Default: \"%.1f\", Min: \"%.1f\", Max: \"%.1f\"\n", static_cast<double>(r.numeric_default),
                       static_cast<double>(r.minimum), static_cast<double>(r.maximum));
        else
          text.appendf("// Default: \"%i\", Min: \"%i\", Max: \"%i\"\n", static_cast<int32_t>(r.numeric_default),
                       static_cast<int32_t>(r.minimum), static_cast<int32_t>(r.maximum));
      } else {
        text.appendf("// Default: \"%s\"\n", r.default_text.c_str());
      }
      text.append("// \n");
      // Text is written as it stands, a bounded decimal goes through OneDecimal so that it reads
      // back unchanged, and other bounded values are written as integers.
      if (!r.has_bounds) text.appendf("%s \"%s\"\n", r.name.c_str(), String(current).c_str());
      else if (decimal) text.appendf("%s \"%s\"\n", r.name.c_str(), OneDecimal(r.owner->AsFloat()).c_str());
      else text.appendf("%s \"%i\"\n", r.name.c_str(), r.owner->AsInt());
      text.append("\n");
    }
    if (!tstd::write_file_replacing(path.view(), text.view(), true)) {
      tstd::logger().error("Unable to write the config file %s.", path.c_str());
      PrintReply("Unable to write cvars to config file. tstd::File not accessible");
      return CommandResult::Handled;
    }
    PrintReply("Bots cvars has been written to file.");
    return CommandResult::Handled;
  }

  // Replies are queued while the list is built, as it can run to three lines per variable. The
  // flag must be cleared after the loop, or later replies would be queued too.
  queueReplies = true;
  for (size_t i = 0; i < registry.count(); ++i) {
    const ConVarRecord& r = registry.record(i);
    if (r.help.empty() || r.owner == nullptr || !r.owner->bound()) continue;
    // An empty filter lists everything; otherwise the name has to contain the word somewhere.
    if (!mode.empty() && !Contains(r.name.view(), mode.view())) continue;
    PrintReply("name: %s", r.name);
    PrintReply("info: %s", config().Translate(r.help.c_str()));
    PrintReply(" ");
  }
  queueReplies = false;
  return CommandResult::Handled;
}

}  // namespace bot
