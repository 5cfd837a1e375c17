// ConsoleCommands: the console front end completed by the top. Its commands and the menus' keys reach the roster,
// the bots and the graph, so they live above every layer; Control, below them, dispatches to them through the command
// and menu tables built here. The one Control object of the process is one of these (see InstallSeams).
#pragma once

#include <cstdint>

#include "console/control.h"
#include "engine/edict.h"

namespace bot {

class ConsoleCommands : public Control {
 public:
  // The object Control::Instance() hands out.
  static ConsoleCommands& Create();

  // The client-command hook's first step: the console's commands and menus, the commands a bot may not send, and
  // the bots' watch over humans' chat, radio and menu keys; true: the game never sees the command.
  bool HandleClientCommand(Edict* client);

  // ---- command table ----
  void BuildCommands();
  CommandResult GraphCommand();
  CommandResult RunSubcommand(const CommandRecord& record);
  CommandResult DebugCommand();

  // ---- menus ----
  // The 23 menu records (rebuilt from their English texts when called again).
  void BuildMenus();
  // Builds and shows a page (from 1) of the bot-removal menu; without bots the bots control menu.
  void ShowKickMenu(int32_t page);

  // The commands that open menus: the main (or bot command) menu, and the graph editor's first page.
  CommandResult MenuCommand();
  CommandResult GraphMenuCommand();

  // ---- bot management commands ----
  CommandResult AddCommand();
  CommandResult KickCommand();
  CommandResult RemoveBotsCommand();
  CommandResult KillCommand();
  CommandResult FillCommand();
  CommandResult VoteCommand();
  CommandResult WeaponsCommand();
  CommandResult FunCommand();
  CommandResult VersionCommand();
  CommandResult ListCommand();
  CommandResult CvarsCommand();
  CommandResult ShowCustomCommand();

  // ---- graph editor subcommands ----
  CommandResult GraphOnCommand();
  CommandResult GraphOffCommand();
  CommandResult GraphAddCommand();
  CommandResult GraphAddBasicCommand();
  CommandResult GraphSaveCommand();
  CommandResult GraphLoadCommand();
  CommandResult GraphEraseCommand();
  CommandResult GraphEraseTrainingCommand();
  CommandResult GraphDeleteCommand();
  CommandResult GraphCheckCommand();
  CommandResult GraphFixCommand();
  CommandResult GraphCacheCommand();
  CommandResult GraphCleanCommand();
  CommandResult GraphSetRadiusCommand();
  CommandResult GraphFlagsCommand();
  CommandResult GraphTeleportCommand();
  CommandResult GraphUploadCommand();
  CommandResult GraphStatsCommand();
  CommandResult GraphFileInfoCommand();
  CommandResult GraphExportCommand();
  CommandResult GraphImportCommand();
  CommandResult GraphApplyCommand();
  CommandResult GraphAdjustHeightCommand();
  CommandResult GraphRefreshCommand();
  CommandResult GraphPathCreateCommand();
  CommandResult GraphPathDeleteCommand();
  CommandResult GraphPathSetAutoPathCommand();
  CommandResult GraphPathCleanCommand();
  CommandResult GraphIterateCampCommand();
  CommandResult GraphAcquireEditorCommand();
  CommandResult GraphReleaseEditorCommand();

  // ---- debug subcommands ----
  // The player named by argument 3 ("host", a client index or part of a name); null after a reply saying why.
  Edict* FindTargetPlayer();
  CommandResult DebugSlayCommand();
  CommandResult DebugSlapCommand();
  CommandResult DebugGodCommand();
  CommandResult DebugNotargetCommand();
  CommandResult DebugExecCommand();
  CommandResult DebugMemoryCommand();
  CommandResult DebugHttpCommand();
  CommandResult DebugTranslateCommand();

  // The menus' keys.
  int32_t MainMenuKey(int32_t key);
  int32_t FeaturesMenuKey(int32_t key);
  int32_t ControlMenuKey(int32_t key);
  int32_t WeaponModeMenuKey(int32_t key);
  int32_t PersonalityMenuKey(int32_t key);
  int32_t DifficultyMenuKey(int32_t key);
  int32_t TeamMenuKey(int32_t key);
  int32_t AppearanceMenuKey(int32_t key);
  int32_t CommandMenuKey(int32_t key);
  int32_t GraphPage1MenuKey(int32_t key);
  int32_t GraphPage2MenuKey(int32_t key);
  int32_t NodeRadiusMenuKey(int32_t key);
  int32_t NodeTypeMenuKey(int32_t key);
  int32_t NodeFlagsMenuKey(int32_t key);
  int32_t AutoPathMenuKey(int32_t key);
  int32_t CreatePathMenuKey(int32_t key);
  int32_t DebugGoalMenuKey(int32_t key);
  int32_t CampDirectionsMenuKey(int32_t key);
  int32_t FunModeMenuKey(int32_t key);
  int32_t BotRemovalMenuKey(int32_t key);

 private:
  ConsoleCommands() { BuildMenus(); }
  ~ConsoleCommands() = default;
};

// The console front end with its commands and menus.
inline ConsoleCommands& console_commands() { return static_cast<ConsoleCommands&>(control()); }

}  // namespace bot
