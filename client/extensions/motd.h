// The message-of-the-day element and what the rest of the client asks of it.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

// Until the page itself is built no page ever opens; the element keeps its
// place as the last element and registers its variable.
class CHudMOTD : public CHudBase {
 public:
  int Init() override;

  int m_open = 0;                    // a page is open
  int m_pageKind = 0;                // 1 the HTML page, else the text page
  float m_scroll = 0.0f;             // scroll offset of the text page
  uint8_t m_shown = 0;               // the page is on screen
  CvarRecord* m_hideMotd = nullptr;  // cl_hide_motd
  bool m_scoreboardHeld = false;     // the scoreboard key holds the game menu back
};

bool Motd_IsSuspended();
bool Motd_DeferMenu(int menuId);
// While the scoreboard key holds the menus back.
bool GameMenu_ScoreboardHeld();
bool MotdPanel_KeyEvent(int down, int key);
bool MotdPanel_BlocksLook();
