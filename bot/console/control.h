// Control: the bot's console command table, reply printing and client commands.
#pragma once

#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/format.h"

namespace bot {

class Control {
 public:
  static Control& instance();

  // Builds the command table; once, by start-up, after the first registration.
  void BuildCommands();
  // Copies the arguments of the server command being executed.
  void CollectArguments();
  // Runs the collected command for the commanding client.
  void ExecuteCommand();
  // Translates the format, fills in the arguments, adds a line feed and
  // prints it to the commanding client or the server console.
  template <class... A>
  void PrintReply(const char* format, A&&... args) {
    String line;
    line.assignf(Translate(format), std::forward<A>(args)...);
    line.append("\n");
    PrintLine(line);
  }
  bool HandleClientCommand(Edict* client);
  void CheckClientPassword(Edict* client, char* info);
  void UpdateRemoteAccess();
  void FlushReplies();

  bool locked = false;          // between levels: "tn"/"trevin" are ignored
  Edict* commanding = nullptr;  // the player whose command runs; null: the server console
  bool from_server = false;     // the current command came from the server console
  bool legacy = false;          // set from the game flags when the banner prints
  float reply_timer = -1.0f;
  bool quota_replies = false;
  bool commands_built = false;
  tstd::Array<String> arguments;  // the collected command words

 private:
  Control() = default;
  static const char* Translate(const char* text);
  void PrintLine(const String& line);
};

inline Control& control() { return Control::instance(); }

}  // namespace bot
