// The scoreboard: per-player and per-team scores from the server, and the board drawn while the score key is held.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/player_records.h"
#include "hud/hud_base.h"

// One team slot, 1 to the number of teams.
struct TeamScoreInfo {
  char name[16];
  int16_t frags;
  int16_t deaths;
  int16_t players;    // players listed under it this drawing
  int32_t drawn;      // its rows are drawn already
  int32_t scoresSet;  // the server sent its frags; they are not summed from the players
  int32_t pingSum;
  int32_t teamNumber;
};

// One column, right edge to left edge.
struct ScoreboardColumn {
  int x;              // right edge
  int left;           // left edge
  const char* title;  // localised title, null when none
};

class CHudScoreboard : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void OnInitHUD() override;

  bool IsShown() const;
  void RefreshPlayerInfo();
  void DrawBoard();
  int DrawPlayerRows(float row, int indent, const char* team);
  void DrawTeamRows(float row);

  int HandleScoreInfoMsg(const char* name, int size, void* data);
  int HandleTeamScoreMsg(const char* name, int size, void* data);
  int HandleTeamInfoMsg(const char* name, int size, void* data);
  void CmdShowScoreboard2();

  int m_localPlayer = 0;                       // player number of the local player, 0 until found
  int m_numTeams = 0;                          // team slots in use
  uint8_t m_forced = 0;                        // "showscoreboard2" is in force
  uint8_t m_keyHeld = 0;                       // "+showscores" is held
  uint8_t m_background[4] = {0, 0, 0, 180};    // red, green, blue, alpha of the fill
  uint8_t m_border = 1;                        // the orange frame is drawn
  float m_forcedBox[4]{};                      // x start, x end, y start, y end as screen fractions
  CvarRecord* m_showPacketLoss = nullptr;      // cl_showpacketloss
  CvarRecord* m_showPlayerVersion = nullptr;   // cl_showplayerversion
  CvarRecord* m_showOnDeath = nullptr;         // cl_show_scoreboard_on_death
  int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;  // the box

  PlayerInfoRecord m_playerInfo[kMaxHudPlayers + 1]{};  // engine player information, 0 all zero
  TeamScoreInfo m_teams[kMaxHudPlayers + 1]{};

  // Columns of the drawing under way.
  enum { kPing, kDeaths, kScore, kAccount, kHealth, kStatus, kColumns };
  ScoreboardColumn m_columns[kColumns]{};
  int m_nameX = 0;      // name column's left edge
  int m_nameRight = 0;  // and its right limit

 private:
  int FindTeam(const char* name) const;
};
