// The per-player records the HUD fills from its messages, indexed by player number 0..64 (0 is never a player);
// kept in the core, whose entry points, renderer and exports read them too.
#pragma once

#include <cstdint>

constexpr int kMaxHudPlayers = 64;

// What the radar keeps per player for its mark: one blink state, set by the radar, the radio and the voice entry.
struct RadarPlayerInfo {
  bool hasBomb;
  bool vip;
  int flashCount;       // blinks left; 99999 while the player talks
  float flashStart;     // HUD time of the next blink toggle; -1 when the player fell silent
  float flashInterval;  // half-period of a blink
  int flashPhase;       // the mark shows while set; 1 once a blinking has ended
};

struct HudPlayerRecord {
  int16_t frags;           // ScoreInfo
  int16_t deaths;          // ScoreInfo
  RadarPlayerInfo radar;   // ScoreAttrib's bomb and VIP bits, the radar blink
  float radarOrigin[3];    // Radar message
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
