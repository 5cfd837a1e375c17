// The health, damage, flashlight and geiger elements.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

struct DamageTile {
  float expire;  // HUD time
  float start;   // HUD time
  int x;
  int y;  // 0: not placed
};

constexpr int kDamageTypes = 12;

class CHudHealth : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  bool IsDead() const { return m_iHealth <= 0; }

  int OnHealth(const char* name, int size, void* data);
  int OnDamage(const char* name, int size, void* data);
  int OnScoreAttrib(const char* name, int size, void* data);
  int OnClCorpse(const char* name, int size, void* data);
  int OnHealthInfo(const char* name, int size, void* data);
  int OnAccount(const char* name, int size, void* data);

  int m_iHealth = 100;  // the local player's health, above 0 while alive
  int m_firstDamageIcon = 0;
  int m_crossSprite = -1;
  float m_pain[4]{};  // front, right, back, left
  float m_healthFlash = 0.0f;
  SpriteHandle m_painSprite = 0;
  float m_painPos[4][2]{};
  DamageTile m_damageTiles[kDamageTypes]{};
  int m_damageBits = 0;
  int m_statusPlayer = 0;  // kept for the status bar

 private:
  void UpdateTiles(float time, int bits);
  void DrawDamage(float time);
  void DrawPain();
};

class CHudFlashlight : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override { m_on = 0; }
  int OnFlashlight(const char* name, int size, void* data);
  int OnFlashBat(const char* name, int size, void* data);

  struct Sprite {
    int index;
    SpriteHandle handle;
    HudSpriteRect rect;
  };
  Sprite m_empty{}, m_full{}, m_beam{};
  float m_batteryFraction = 0.0f;
  int m_battery = 0;
  int m_on = 0;
  int m_iconWidth = 0;
};

class CHudGeiger : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  int OnGeiger(const char* name, int size, void* data);

  int m_range = 0;  // 4 x the message byte
};

extern int damageIconWidth;
extern int damageIconHeight;

// The corpse model path of a ClCorpse text, checked: never more than 63 characters.
void CorpseModelPath(const char* text, int team, char* out, int outSize);
