// The bridge between the HUD's numbered menu and the engine's game menu.
#pragma once

#include "hud/hud_menu.h"

void GameMenu_RegisterCommands();
bool LocalPlayer_IsPlaying();
bool GameMenu_BlocksWeaponSelect();
bool GameMenu_IsBuyMenu(int menuId);
bool GameMenu_IsTeamMenu(int menuId);  // 2, 26 or 27
bool GameMenu_LooksLikeTeamMenu(const char* name, const char* text);
bool GameMenu_IsOpen();
bool GameMenu_HasOpenQuery();
int GameMenu_Switches();
// The game-menu object exists and cl_oldtouchmenus is 0.
bool GameMenu_EngineMenusInUse();
void GameMenu_NoteRequest(int menuId);
// What the HUD menu calls when it shows a menu by id.
void GameMenu_ApplySwitches(int menuId);
void GameMenu_CloseIfReplaced();
void GameMenu_OnBuyClose();
int GameMenu_State();
void GameMenu_Frame();
void GameMenu_BuyKeyCommand();
void GameMenu_TeamKeyCommand();
