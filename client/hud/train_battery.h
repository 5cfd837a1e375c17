// The train speed and armour elements.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

class CHudTrain : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int OnTrain(const char* name, int size, void* data);

  SpriteHandle m_sprite = 0;  // "sprites/640_train.spr", 0 until loaded
  int m_position = 0;         // 0 none, else 1..255; frame position - 1 is drawn
};

class CHudBattery : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int OnBattery(const char* name, int size, void* data);
  int OnArmorType(const char* name, int size, void* data);

  struct Sprite {
    int index;            // HUD sprite index
    SpriteHandle handle;  // its sprite
    HudSpriteRect rect;   // its frame rectangle
  };
  enum { kSuitEmpty, kHelmetEmpty, kSuitFull, kHelmetFull };

  int m_armorType = 0;    // 0 suit, 1 suit with helmet
  Sprite m_sprites[4]{};  // in the order of the enum
  int m_armor = 0;        // armour value from Battery
  float m_fade = 0.0f;    // 100 after a change, falls to 0
  int m_fullHeight = 0;   // height of the "suit_full" rectangle
};
