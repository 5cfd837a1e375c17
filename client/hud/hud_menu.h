// The numbered HUD menu: the server's text menus, their keys, and game menus opened by id.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kMenuTextSize = 512;

// Menu ids of the game's menus.
constexpr int kTeamMenuId = 2;
constexpr int kMainBuyMenuId = 28;

class CHudMenu : public CHudBase {
 public:
  int Init() override;
  int Draw(float time) override;
  void Reset() override;
  void OnInitHUD() override;

  int HandleShowMenuMsg(const char* name, int size, void* data);
  int HandleKGUIMenuMsg(const char* name, int size, void* data);
  int HandleBuyCloseMsg(const char* name, int size, void* data);
  int HandleAllowSpecMsg(const char* name, int size, void* data);
  static void CmdClientBuyOpen();
  static void CmdClientBuyClose();
  static void CmdShowKGUIMenu();

  // A game menu by its id: the engine's game menu, else a touch layout; ids without one hide the menu.
  void ShowMenuById(int menuId);
  // A numbered key while shown: "menuselect N" for a key the menu offers, then the menu is hidden.
  void ChooseItem(int key);
  // Hides every kind of menu, the touch buttons included.
  void Close();

  int m_menuShown = 0;                    // a text, touch or game menu is shown
  uint8_t m_allowSpectate = 1;            // the side menu may offer spectating
  CvarRecord* m_extendedMenus = nullptr;  // _extended_menus: radio menus as touch layouts
  int m_keyMask = 0;                      // bit N-1: key N is offered; -1 every key
  float m_closeTime = -1.0f;              // HUD time the menu closes itself, -1 never
  int m_awaitingMore = 0;                 // continuation flag of the last ShowMenu part
  char menuRawText[kMenuTextSize]{};      // the text as it arrived, parts joined
  char menuDisplayText[kMenuTextSize]{};  // the text as drawn

 private:
  void CloseOpenGameMenu();
  void OpenTouchMenu(int menuId);
};
