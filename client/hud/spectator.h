// The spectator HUD: modes, targets, buttons, the spec_ commands, director messages and the map overview.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kOverviewIcons = 128;
constexpr int kNameLabels = 64;  // one per player index 1..64
constexpr int kDirectorTexts = 8;
constexpr int kDirectorTextSize = 128;

// What an overview file says about a map; the defaults hold for anything it leaves out.
struct OverviewLayout {
  char map[64];        // level name it was loaded for
  float origin[3];     // centre of the picture
  float zoom;          // 1.0
  int32_t rotated;     // 0: the picture's rows run along y
  int32_t insetX;      // inset rectangle on a 640 x 480 screen
  int32_t insetY;      //
  int32_t insetWidth;  //
  int32_t insetHeight;
  int32_t layers;   // 0 or 1
  char image[255];  // the layer's picture
  float height;     // the layer's height in the world
};

// An icon drawn on the overview; the slot is free while entity is null.
struct OverviewIcon {
  SpriteHandle sprite;
  EntityRecord* entity;  // the engine's record, not ours
  double expiry;         // client seconds
};

// Where a player's name goes on the screen, worked out in the triangle pass.
struct NameLabel {
  float x, y;
  float shown;  // -1 hidden, 1 shown
};

// The twelve overview sprites, in load order.
enum OverviewSprite {
  kIconPlayer,
  kIconPlayerBlue,
  kIconPlayerRed,
  kIconPlayerDead,
  kIconPlayerVip,
  kIconPlayerBomb,
  kIconTile,
  kIconBeam,
  kIconCamera,
  kIconBomb,
  kIconBackpack,
  kIconHostage,
  kOverviewSprites
};

class CHudSpectator : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  void OnInitHUD() override;

  void DirectorMessage(int size, void* data);
  void OnButtonsPressed(int bits);
  void OnButtonsReleased(int bits);
  void ChangeModes(int main, int inset);
  void CycleTarget(int reverse);
  bool IsLivePlayer(int index);
  int InsetMode() const;

  // Commands with arguments.
  void CmdSpecMode();
  void CmdSpecPip();
  void CmdSpecHelp();
  void CmdSpecDecal();

  // The overview.
  bool LoadOverview();
  void LoadOverviewImage();  // the layer's picture, after LoadOverview
  void ClearOverview();      // layout to its defaults and no map name, icons and labels emptied
  void DrawOverviewScene();
  bool TrackOverviewEntity(int type, EntityRecord* entity, const char* modelName);
  bool AddOverviewIcon(SpriteHandle sprite, EntityRecord* entity, double expiry);
  void AddDeadPlayerIcon(int player);
  void DrawOverviewNames();

  CvarRecord* m_drawNames = nullptr;     // spec_drawnames_internal
  CvarRecord* m_drawCone = nullptr;      // spec_drawcone_internal
  CvarRecord* m_drawStatus = nullptr;    // spec_drawstatus_internal
  CvarRecord* m_autoDirector = nullptr;  // spec_autodirector_internal
  CvarRecord* m_sayText = nullptr;       // hud_saytext_internal
  CvarRecord* m_pip = nullptr;           // spec_pip_internal
  float m_lastAutoDirector = 0.0f;       // value Draw saw last

  int32_t m_directorPrimary = 0;  // director's targets, as the last command 2 gave them
  int32_t m_directorSecondary = 0;
  char m_texts[kDirectorTexts][kDirectorTextSize]{};  // director titles, a ring
  HudTitleMessage m_titles[kDirectorTexts]{};         // each shows its text buffer
  int m_textIndex = 0;                                // next ring record

  float m_nextInput = 0.0f;  // client time from which a button counts again
  float m_zoomSpeed = 0.0f;  // free overview: per frame
  float m_moveSpeed = 0.0f;

  OverviewLayout m_layout{};
  ModelRecord* m_image = nullptr;  // the layer's picture, null when none
  OverviewIcon m_icons[kOverviewIcons]{};
  NameLabel m_labels[kNameLabels + 1]{};  // by player index; 0 unused
  SpriteHandle m_sprites[kOverviewSprites]{};
  float m_savedClear = 0.0f;  // gl_clear before the overview forced it
  bool m_clearSaved = false;

 private:
  void DrawMap(float k);
  void DrawIconsAndCone(float k);
  void ExpireIcons(double now);
  bool OverviewInThisPass() const;
  void PlaceCamera(const float* origin, const float* angles);
};

// The camera spot from the map's entity text: 1 when an entity of that class is found.
int UTIL_FindEntityInMap(const char* className, float* origin, float* angles);
// Reads an entity text; split out so the text need not come from the engine.
int FindEntityInText(const char* text, const char* className, float* origin, float* angles);

// What the entry points and other modules call.
bool TrackOverviewEntity(int type, EntityRecord* entity, const char* modelName);
bool AddOverviewIcon(SpriteHandle sprite, EntityRecord* entity, double expiry);  // false: no slot free
void DrawOverviewScene();
void SpectatorDirectorMessage(int size, void* data);
