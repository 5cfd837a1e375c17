// The main configuration trevin.cfg (console commands at GameInit, assignments at level start) and the map file.
#include "console/config.h"
#include "console/control.h"
#include "console/utility.h"
#include "engine/convar.h"
#include "engine/data_folder.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/file.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/net_platform.h"
#include "support/path.h"
#include "support/platform.h"

namespace bot {

namespace {

// Runs trevin.cfg line by line, as console commands at game start or as variable assignments at
// level start, and then applies the settings that depend on it. LoadMainConfig sets the order:
// main file, custom variables, network start, menu key, logging. The later steps read values that
// the earlier ones supply. ExecMapConfig stands apart and has the server execute a file named
// after the current map, if there is one.
constexpr const char* kBlank = "\r\n\t ";

// The words of a console line as the engine's command line takes them: runs of blanks separate, a quoted
// word is whole (quotes dropped), "//" ends the line.
void TokeniseCommandLine(tstd::StringRef line, tstd::Array<tstd::StringRef>& words) {
  words.clear();
  size_t at = 0;
  while (at < line.length) {
    while (at < line.length && static_cast<unsigned char>(line[at]) <= ' ') ++at;
    if (at >= line.length) break;
    // Tested only where a word begins, so "a//b" stays one word.
    if (line[at] == '/' && at + 1 < line.length && line[at + 1] == '/') break;
    size_t start = at;
    if (line[at] == '"') {
      // The words are views into the line, so the line has to outlive them. A quote that is never
      // closed takes the rest of the line.
      start = ++at;
      while (at < line.length && line[at] != '"') ++at;
      words.push(tstd::StringRef(line.data + start, at - start));
      if (at < line.length) ++at;
      continue;
    }
    while (at<line.length&& static_cast<unsigned char>(line[at])> ' ') ++at;
    words.push(tstd::StringRef(line.data + start, at - start));
  }
}

// A menu key that can go into a bind line as it stands.
bool IsQuotableKey(tstd::StringRef key) {
  // A quote in the key would end the quoted argument of the bind line early. An empty key passes,
  // so BindMenuKey tests for that itself.
  for (size_t i = 0; i < key.length; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (c == '"' || c == ';' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool FileExists(const String& path) { return tstd::detail::file_exists(tstd::Path::native(path.view()).c_str()); }

// At most this much of a configured or running text goes into the differs reply.
constexpr size_t kReplyPart = 512;
String Clipped(tstd::StringRef text) {
  return String(tstd::StringRef(text.data, text.length < kReplyPart ? text.length : kReplyPart));
}

}  // namespace

void Config::ApplyVariable(EngineVariableRecord* variable, tstd::StringRef value) {
  if (variable == nullptr || variable->name == nullptr) return;
  ConVarRecord* record = ConVarRegistry::Instance().FindRecord(variable->name);
  if (record == nullptr) return;
  // The record's default takes the new text as well, because EnforceConVarBounds sets a Locked
  // variable back to that default.
  record->default_text.assign(value);
  if (engine().has<EngineSlot::EngineSetVariableText>())
    engine().call<EngineSlot::EngineSetVariableText>(variable, record->default_text.c_str());
}

void Config::RunMainConfigLines(tstd::StringRef text, bool game_init) {
  // The entries are not trimmed, so each has to equal a variable's name exactly.
  tstd::Array<String> ignored = tstd::StringRef(cv("ignore_cvars_on_changelevel").AsText()).split(",");
  tstd::Array<tstd::StringRef> words;
  size_t start = 0;
  while (start < text.length) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline; it then ends with the text.
    if (end == static_cast<size_t>(-1)) end = text.length;
    String line(tstd::StringRef(text.data + start, end - start).trim(kBlank));
    start = end + 1;
    // A single leading slash is enough to skip a line.
    if (line.empty() || line[0] == '#' || line[0] == '/' || line[0] == ';') continue;
    if (game_init) {
      // The line goes in as an argument and not as the format, so a percent sign in it stays plain
      // text.
      game().ServerCommand("%s", line.c_str());
      continue;
    }
    TokeniseCommandLine(line.view(), words);
    if (words.length() < 2) continue;
    String name(words[0].trim(kBlank));
    EngineVariableRecord* variable = nullptr;
    if (engine().has<EngineSlot::EngineFindVariable>())
      variable = engine().call<EngineSlot::EngineFindVariable>(name.c_str());
    // A first word that names no engine variable is taken for a command, and the whole line is
    // run.
    if (variable == nullptr) {
      game().ServerCommand("%s", line.c_str());
      continue;
    }
    String value(words[1].trim(kBlank).trim("\"").trim(kBlank));
    bool protect = false;
    for (const String& entry : ignored) protect = protect || entry.equals(name);
    tstd::StringRef current(variable->text != nullptr ? variable->text : "");
    if (protect && !tstd::Strings::iequals(current, value.view())) {
      // The quota is protected only while it is above 0. With the file at 10, a running 5 is kept
      // and reported, but a running 0 is replaced by 10.
      bool quota_unset = name.equals(cv("quota").name()) && cv("quota").AsInt() <= 0;
      if (!quota_unset) {
        // Copied because current views the variable's own text, which the set inside ApplyVariable
        // can replace while it is being used.
        String running(current);
        control().PrintReply("Bot CVAR '%s' differs from the stored in the config (%s/%s).", name.c_str(),
                             Clipped(running.view()).c_str(), Clipped(value.view()).c_str());
        // Setting the running text again also makes it the record's default, so the default does
        // not disagree with the value that was kept.
        ApplyVariable(variable, running.view());
        continue;
      }
    }
    ApplyVariable(variable, value.view());
  }
}

void Config::QueueMainConfigSave() {
  // An empty file gets the fresh one a missing file gets; one that cannot be read is an operator's, never replaced.
  String path = JoinPathParts(DataFolder::instance().GetDataFolder().view(), "conf", "trevin.cfg");
  if (FileExists(path)) {
    tstd::File file(path.view(), "rb");
    if (!file.is_open() || file.size() != 0) {
      tstd::logger().error("Bot main config file '%s' is unreadable; it is left as it is.", path.c_str());
      return;
    }
  }
  game().ServerCommand("%s cvars save", "tn");
}

void Config::BindMenuKey() {
  if (game().IsDedicatedServer()) return;
  tstd::StringRef key(cv("bind_menu_key").AsText());
  if (key.empty()) return;
  if (!IsQuotableKey(key)) {
    // The flag limits the error to one log line, since this runs at each load.
    if (!bad_key_reported_) {
      bad_key_reported_ = true;
      tstd::logger().error("The menu key cannot be bound: it holds a quote, a semicolon or a control character.");
    }
    return;
  }
  String line;
  // With the key "=" the line reads: bind "=" "tn menu".
  line.assignf("bind \"%s\" \"%s menu\"", String(key).c_str(), "tn");
  game().ServerCommand("%s", line.c_str());
}

void Config::LoadMainConfig(bool game_init) {
  if (game().flags.has(GameFlag::Legacy)) {
    Utility::greeting_pending = true;
    Utility::greeting_time = -1.0f;
  }
  SetupMemoryFiles();
  {
    tstd::MemFile file;
    if (OpenConfigFile("trevin", "Bot main config file is not found.", file, false)) {
      // The text is copied out before the file is closed, as the lines run after that.
      String text(file.text());
      file.close();
      RunMainConfigLines(text.view(), game_init);
    } else {
      QueueMainConfigSave();
    }
  }
  // At level start the file's assignments are in place by now, so a configured 4 comes down to 3.
  if (tstd::platform().mobile_a && cv("difficulty").AsFloat() > 3.0f) cv("difficulty").SetFloat(3.0f);
  // Has to come before the FetchCustomVariable calls below, which read what it loads.
  LoadCustom();
  // Starts the client once, at the first game start, so a later change of the host in custom.cfg
  // has no effect on it.
  if (game_init && !network_started_) {
    network_started_ = true;
    tstd::http_client().startup(FetchCustomVariable("CheckConnectivityHost").view(),
                                "Bot is unable to check network availability. Networking features are disabled.");
  }
  BindMenuKey();
  // The setting is read on the first load only and the answer is applied again on each later one.
  if (!log_setting_read_) {
    log_setting_read_ = true;
    log_disabled_ = FetchCustomVariable("DisableLogFile").view().starts_with("yes");
  }
  tstd::logger().set_enabled(!log_disabled_);
  if (log_disabled_) game().ServerPrintLine("Bot logging is disabled.");
}

void Config::ExecMapConfig() {
  String map(game().MapName());
  if (map.empty()) return;
  const char* reason = nullptr;
  // The map's name becomes part of a path and of a console command, so a refused name stops here
  // with the reason logged.
  if (!DataFolder::IsSafeMapName(map.view(), &reason)) {
    tstd::logger().error("No map config for the map '%.80s': %s.", map.c_str(), reason);
    return;
  }
  String file;
  file.assignf("%s.%s", map.c_str(), "cfg");
  DataFolder& store = data_folder();
  if (!FileExists(JoinPathParts(store.GetDataFolder().view(), "conf", "maps", file.view()))) return;
  // The existence test uses the full data folder path, while exec is given the relative one, with
  // forward slashes throughout.
  String relative = JoinPathParts(store.GetDataFolderRelative().view(), "conf", "maps", file.view());
  for (size_t i = 0; i < relative.length(); ++i)
    if (relative[i] == '\\') relative[i] = '/';
  game().ServerCommand("exec %s", relative.c_str());
  control().PrintReply("Executed map-specific config: %s", relative.c_str());
}

}  // namespace bot
