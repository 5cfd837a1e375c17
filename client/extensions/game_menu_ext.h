// The engine's game menu as the extension layer sees it.
#pragma once

void GameMenu_ApplySwitches(int menuId);
bool GameMenu_BlocksWeaponSelect();
void GameMenu_OnBuyClose();
