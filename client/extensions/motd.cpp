// The message-of-the-day element while no page can open.
#include "extensions/motd.h"

#include "core/bridge.h"
#include "hud/hud.h"

int CHudMOTD::Init() {
  m_hideMotd = Engine().registerCvar("cl_hide_motd", "0", 1);
  m_open = 0;
  m_shown = 0;
  m_iFlags = 0;
  g_hud.RegisterElement(this);
  return 1;
}

bool Motd_IsSuspended() { return false; }

bool Motd_DeferMenu(int menuId) { return false; }

bool GameMenu_ScoreboardHeld() { return g_hud.m_motd.m_scoreboardHeld; }

bool MotdPanel_KeyEvent(int down, int key) { return false; }

bool MotdPanel_BlocksLook() {
  const CHudMOTD& motd = g_hud.m_motd;
  if (!motd.m_open || motd.m_pageKind != 1 || Motd_IsSuspended()) return false;
  return !motd.m_hideMotd || motd.m_hideMotd->value == 0.0f;
}
