// The HUD's per-player records, indexed by player number 0..64 (0 is never a player).
#pragma once

#include <cstdint>

constexpr int kMaxHudPlayers = 64;

struct HudPlayerRecord {
  int16_t frags;           // ScoreInfo
  int16_t deaths;          // ScoreInfo
  int32_t carriesBomb;     // status of the health element
  int32_t isVip;           // status of the health element
  float radarOrigin[3];    // Radar message
  int32_t blinkCount;      // radar blinks left; 99999 while the player talks
  float nextBlinkToggle;   // HUD time of the next blink toggle; -1 when the player fell silent
  float blinkInterval;     // half-period of a blink
  uint8_t blinkPhase;      // 1 once the blinking has ended
  int16_t thirdScore;      // third ScoreInfo value, stored only
  int16_t teamNumber;      // TeamInfo: 1, 2, 3 spectator, 0 other
  char teamName[16];       // TeamInfo; "SPECTATOR" for spectators and the unassigned
  uint8_t dead;            // ScoreAttrib
  float reportedUntil;     // time until which reportedHealth holds
  int32_t reportedHealth;  // health the status bar and spectator messages report
  char location[32];       // Location message
  int32_t health;          // -1 when not known
  int32_t account;         // -1 when not known
  int32_t hasDefuseKit;    // status of the health element
};

extern HudPlayerRecord g_hudPlayers[kMaxHudPlayers + 1];

// Null for a number outside 1..64.
HudPlayerRecord* HudPlayer(int player);
