// The HUD's per-player records, indexed by player number 0..64.
#pragma once

#include <cstdint>

constexpr int kMaxHudPlayers = 64;

struct HudPlayerRecord {
  int16_t teamNumber;     // 1, 2 or other
  char teamName[16];      // "SPECTATOR" for spectators
  int32_t dead;           // ScoreAttrib bit 1
  int32_t health;         // last known health
  int32_t money;          // last known account
  int32_t blinkCount;     // 99999 while the player talks, 0 otherwise
  float nextBlinkToggle;  // HUD time talking began, -1 when not talking
  char location[32];      // last location text
};

extern HudPlayerRecord g_hudPlayers[kMaxHudPlayers + 1];

// Null for a number outside 1..64.
HudPlayerRecord* HudPlayer(int player);
