// Showing a game menu by id: the engine's game menu when it is in use, else a touch layout from its file.
#include <strings.h>

#include <cstdio>

#include "core/bridge.h"
#include "core/player_records.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"

namespace {

// Option bits of the engine's side menu.
constexpr int kOptionSpectate = 1;
constexpr int kOptionVip = 2;
constexpr int kOptionHasTeam = 4;
constexpr int kStateBitMayLeave = 2;  // bit 1 of the local player's extra state bits

const HudPlayerRecord* LocalRecord() {
  const EntityRecord* local = Engine().localPlayer ? Engine().localPlayer() : nullptr;
  // Null also when there is no local player yet; the callers then go on as for a player without a
  // team.
  return local ? HudPlayer(local->index) : nullptr;
}

int RecordTeam() {
  const HudPlayerRecord* record = LocalRecord();
  return record ? record->teamNumber : 0;
}

bool EscortMap() {
  const char* level = Engine().levelName ? Engine().levelName() : nullptr;
  if (!level) return false;
  // Both forms of the level name are accepted, with and without the maps folder, in either case.
  return strncasecmp(level, "maps/as_", 8) == 0 || strncasecmp(level, "as_", 3) == 0;
}

int TeamMenuOptions(bool allowSpectate) {
  const HudPlayerRecord* record = LocalRecord();
  int localTeam = SpectatorState.localTeam;
  int options = 0;
  // Permission alone is not enough: the player must also have no team, be dead, or have the state
  // bit set.
  if (allowSpectate &&
      (localTeam == 0 || (record && record->dead) || (PredictionOutputs.stateBits & kStateBitMayLeave)))
    options |= kOptionSpectate;
  // The side here comes from SpectatorState, while the next bit uses the player record. On such a
  // map, side 2 with a team in the record and no spectating gives 2 | 4 = 6.
  if (EscortMap() && localTeam == 2) options |= kOptionVip;
  if (record && record->teamNumber != 0) options |= kOptionHasTeam;
  return options;
}

// The touch file of a menu id, by the side for the buy menus; null for ids without one.
const char* TouchFile(int menuId, bool terrorist) {
  // The side matters only for ids 29 to 34; the other ids have one file for both.
  switch (menuId) {
    case 2: return "touch/chooseteam.cfg";
    case 26: return "touch/chooseteam_tr.cfg";
    case 27: return "touch/chooseteam_ct.cfg";
    case 28: return "touch/buy.cfg";
    case 29: return terrorist ? "touch/buy_pistol_t.cfg" : "touch/buy_pistol_ct.cfg";
    case 30: return terrorist ? "touch/buy_shotgun_t.cfg" : "touch/buy_shotgun_ct.cfg";
    case 31: return terrorist ? "touch/buy_rifle_t.cfg" : "touch/buy_rifle_ct.cfg";
    case 32: return terrorist ? "touch/buy_submachinegun_t.cfg" : "touch/buy_submachinegun_ct.cfg";
    case 33: return terrorist ? "touch/buy_machinegun_t.cfg" : "touch/buy_machinegun_ct.cfg";
    case 34: return terrorist ? "touch/buy_item_t.cfg" : "touch/buy_item_ct.cfg";
    case 35: return "touch/radioa.cfg";
    case 36: return "touch/radiob.cfg";
    case 37: return "touch/radioc.cfg";
    case 38: return "touch/radioselector.cfg";
    case 39: return "touch/custom/dm_menu.cfg";
    default: return nullptr;
  }
}

}  // namespace

void CHudMenu::ShowMenuById(int menuId) {
  // Deferral is asked first, so a deferred id neither applies switches nor closes an open menu.
  if (g_hudExt.menus.deferMenu(menuId)) return;
  g_hudExt.menus.applySwitches(menuId);
  if (g_hudExt.menus.engineMenusInUse()) {
    IGameMenu* menu = g_bridge.gameMenu;
    // The open menu is closed for whatever id comes next, including one that no branch below takes
    // and that goes on to the touch layout.
    if (menu->IsOpen()) menu->Close();
    int expansion = g_client.expansionMode == 1 ? 1 : 0;
    int team = RecordTeam();
    if (menuId == kTeamMenuId) {
      // The arguments of OpenMenu depend on the menu: option bits and 0 here, the expansion flag
      // and whether a side is joined for 26 and 27, the expansion flag and the team number for the
      // buy menus.
      menu->OpenMenu(kTeamMenuId, TeamMenuOptions(m_allowSpectate != 0), 0);
      return;
    }
    if (menuId == 26 || menuId == 27) {
      g_hudExt.menuModelReset();
      menu->OpenMenu(menuId, expansion, team == 1 || team == 2 ? 1 : 0);
      return;
    }
    if (g_hudExt.menus.isBuyMenu(menuId)) {
      menu->OpenMenu(menuId, expansion, team);
      return;
    }
  }
  OpenTouchMenu(menuId);
}

void CHudMenu::OpenTouchMenu(int menuId) {
  // An id of -1 leaves the current menu as it is, whereas another id without a file closes it.
  if (menuId == -1) return;
  // Without a player record the team is 0, so the buy ids then get the ct files.
  const char* file = TouchFile(menuId, RecordTeam() == 1);
  if (!file) {
    Close();
    return;
  }
  char command[64];
  // The longest file name above makes a command of 35 characters, which the buffer holds with room
  // to spare.
  std::snprintf(command, sizeof command, "exec %s", file);
  Engine().clientCommand(command);
  m_menuShown = 1;
}
