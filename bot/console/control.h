// Control: the bot's console front end (dispatch, replies, remote access and the showing of menus). The commands and
// the menus' keys, which reach the bots and the graph, come from the top (ConsoleCommands).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/deque.h"
#include "support/format.h"
#include "support/hash_map.h"
#include "support/timers.h"

namespace bot {

class Bot;
class Control;
struct ClientEntry;

// What every command handler answers; other values count as Handled.
enum class CommandResult : int32_t { Handled = 0, ListenServerOnly = 1, BadFormat = 2 };

// A handler: an operation of the console front end without arguments (a plain function, so a table can hold any).
using CommandHandler = CommandResult (*)(Control&);

// One entry of a command table.
struct CommandRecord {
  String aliases;  // lower-case names joined by "/"; the first is the display name
  String format;   // usage text
  String help;     // English, translated when shown
  CommandHandler handler = nullptr;
  bool listed = true;                      // shown by the bare command listing
  tstd::Array<CommandRecord> subcommands;  // graph and debug only
};

// A menu key handler: an operation of the console front end taking the key (1 to 9, 10 for key 0); 0 when it consumed
// the key (a plain function, as a command handler is).
using MenuHandler = int32_t (*)(Control&, int32_t key);

// Menu ids.
enum MenuId : int32_t {
  MenuNone = 0,
  MainMenu = 1,
  FeaturesMenu = 2,
  ControlMenu = 3,
  WeaponModeMenu = 4,
  PersonalityMenu = 5,
  DifficultyMenu = 6,
  TeamMenu = 7,
  TerroristAppearanceMenu = 8,
  CTAppearanceMenu = 9,
  TerroristAppearanceHalvornMenu = 10,
  CTAppearanceHalvornMenu = 11,
  CommandMenu = 12,
  GraphPage1Menu = 13,
  GraphPage2Menu = 14,
  NodeRadiusMenu = 15,
  NodeTypeMenu = 16,
  NodeFlagsMenu = 17,
  AutoPathMenu = 18,
  CreatePathMenu = 19,
  DebugGoalMenu = 20,
  CampDirectionsMenu = 21,
  FunModeMenu = 22,
  BotRemovalMenu = 23,
};

// One on-screen menu.
struct MenuRecord {
  int32_t id = MenuNone;
  int32_t keys = 0;  // bit k-1 for key k (1 to 9), bit 9 for key 0
  String text;       // English until the first menu is shown, then translated and key-coloured
  MenuHandler handler = nullptr;
};

// One queued reply.
struct ReplyRecord {
  int32_t kind = 0;         // 0 the server console, 1 a client's console
  String text;              // final text with its closing newline
  Edict* client = nullptr;  // kind 1 only
};

class Control {
 public:
  static constexpr int32_t kReplyToServer = 0;
  static constexpr int32_t kReplyToClient = 1;
  // Remote-access guessing: after this many wrong passwords a client is ignored for the lock-out.
  static constexpr int32_t kPasswordTries = 5;
  static constexpr float kPasswordLockout = 30.0f;

  // The one front end of the process: the top's ConsoleCommands once the seams are filled.
  static Control& Instance();
  static Control& instance() { return Instance(); }

  // ---- dispatch ----
  // Runs the collected command for commandingClient; false only when argument 0 is no bot command word.
  bool ExecuteCommand();
  // Refills arguments from the current command; words 0 and 1 lower-cased.
  void CollectArguments();
  // Word index of the current command: a bot's emulated command while one runs, else the engine's.
  static tstd::StringRef CommandWord(int32_t index);
  // Argument index; empty beyond the last.
  tstd::StringRef Argument(int32_t index) const;
  // Argument index as a decimal integer; 0 beyond the last or without digits.
  int32_t ArgumentInt(int32_t index) const;
  // Whether name is one of the "/"-separated aliases (whole, case-sensitive); the alias goes to matched.
  static bool MatchAlias(tstd::StringRef aliases, tstd::StringRef name, String& matched);
  // The user-information hook: grants or withdraws remote access by the password key.
  void CheckClientPassword(Edict* client, const char* info);
  // Each slow frame: access follows the current password.
  void UpdateRemoteAccess();
  // The connect hook: the client's address, under which its wrong passwords outlive a reconnection.
  void NoteClientAddress(Edict* client, const char* address);
  // The disconnect hook: the client no longer commands and its replies are forgotten; its wrong passwords stay
  // with its address for the lock-out's time.
  void ForgetClient(Edict* client);

  // ---- replies ----
  // Translates the format, fills in the arguments (none: the text unchanged, "%" included) and prints to the
  // commanding client or the server console, or queues. Never allocates unless it queues.
  template <class... A>
  void PrintReply(const char* format, A&&... args) {
    skipTranslation = LegacyGame();
    const char* translated = TranslateReply(format);
    if constexpr (sizeof...(A) == 0) {
      std::pair<char*, size_t> copy = tstd::Strings::copy_to_scratch(translated);
      RouteReply(copy.first, copy.second);
    } else {
      char* text = tstd::Strings::format(translated, std::forward<A>(args)...);
      RouteReply(text, std::strlen(text));
    }
  }
  void QueueReply(int32_t kind, const char* text, Edict* client);
  // End of every server frame: at most one queued reply, at least 0.05 s after the previous one.
  void FlushReplies();

  // ---- menus ----
  // Shows a menu to commandingClient; nothing for an unknown id or a client that is not a valid player.
  void ShowMenu(int32_t id);
  // Closes the menu commandingClient has open.
  void CloseMenu() { CloseMenuOf(commandingClient); }
  // Closes the menu a client has open; nothing for a client that is not a valid player or has none open.
  void CloseMenuOf(Edict* client);
  // A client's "menuselect" for the menu it has open; true when the menu's handler consumed the key.
  bool HandleMenuSelection();
  // Shows or hides the spawn points for the graph editor.
  static void EnableDrawModels(bool show);
  MenuRecord* FindMenu(int32_t id);
  // The client slot (1 to 32) of an entity; 0 for anything else.
  static int32_t ClientSlot(const Edict* client);
  // Translates and colours every menu text once per process.
  void PrepareMenuTexts();

  // ---- state (see the field notes) ----
  int32_t kickMenuPage[33] = {};                    // page of the bot-removal menu each client sees; 0 none
  tstd::Array<String> arguments;                    // of the running command; 0 the command word, 1 the command name
  tstd::Array<CommandRecord> commands;              // the top-level table
  tstd::Array<MenuRecord> menus;                    // looked up by id
  bool menuTextsPrepared = false;                   // set by the first menu shown; never cleared
  tstd::Deque<ReplyRecord> replies;                 // waiting to be printed
  tstd::Array<int32_t> campNodes;                   // camp nodes still to visit by the graph command
  tstd::HashMap<String, float> savedGameVariables;  // game variables the graph editor saved
  tstd::HashMap<String, int32_t> weaponModes;       // weapons command names; built on its first use
  Edict* commandingClient = nullptr;                // replies go here; null: the server console
  Bot* selectedBot = nullptr;                       // addressed by the bot-command menu
  bool fromConsole = false;                         // typed at a console: no centred copy of short replies
  bool queueReplies = false;                        // replies wait in the queue
  bool menuFillMode = false;                        // the bot-adding menus fill the server
  bool skipTranslation = false;                     // translation returns texts unchanged
  bool levelInactive = true;                        // no level: console and client commands are not dispatched
  int32_t menuFillTeam = 5;
  int32_t menuDifficulty = 0;
  int32_t menuTeam = 0;
  int32_t menuAppearance = 0;
  int32_t menuPersonality = 0;
  tstd::Deadline replyDeadline;  // earliest time of the next queued reply; unset at every level start

  // Earlier names of the fields above, for their callers.
  bool& locked = levelInactive;
  Edict*& commanding = commandingClient;
  bool& from_server = fromConsole;
  bool& quota_replies = fromConsole;
  bool& legacy = skipTranslation;
  float& reply_timer = replyDeadline.time;

  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

 protected:
  // Built by the layers above, which add the commands and menus (ConsoleCommands).
  Control() = default;
  ~Control() = default;

 private:
  // The front end without the top's commands and menus.
  static Control& Bare();
  // Wrong passwords of one client slot.
  struct PasswordTries {
    int32_t failures = 0;
    float ignoredUntil = -1.0f;  // engine time; -1 none
  };
  // Wrong passwords of an address whose client left.
  struct AddressTries {
    String address;
    PasswordTries tries;
    float keptUntil = -1.0f;  // engine time
  };
  static constexpr size_t kKeptAddresses = 64;

  static bool LegacyGame();
  const char* TranslateReply(const char* format) const;
  void RouteReply(char* text, size_t length);
  static void PrintToClient(int32_t mode, Edict* client, const char* text);
  bool HasAccess() const;
  void PrintCommandHelp(const CommandRecord& record, tstd::StringRef alias);
  bool PasswordIgnored(int32_t slot);
  void NotePasswordFailure(int32_t slot, Edict* client);
  // Keeps a leaving slot's wrong passwords under its address for the lock-out's time.
  void KeepAddressTries(int32_t slot);
  // Clears a client's remote access and closes the menu it has open.
  void WithdrawAccess(ClientEntry& entry);

  PasswordTries passwordTries_[33];
  String clientAddresses_[33];              // host part of each slot's address; empty when unknown
  tstd::Array<AddressTries> addressTries_;  // at most kKeptAddresses
};

inline Control& control() { return Control::Instance(); }

}  // namespace bot
