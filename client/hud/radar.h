// The radar: team mates, the bomb and the hostages around the local player, and the location name.
#pragma once

#include "core/engine/engine.h"
#include "core/player_records.h"
#include "hud/hud_base.h"

// The dropped or planted bomb, shown to the bomb side.
struct RadarBombInfo {
  float x, y, z;
  int32_t flashCount;
  float flashStart;  // the next toggle time
  float flashInterval;
  uint8_t flashPhase;
  int16_t planted;
  uint8_t pickedUp;
};

// A hostage, shown to the rescuing side; ids 1 to 24.
struct RadarHostageInfo {
  float x, y, z;
  float flashInterval;
  float flashStart;  // the next toggle time
  uint8_t dead;
  uint8_t flashPhase;
  int32_t flashCount;
};

constexpr int kRadarHostages = 25;

class CHudRadar : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  void OnInitHUD() override;
  void Shutdown() override;

  int HandleRadarMsg(const char* name, int size, void* data);
  int HandleHostageKMsg(const char* name, int size, void* data);
  int HandleHostagePosMsg(const char* name, int size, void* data);
  int HandleBombDropMsg(const char* name, int size, void* data);
  int HandleBombPickupMsg(const char* name, int size, void* data);
  int HandleLocationMsg(const char* name, int size, void* data);

  struct Offset {
    float x, y, z;  // radar pixels; z the height difference, local minus target
  };
  Offset WorldToRadar(const float origin[3], const float target[3], const float angles[3]) const;
  void DrawBlip(const Offset& at, int r, int g, int b);
  void DrawTexturedDot(float x, float y, float size, int r, int g, int b, int texture);
  // Advances a blink; true while the mark shows.
  template <class Record>
  static bool FlashStep(Record& record, float time) {
    if (record.flashCount == 0) return true;
    if (time > record.flashStart) {
      --record.flashCount;
      record.flashPhase = !record.flashPhase;
      record.flashStart += record.flashInterval;
    }
    return record.flashPhase != 0;
  }

  struct Sprite {
    int index = -1;
    SpriteHandle handle = 0;
    HudSpriteRect rect{};
  };
  Sprite m_radar, m_opaque;
  CvarRecord* m_pCvarRadarType = nullptr;
  int m_textured = 0;
  int m_texturesMade = 0;
  int m_crossTexture = 0, m_tTexture = 0, m_flippedTTexture = 0;
  int m_radius = 0;
  RadarBombInfo m_bomb{};
  RadarHostageInfo m_hostages[kRadarHostages]{};

 private:
  void DrawLocation(const HudPlayerRecord& me);
};
