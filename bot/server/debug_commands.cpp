// The debug subcommands: finding a player by "host", index or name, slay, slap, god, notarget, exec, diagnostics.
#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph_database.h"
#include "server/console_commands.h"
#include "support/http_client.h"

namespace bot {

namespace {

// Lets the console's debug commands act on a running game and report its state. The player
// commands share one path: FindTargetPlayer resolves argument 3 to an entity, the command changes
// that entity or hands it to the game, and a reply names the player. A null target can mean too
// few arguments or a search that failed, and the callers tell the two apart by the argument count.
// The other commands print diagnostics or manage the list of missing translations held by the
// configuration.
int32_t MaxClients() { return engine().globals() != nullptr ? engine().globals()->max_clients : 0; }

// The client entity of a slot number, or null when the slot is not in use.
Edict* ClientAt(int32_t index) {
  // Entity 0 is the world, so client slots start at 1 and a slot number is also the offset from
  // the world's entity. While no world is set, as after LevelEnd, no slot resolves.
  Game& g = game();
  if (g.world == nullptr || index < 1 || index > MaxClients()) return nullptr;
  Edict* e = g.world + index;
  return g.IsValidEntity(e) ? e : nullptr;
}

// Decimal digits, with one leading minus sign when a digit follows.
bool IsNumberText(StringRef text) {
  // An empty text is no number, and a lone "-" fails too: with a length of 1 the scan starts at
  // the sign itself, which is not a digit.
  if (text.empty()) return false;
  size_t start = text[0] == '-' && text.length > 1 ? 1 : 0;
  for (size_t i = start; i < text.length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool Contains(StringRef text, StringRef part) { return text.find(part) != tstd::npos; }

}  // namespace

Edict* ConsoleCommands::FindTargetPlayer() {
  // This exit gives no reply. Callers repeat the same length test to return BadFormat here and
  // Handled after a failed search.
  if (arguments.length() < 4) return nullptr;
  Game& g = game();
  String wanted(Argument(3));
  if (wanted.equals("host")) {
    if (g.IsDedicatedServer()) {
      PrintReply("'host' target is only available on listenserver.");
      return nullptr;
    }
    return g.IsValidEntity(g.host) ? g.host : nullptr;
  }
  // A number is taken as an index and is not tried as a name afterwards: "12" means slot 12 even
  // if a player's name contains 12. "-3" counts as a number as well, fails the range test in
  // ClientAt and is reported as not found.
  if (IsNumberText(wanted.view())) {
    int32_t index = wanted.view().to_int();
    if (Edict* e = ClientAt(index)) return e;
    PrintReply("Player with index %d not found.", index);
    return nullptr;
  }
  Edict* found = nullptr;
  // The scan goes on after the first match, since a second one makes the request ambiguous. An
  // exact name gets no preference: with "Ann" and "Anna" in the game, "Ann" matches both and no
  // target is returned.
  for (int32_t i = 1; i <= MaxClients(); ++i) {
    Edict* e = ClientAt(i);
    if (e == nullptr || !Contains(StringRef(g.NetName(e)), wanted.view())) continue;
    if (found != nullptr) {
      PrintReply("Multiple players match \"%s\". Be more specific.", wanted.c_str());
      PrintReply("Matches: \"%s\", \"%s\"", g.NetName(found), g.NetName(e));
      return nullptr;
    }
    found = e;
  }
  if (found == nullptr) PrintReply("Player with name \"%s\" not found.", wanted.c_str());
  return found;
}

CommandResult ConsoleCommands::DebugSlayCommand() {
  Edict* target = FindTargetPlayer();
  // The search has already answered when four or more arguments were given, so BadFormat is kept
  // for the missing target.
  if (target == nullptr) return arguments.length() < 4 ? CommandResult::BadFormat : CommandResult::Handled;
  Game& g = game();
  if (g.IsAlive(target)) {
    PrintReply("Slaying player \"%s\".", g.NetName(target));
    g.KillPlayer(target);
  } else {
    PrintReply("Player \"%s\" is not alive.", g.NetName(target));
  }
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugSlapCommand() {
  Edict* target = FindTargetPlayer();
  if (target == nullptr) return arguments.length() < 4 ? CommandResult::BadFormat : CommandResult::Handled;
  Game& g = game();
  // The dead are turned away before health or velocity is touched.
  if (!g.IsAlive(target)) {
    PrintReply("Player \"%s\" is not alive.", g.NetName(target));
    return CommandResult::Handled;
  }
  // The damage is optional: with no fifth argument, or with zero or less, the slap only pushes.
  const int32_t damage = arguments.length() > 4 ? ArgumentInt(4) : 0;
  if (damage > 0) {
    // Health is lowered directly on the entity, so the death has to be carried out here as well. A
    // player with 20 health slapped for 25 drops to -5 and goes to KillPlayer, without the push;
    // one with 30 keeps 5 and is thrown upwards.
    target->v.health -= static_cast<float>(damage);
    if (target->v.health <= 0.0f) {
      PrintReply("Player \"%s\" was killed by slap.", g.NetName(target));
      g.KillPlayer(target);
      return CommandResult::Handled;
    }
  }
  // Added to the present vertical speed rather than replacing it, so repeated slaps build up.
  target->v.velocity[2] += 256.0f;
  PrintReply("Slapped player \"%s\" (damage: %d, health: %d).", g.NetName(target), damage,
             static_cast<int32_t>(target->v.health));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugGodCommand() {
  Game& g = game();
  Edict* target = nullptr;
  // Unlike the other player commands, this one may omit the target and then means the listen
  // server's host. A dedicated server has no host, so a name or index is required there.
  if (arguments.length() < 4) {
    if (g.IsDedicatedServer()) {
      PrintReply("'god' without target is only available on listenserver. Use \"god <id|name>\" instead.");
      return CommandResult::BadFormat;
    }
    // Index 0 is the world, which must not receive a player's flag.
    if (!g.IsValidEntity(g.host) || g.EntityIndex(g.host) == 0) {
      PrintReply("Host entity not found on listenserver.");
      return CommandResult::Handled;
    }
    target = g.host;
  } else {
    target = FindTargetPlayer();
    if (target == nullptr) return CommandResult::Handled;
  }
  // The flag is toggled, so the same command switches it on and off. The reply tests the flag
  // after the change and thus reports the new state.
  target->v.flags ^= kFlagGodMode;
  if ((target->v.flags & kFlagGodMode) != 0) PrintReply("God mode enabled for player \"%s\".", g.NetName(target));
  else PrintReply("God mode disabled for player \"%s\".", g.NetName(target));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugNotargetCommand() {
  Edict* target = FindTargetPlayer();
  if (target == nullptr) return arguments.length() < 4 ? CommandResult::BadFormat : CommandResult::Handled;
  // Toggled like god mode: a second call for the same player undoes the first.
  target->v.flags ^= kFlagNoTarget;
  if ((target->v.flags & kFlagNoTarget) != 0) PrintReply("Notarget enabled for player \"%s\".", game().NetName(target));
  else PrintReply("Notarget disabled for player \"%s\".", game().NetName(target));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugExecCommand() {
  // The command text is argument 4, so five arguments are needed. Once this test has passed, a
  // null target can only come from the search and not from a short command line.
  if (arguments.length() < 5) return CommandResult::BadFormat;
  Edict* target = FindTargetPlayer();
  if (target == nullptr) return CommandResult::Handled;
  Game& g = game();
  String command(Argument(4));
  const int32_t index = g.EntityIndex(target);
  // The index is checked against the 32 client slots before the roster is asked, and anything else
  // is treated as not being a bot. A bot gets the command through its own queue of actions in Bot,
  // a human through the engine.
  Bot* bot = index >= 1 && index <= 32 ? roster().FindBot(target) : nullptr;
  if (bot != nullptr) {
    bot->IssueCommand(command.c_str());
  } else {
    // A human's own console runs whatever it is sent: only the server's operator may send it.
    const bool operatorConsole = commandingClient == nullptr || (g.host != nullptr && commandingClient == g.host);
    if (!operatorConsole) {
      PrintReply("Commands can be executed on human players from the server console only.");
      return CommandResult::Handled;
    }
    // The text is passed as an argument to "%s", so percent signs inside it are not read as format
    // directives.
    if (engine().has<EngineSlot::EngineClientCommand>())
      engine().call<EngineSlot::EngineClientCommand>(target, "%s\n", command.c_str());
  }
  PrintReply("Executed command on player \"%s\".", g.NetName(target));
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugMemoryCommand() {
  PrintReply("Unsupported on release builds.");
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugHttpCommand() {
  tstd::HttpClient& client = tstd::http_client();
  // The resolver and tls lines are fixed text; the lines after them are put together from the
  // current state when the command runs.
  PrintReply("resolver: getaddrinfo (AF_INET only, dns timeout 3000ms).");
  PrintReply("tls: supported (Mbed TLS).");
  String bundle = Game::GetCaBundlePath(DataFolder::instance().GetDataFolder());
  PrintReply("cacert: %s (%s).", bundle.c_str(),
             client.chain_loaded() ? "loaded" : "missing, HTTPS connections cannot be verified and are refused");
  String download = GraphDatabase::GetDownloadBase();
  String upload = GraphDatabase::GetUploadBase();
  PrintReply("download: %s.", download.c_str());
  PrintReply("upload: %s.", upload.c_str());
  // Built for the map being played, so the address can be compared with the one expected for it.
  PrintReply("download url: %s.", GraphDatabase::BuildDownloadUrl(StringRef(game().MapName())).c_str());
  PrintReply("can download: %s, can collect: %s.", download.empty() ? "no" : "yes",
             GraphDatabase::UsesTls() ? "yes" : "no");
  PrintReply("last http status: %d.", client.last_status());
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::DebugTranslateCommand() {
  Config& c = config();
  // "reset" and "write" are the two options; any other text falls through to the listing.
  StringRef option = Argument(3);
  const char* language = cv("language").AsText();
  if (option.equals("reset")) {
    c.missingTranslations.clear();
    PrintReply("Missing translations list cleared.");
    return CommandResult::Handled;
  }
  if (option.equals("write")) {
    // The result has three cases: negative for a failure, a positive number of entries appended,
    // and zero when there was nothing to write. The list is not cleared here; "reset" does that.
    int32_t written = c.WriteMissingTranslations();
    if (written < 0) PrintReply("Failed to write the language configuration file, see the log for details.");
    else if (written > 0)
      PrintReply("Appended %d entries to lang/%s_lang.cfg, originals are used as translations for now.", written,
                 language);
    else PrintReply("No missing translations to write.");
    return CommandResult::Handled;
  }
  // Taken before anything is printed: printing may note the listing's own texts as missing.
  struct Entry {
    TranslationKey key;
    String text;
  };
  tstd::Array<Entry> entries;
  for (const auto& slot : c.missingTranslations) entries.push(Entry{slot.key, slot.value});
  if (entries.empty()) {
    PrintReply("No missing translations found yet. Play for a while, then run this command again.");
    return CommandResult::Handled;
  }
  PrintReply("Found %d untranslated strings (language: '%s', hash of original is the lookup key):",
             static_cast<int32_t>(entries.length()), language);
  // The key is padded to eight hexadecimal digits, so 0x1a2b is shown as 00001a2b.
  for (const Entry& e : entries) PrintReply("  %08x %s", e.key, e.text.c_str());
  PrintReply("Translate these strings into lang/%s_lang.cfg, then run 'tn debug translate reset'.", language);
  return CommandResult::Handled;
}

}  // namespace bot
