// Up to four tinted icons the server names, stacked up from the middle of the left edge; the bomb blinks in a zone.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kStatusIcons = 4;
constexpr int kStatusIconNameSize = 24;  // 23 characters kept

struct StatusIconSlot {
  char name[kStatusIconNameSize];  // as the server named it
  SpriteHandle sprite;             // 0: a free slot
  HudSpriteRect rect;              // the sprite's frame rectangle
  uint8_t red, green, blue;        // the server's tint
};

class CHudStatusIcons : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int OnStatusIcon(const char* name, int size, void* data);

  // Shows or recolours an icon; a fifth name takes slot 0. Leaves the draw bit alone.
  void ShowIcon(const char* name, int r, int g, int b);
  void HideIcon(const char* name);

  StatusIconSlot m_icons[kStatusIcons]{};
};
