// Command dispatch: arguments, access, the usage and help listings, and a client's commands.
#include "console/control.h"

#include <cstring>

#include "console/config.h"
#include "console/seams.h"
#include "engine/client_table.h"
#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

namespace {

// The current command's words: a bot's emulated command while one runs, else the engine's.
int32_t CommandCount() {
  Game& g = game();
  // Capped at 80, the same limit CommandWord puts on the index.
  if (g.argument_count > 0) return static_cast<int32_t>(g.argument_count < 80 ? g.argument_count : 80);
  if (!engine().has<EngineSlot::Cmd_Argc>()) return 0;
  return engine().call<EngineSlot::Cmd_Argc>();
}

void LowerAscii(String& s) {
  for (size_t i = 0; i < s.length(); ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
}

// Returns a view into the given string, not a copy, so it is valid only while that string lives
// unchanged. "add/addbot" gives "add"; a single name is returned whole.
StringRef FirstAlias(const String& aliases) {
  size_t k = aliases.view().find('/');
  return StringRef(aliases.data(), k == tstd::npos ? aliases.length() : k);
}

}  // namespace

StringRef Control::CommandWord(int32_t index) {
  Game& g = game();
  if (g.argument_count > 0)
    return index >= 0 && index < g.argument_count && index < 80 ? g.command_arguments[index] : StringRef();
  // A missing engine function and a null word both come out as an empty word, so callers need no
  // check of their own.
  if (!engine().has<EngineSlot::Cmd_Argv>()) return StringRef();
  const char* word = engine().call<EngineSlot::Cmd_Argv>(index);
  return StringRef(word != nullptr ? word : "");
}

Control& Control::Instance() {
  // Decided once, at the first call. The seam must be filled before that, or the bare front end
  // without commands stays for the rest of the process.
  static Control& control = console_seams.control != nullptr ? console_seams.control() : Bare();
  return control;
}

Control& Control::Bare() {
  static Control bare;
  return bare;
}

void Control::CollectArguments() {
  arguments.clear();
  int32_t count = CommandCount();
  for (int32_t i = 0; i < count; ++i) {
    String word(CommandWord(i));
    // Only the command word and command name are matched against lower-case names; later words,
    // such as values, keep their case.
    if (i < 2) LowerAscii(word);
    arguments.push(std::move(word));
  }
}

StringRef Control::Argument(int32_t index) const {
  // The negative test must precede the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= arguments.length()) return StringRef();
  return arguments[static_cast<size_t>(index)].view();
}

int32_t Control::ArgumentInt(int32_t index) const { return Argument(index).to_int(); }

bool Control::MatchAlias(StringRef aliases, StringRef name, String& matched) {
  size_t start = 0;
  // With "a/b", start goes 0, 2, 4 and the loop ends past length 3. The <= also visits an empty
  // last part, so an empty name matches an empty alias.
  while (start <= aliases.length) {
    size_t end = aliases.find('/', start);
    if (end == tstd::npos) end = aliases.length;
    StringRef part(aliases.data + start, end - start);
    if (part.equals(name)) {
      matched.assign(part);
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool Control::HasAccess() const {
  // On a dedicated server there is no host, so the server console (no client) always passes.
  if (commandingClient == game().host) return true;
  // A client without a table entry is refused just like one without the remote-access flag.
  ClientEntry* entry = ClientTable::instance().find(commandingClient);
  return entry != nullptr && (entry->flags & kClientRemoteAccess) != 0;
}

void Control::PrintCommandHelp(const CommandRecord& record, StringRef alias) {
  PrintReply("Command: \"%s %s\"", arguments[0], alias);
  PrintReply("Format: %s", record.format);
  PrintReply("Help: %s", config().Translate(record.help.c_str()));
  // A single name has no other spellings to list, so the line is left out.
  if (record.aliases.find("/") != tstd::npos) {
    String all(record.aliases);
    all.replace("/", ", ");
    PrintReply("Aliases: %s", all);
  }
}

bool Control::ExecuteCommand() {
  if (arguments.empty()) return false;
  // Plain equality is enough because CollectArguments has already lower-cased this word.
  if (!arguments[0].equals("tn") && !arguments[0].equals("trevin")) return false;
  if (!HasAccess()) {
    PrintReply("Access to %s commands is restricted.", kProductName);
    // Cleared only after the reply, which is addressed to this client. The answer is still true:
    // the word was a bot command, even though it was refused.
    commandingClient = nullptr;
    return true;
  }
  // Copies: the reply path and a handler may change the arguments.
  String word(arguments[0]);
  if (arguments.length() == 1) {
    PrintReply("usage %s <command> [arguments]", word);
    PrintReply("valid commands are: ");
    for (const CommandRecord& c : commands) {
      if (!c.listed) continue;
      // A copy, since the lower-casing below changes it in place.
      String help(config().Translate(c.help.c_str()));
      LowerAscii(help);
      // The name is cut to 11 characters and padded to 14, which keeps the help texts in one
      // column.
      PrintReply("  %-14.11s - %s", FirstAlias(c.aliases), help);
    }
    return true;
  }
  if (arguments[1].equals("help")) {
    if (arguments.length() < 3) {
      // Unlike the bare listing, this also shows the entries whose listed flag is off.
      for (const CommandRecord& c : commands) {
        PrintCommandHelp(c, FirstAlias(c.aliases));
        PrintReply("\n");
      }
      return true;
    }
    String matched;
    for (const CommandRecord& c : commands) {
      if (!MatchAlias(c.aliases.view(), arguments[2].view(), matched)) continue;
      PrintCommandHelp(c, matched.view());
      return true;
    }
    PrintReply("No help found for \"%s\"", arguments[2]);
    return true;
  }
  String matched;
  for (const CommandRecord& c : commands) {
    // The first matching record in table order wins, so an alias repeated in a later record is
    // unreachable here.
    if (!MatchAlias(c.aliases.view(), arguments[1].view(), matched)) continue;
    // A record without a handler counts as handled and prints nothing.
    CommandResult result = c.handler != nullptr ? c.handler(*this) : CommandResult::Handled;
    if (result == CommandResult::ListenServerOnly) {
      PrintReply("Command \"%s %s\" is only available from the listenserver console.", word, matched);
    } else if (result == CommandResult::BadFormat) {
      PrintReply("Incorrect usage of \"%s %s\" command. Correct usage is:", word, matched);
      PrintReply("\n\t%s\n", c.format);
      PrintReply("Please type \"%s help %s\" to get more information.", word, matched);
    }
    // Replies after the command may be centred on the client's screen again.
    fromConsole = false;
    return true;
  }
  PrintReply("Unknown command: %s", arguments[1]);
  // Emptied after the reply has used the word; a second call without collecting again then returns
  // false at the first test.
  arguments.clear();
  return true;
}

}  // namespace bot
