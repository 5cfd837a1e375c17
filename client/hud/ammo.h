// The ammunition element: weapon records, selection, the ammunition numbers and the crosshair.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"
#include "hud/weapon_registry.h"

// What the dynamic crosshair hands to the crosshair drawing of a frame.
struct CrosshairValues {
  int length;
  float gap;
  int r, g, b;
  int alpha;
  int translucent;
};

class CHudAmmo : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Think() override;
  void Reset() override;

  int OnCurWeapon(const char* name, int size, void* data);
  int OnWeaponList(const char* name, int size, void* data);
  int OnWeapPickup(const char* name, int size, void* data);
  int OnHideWeapon(const char* name, int size, void* data);
  int OnAmmoX(const char* name, int size, void* data);
  int OnAmmoPickup(const char* name, int size, void* data);
  int OnItemPickup(const char* name, int size, void* data);

  void NextWeapon();
  void PrevWeapon();
  void CancelSelect();
  void AdjustCrosshair();
  int DrawAmmoBar(int x, int y, int width, int height, float fraction);
  void DrawSelectionMenu();
  void DrawSpriteCrosshair();
  void DrawDynamicCrosshair();
  bool DynamicCrosshairValues(CrosshairValues* out);  // false: none this frame
  // The next frame parses the colour and translucency variables again, whatever was parsed before.
  static void ForgetParsedCrosshairCvars();
  // The rectangle crosshair of the xhair_ variables, drawn in place of the line crosshair.
  void DrawCustomCrosshair();
  int OnBrass(const char* name, int size, void* data);

  float m_ammoFlash = 0.0f;
  HudWeaponInfo* m_currentWeapon = nullptr;
  int m_bucketSprite = -1;
  int m_selectionFrameSprite = -1;
  int m_crosshairAlpha = 200;
  int m_crosshairColor[3] = {50, 250, 50};
  int m_parsedColor[3] = {-1, -1, -1};
  int m_colorPreset = 0;
  int m_crosshairRefWidth = -1;
  float m_crosshairSpread = 0.0f;
  uint8_t m_crosshairTranslucent = 1;
  int m_lastShotCount = 0;
  SpriteHandle m_spriteCrosshair = 0;
  HudSpriteRect m_spriteCrosshairRect{};
  uint8_t m_spriteCrosshairColor[3]{};

  CvarRecord* m_pCvarHistoryTime = nullptr;  // hud_drawhistory_time
  CvarRecord* m_pCvarFastSwitch = nullptr;   // hud_fastswitch
  CvarRecord* m_pCvarColor = nullptr;        // cl_crosshair_color
  CvarRecord* m_pCvarTranslucent = nullptr;  // cl_crosshair_translucent
  CvarRecord* m_pCvarSize = nullptr;         // cl_crosshair_size
  CvarRecord* m_pCvarDynamic = nullptr;      // cl_dynamiccrosshair
  // The custom crosshair's variables, in registration order.
  struct XhairCvars {
    CvarRecord* enable;             // xhair_enable
    CvarRecord* gap;                // xhair_gap: added to the spread
    CvarRecord* size;               // xhair_size: bar length at 480 rows
    CvarRecord* thick;              // xhair_thick
    CvarRecord* pad;                // xhair_pad: outline width
    CvarRecord* dot;                // xhair_dot
    CvarRecord* t;                  // xhair_t: no top bar
    CvarRecord* dynamicScale;       // xhair_dynamic_scale
    CvarRecord* gapUseWeaponValue;  // xhair_gap_useweaponvalue
    CvarRecord* dynamicMove;        // xhair_dynamic_move
    CvarRecord* color;              // xhair_color: "r g b a"
    CvarRecord* additive;           // xhair_additive
  } m_xhair{};
};
