// The engine's game menu as the extension layer sees it.
#include "extensions/game_menu_ext.h"

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"

namespace {
struct GameMenuState {
  int openMenuId = -1;  // the game menu the layer records as open
  int buyMenuId = -1;   // remembered buy menu (28..34)
};
GameMenuState g_gameMenu;
}  // namespace

void GameMenu_ApplySwitches(int menuId) {
  using SwitchesFn = void (*)(int);
  if (auto switches = reinterpret_cast<SwitchesFn>(ExtLookup("ORZA_GameMenuSwitches"))) {
    switches(menuId);
    return;
  }
  g_hud.m_menu.Close();
}

bool GameMenu_BlocksWeaponSelect() {
  bool alivePlayer = false;
  if (const EntityRecord* local = Engine().localPlayer()) {
    const HudPlayerRecord* record = HudPlayer(local->index);
    alivePlayer =
        record && (record->teamNumber == 1 || record->teamNumber == 2) && g_hud.m_health.m_iHealth > 0 && !record->dead;
  }
  bool watching = SpectatorState.mode == 4 && SpectatorState.target != 0;
  if (!alivePlayer && !watching) return true;
  if (g_hud.m_motd.m_shown) return true;
  int id = g_gameMenu.openMenuId;
  return id == 2 || id == 26 || id == 27;
}

void GameMenu_OnBuyClose() { g_gameMenu.buyMenuId = -1; }
