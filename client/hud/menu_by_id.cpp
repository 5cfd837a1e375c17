// Showing a game menu by id: the engine's game menu when it is in use, else the numbered menu.
#include "core/bridge.h"
#include "extensions/client_ext.h"
#include "extensions/game_menu_ext.h"
#include "extensions/motd.h"
#include "hud/hud.h"

// The option words of the engine's menus and the touch files come with the numbered menu itself.
void CHudMenu::ShowMenuById(int menuId) {
  if (Motd_DeferMenu(menuId)) return;
  GameMenu_ApplySwitches(menuId);
  if (GameMenu_EngineMenusInUse()) {
    IGameMenu* menu = g_bridge.gameMenu;
    if (menu->IsOpen()) menu->Close();
    if (GameMenu_IsTeamMenu(menuId) || GameMenu_IsBuyMenu(menuId)) {
      if (menuId == 26 || menuId == 27) EngineExt_MenuModelReset();
      menu->OpenMenu(menuId, 0, 0);
      return;
    }
  }
  if (menuId != -1) m_menuShown = 1;
}
