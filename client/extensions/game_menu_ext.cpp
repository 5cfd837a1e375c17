// The bridge between the HUD's numbered menu and the engine's game menu: requests, the two menu keys and recovery.
#include "extensions/game_menu_ext.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/bridge.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "extensions/ext_lookup.h"
#include "extensions/motd.h"
#include "hud/hud.h"

namespace {

// Keeps the HUD's numbered menu and the engine's game menu from getting in each other's way.
// GameMenu_NoteRequest records the requested ids in g_menu, and GameMenu_State reduces them to the
// 0, 1 or 2 on which the buy and team keys act. GameMenu_Frame closes the engine's menu while the
// scoreboard is held and asks for the same id again afterwards. GameMenu_RegisterCommands resets
// this shared state and adds the two key commands.
constexpr int kLevelNameSize = 64;

struct GameMenuState {
  int currentId = 0;         // last team or buy menu handed to the engine's menu
  // GameMenu_BuyKeyCommand compares this with the present count; a difference means the engine's
  // menu has moved on since the request.
  int recordedSwitches = 0;  // the engine's switch count when it was
  int lastRequested = 0;     // any id
  int pendingId = 0;         // 0: none
  char pendingLevel[kLevelNameSize]{};
};
GameMenuState g_menu;

const HudPlayerRecord* LocalRecord() {
  const EntityRecord* local = Engine().localPlayer ? Engine().localPlayer() : nullptr;
  return local ? HudPlayer(local->index) : nullptr;
}

bool LocalHasTeam() {
  const HudPlayerRecord* record = LocalRecord();
  return record && (record->teamNumber == 1 || record->teamNumber == 2);
}

const char* LevelName() {
  const char* level = Engine().levelName ? Engine().levelName() : nullptr;
  return level ? level : "";
}

void CloseEngineMenu() {
  if (g_bridge.gameMenu) g_bridge.gameMenu->Close();
}

// Case-insensitive search for ASCII words; the bytes of other words must match.
bool ContainsAsciiNoCase(const char* text, const char* word) {
  size_t n = std::strlen(word);
  for (const char* p = text; *p; ++p)
    if (strncasecmp(p, word, n) == 0) return true;
  return false;
}

// One hit in either list is enough. The byte words are compared exactly, so callers pass Cyrillic
// words with both a capital and a small first letter.
bool ContainsAny(const char* text, std::initializer_list<const char*> ascii, std::initializer_list<const char*> bytes) {
  for (const char* word : ascii)
    if (ContainsAsciiNoCase(text, word)) return true;
  for (const char* word : bytes)
    if (std::strstr(text, word)) return true;
  return false;
}

}  // namespace

void GameMenu_RegisterCommands() {
  g_menu = GameMenuState{};
  Engine().addCommand("orza_menu_buykey", GameMenu_BuyKeyCommand);
  Engine().addCommand("orza_menu_teamkey", GameMenu_TeamKeyCommand);
}

// Mode 4 with a target counts as playing, while other non-zero modes do not. In mode 0 the local
// player needs team 1 or 2, a record not marked dead and health above 0.
bool LocalPlayer_IsPlaying() {
  if (SpectatorState.mode == 4 && SpectatorState.target != 0) return true;
  if (SpectatorState.mode != 0) return false;
  const HudPlayerRecord* record = LocalRecord();
  return record && (record->teamNumber == 1 || record->teamNumber == 2) && !record->dead &&
         g_hud.m_health.m_iHealth > 0;
}

bool GameMenu_IsBuyMenu(int menuId) { return menuId >= 28 && menuId <= 34; }
bool GameMenu_IsTeamMenu(int menuId) { return menuId == 2 || menuId == 26 || menuId == 27; }

// A team menu waiting in pendingId blocks too, although it is closed for the moment.
bool GameMenu_BlocksWeaponSelect() {
  if (!LocalPlayer_IsPlaying() || g_motd.m_shown || GameMenu_IsTeamMenu(g_menu.pendingId)) return true;
  return g_bridge.gameMenu && GameMenu_IsTeamMenu(g_menu.currentId) && GameMenu_IsOpen();
}

// Tries the menu's '#' name first, then words for both sides in the text, then player model names.
bool GameMenu_LooksLikeTeamMenu(const char* name, const char* text) {
  if (name && name[0] == '#' &&
      (std::strstr(name, "Team_Select") || std::strncmp(name, "#Terrorist_Select", 17) == 0 ||
       std::strncmp(name, "#CT_Select", 10) == 0))
    return true;
  if (!text) return false;
  if (ContainsAny(text, {"terror"}, {"Террор", "террор"}) &&
      ContainsAny(text, {"counter", "special forces"}, {"Спецназ", "спецназ", "Контр", "контр"}))
    return true;
  int skins = 0;
  for (const char* skin : {"phoenix", "guerilla", "arctic", "l337", "leet krew", "seal team", "gsg-9", "gsg9", "gign"})
    if (ContainsAsciiNoCase(text, skin)) ++skins;
  // Two entries of the list must occur; "arctic" alone proves nothing.
  return skins >= 2;
}

bool GameMenu_IsOpen() {
  if (ExtGameMenuOpenFn open = ExtGameMenu().open) return open() != 0;
  return g_bridge.gameMenu && g_bridge.gameMenu->IsOpen();
}

bool GameMenu_HasOpenQuery() { return ExtGameMenu().open != nullptr; }

// Without the engine's function both the recorded and the present count are 0, so the buy key
// treats the menu as unchanged.
int GameMenu_Switches() {
  ExtGameMenuSwitchesFn switches = ExtGameMenuSwitch().switches;
  return switches ? switches() : 0;
}

bool GameMenu_EngineMenusInUse() {
  if (!g_bridge.gameMenu) return false;
  const CvarRecord* old = ExtCvar("cl_oldtouchmenus");
  return !old || old->value == 0.0f;
}

// Ids of 0 or less change nothing. Other menus update only lastRequested, so currentId goes on
// naming the last team or buy menu. A new request also cancels one waiting for the scoreboard.
void GameMenu_NoteRequest(int menuId) {
  if (menuId <= 0) return;
  if (GameMenu_IsTeamMenu(menuId) || GameMenu_IsBuyMenu(menuId)) {
    g_menu.currentId = menuId;
    g_menu.recordedSwitches = GameMenu_Switches();
    // With the engine's menus in use, the HUD's own menu is closed so that the two are not shown
    // together.
    if (GameMenu_EngineMenusInUse() && g_hud.m_menu.m_menuShown) g_hud.m_menu.Close();
  }
  g_menu.lastRequested = menuId;
  g_menu.pendingId = 0;
}

void GameMenu_ApplySwitches(int menuId) { GameMenu_NoteRequest(menuId); }

void GameMenu_CloseIfReplaced() {
  if (!GameMenu_EngineMenusInUse() || !GameMenu_IsOpen() || !g_hud.m_menu.m_menuShown) return;
  if (!GameMenu_LooksLikeTeamMenu(g_hud.m_menu.menuRawText, g_hud.m_menu.menuDisplayText)) return;
  CloseEngineMenu();
  g_menu.pendingId = 0;
}

void GameMenu_OnBuyClose() {
  if (GameMenu_IsBuyMenu(g_menu.pendingId)) g_menu.pendingId = 0;
}

// 0 leaves both keys without effect, 1 is an open buy menu, and 2 is the main team menu for a
// player already in a team. A waiting menu gives 0.
int GameMenu_State() {
  if (!g_bridge.gameMenu || !GameMenu_IsOpen() || g_menu.pendingId != 0) return 0;
  if (GameMenu_IsBuyMenu(g_menu.currentId)) return 1;
  if (g_menu.currentId == kTeamMenuId && LocalHasTeam()) return 2;
  return 0;
}

void GameMenu_BuyKeyCommand() {
  switch (GameMenu_State()) {
    case 1:
      // The key closes the main buy menu if it is still the one requested. From another buy menu,
      // or after a switch, it goes back to the main one.
      if (g_menu.currentId == kMainBuyMenuId && GameMenu_Switches() == g_menu.recordedSwitches) CloseEngineMenu();
      else g_hud.m_menu.ShowMenuById(kMainBuyMenuId);
      break;
    case 2:
      CloseEngineMenu();
      Engine().serverCommand("buy");
      break;
    default: break;
  }
}

void GameMenu_TeamKeyCommand() {
  switch (GameMenu_State()) {
    case 1:
      CloseEngineMenu();
      Engine().serverCommand("chooseteam");
      break;
    case 2: CloseEngineMenu(); break;
    default: break;
  }
}

void GameMenu_Frame() {
  if (!g_bridge.gameMenu) return;
  if (GameMenu_ScoreboardHeld()) {
    if (g_menu.pendingId == 0 && g_menu.lastRequested > 0 && GameMenu_IsOpen()) {
      // The level is kept with the id, so a menu from one map is not reopened on the next.
      std::snprintf(g_menu.pendingLevel, sizeof g_menu.pendingLevel, "%s", LevelName());
      g_menu.pendingId = g_menu.lastRequested;
      CloseEngineMenu();
    }
    return;
  }
  if (g_menu.pendingId == 0) return;
  int id = g_menu.pendingId;
  // Cleared before the checks below, so a reopening that fails one of them is dropped and not
  // tried each frame.
  g_menu.pendingId = 0;
  if (GameMenu_IsOpen()) return;
  if (std::strncmp(LevelName(), g_menu.pendingLevel, kLevelNameSize - 1) != 0) return;
  if (GameMenu_IsBuyMenu(id)) {
    const HudPlayerRecord* record = LocalRecord();
    // A buy menu comes back only for a living player who is not spectating; other ids skip this
    // test.
    if (SpectatorState.mode != 0 || g_hud.m_health.m_iHealth < 1 || !record || record->dead) return;
  }
  g_hud.m_menu.ShowMenuById(id);
}
