// The kill feed and the text helper it shares with the chat.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

struct DeathNoticeRow {
  char killerName[64];
  char victimName[64];
  int sprite;  // 0: empty row, -1: the weapon has no sprite
  uint8_t suicide;
  uint8_t teamKill;
  uint8_t nonPlayerVictim;
  float expire;
  const float* killerColor;
  const float* victimColor;
  int headshot;
  uint8_t killerIsLocal;
  uint8_t victimIsLocal;
  int team;
};

constexpr int kDeathNoticeRows = 5;  // four shown, the fifth feeds the shifts
extern DeathNoticeRow deathNoticeRows[kDeathNoticeRows];
extern const float deathNoticeMaxTime;

class CHudDeathNotice : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void OnInitHUD() override;
  int OnDeathMsg(const char* name, int size, void* data);

  int m_skullSprite = -1;
  int m_headshotSprite = -1;
  CvarRecord* m_pCvarTime = nullptr;  // hud_deathnotice_time
};

// Draws a text in the HUD text mode or as a console string; returns the x after it.
int HudDrawTextAt(int x, int y, const char* text);
