// The server's title messages: sixteen slots of fading, flickering or scanning texts, and the game title.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kTitleSlots = 16;
constexpr int kCustomMessages = 16;
constexpr int kTitleLineBytes = 511;  // a longer line goes on in the next drawn line

// Records this element fills itself; a record named "Custom" owns a heap copy of its text.
extern HudTitleMessage customMessages[kCustomMessages];
extern int customMessageIndex;  // the next record taken, 0 to 15

class CHudMessage : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;

  int OnHudText(const char* name, int size, void* data);
  int OnGameTitle(const char* name, int size, void* data);
  int OnHudTextPro(const char* name, int size, void* data);
  int OnHudTextArgs(const char* name, int size, void* data);

  // Shows a text (a title name, a "#" key or a free text) from `time` on; a hint not 0 gives the hint style.
  void AddToSlot(const char* text, float time, int hint);
  // Shows a record the caller owns, from now on; no duplicate or position checks.
  void AddRecord(HudTitleMessage* record);

  int LineX(float x, int width, int widest) const;
  int LineY(float y, int height) const;

  HudTitleMessage* m_messages[kTitleSlots]{};  // the record each slot shows, null when free
  float m_startTimes[kTitleSlots]{};           // HUD time each slot's message started
  float m_lastDrawTime = 0.0f;                 // HUD time of the last draw or message arrival
  HudTitleMessage* m_gameTitle = nullptr;      // the engine's "GAMETITLE" record
  float m_gameTitleTime = 0.0f;                // 0 when no title is shown
  int m_titleSprite1 = -1;                     // "title_tharn"
  int m_titleSprite2 = -1;                     // "title_wisk"

 private:
  // State of the message being drawn, valid during one DrawScan only.
  struct Scan {
    int lines;         // lines counted
    int widest;        // widest line but the last
    int width;         // width of the line being drawn
    int x, y;          // pen position
    int count;         // characters, newlines included
    int blend;         // fade blend, 0 full colour to 255 gone
    float fadeTime;    // time the fade-out starts
    float clock;       // effect 2: the next character's start; effect 1: the flicker mark
    bool flicker;      // effect 1 flickers this frame
    int r, g, b;       // colour of the current byte
    unsigned char at;  // current byte
  };

  void DrawScan(HudTitleMessage* record, float elapsed);
  void NextChar(const HudTitleMessage* record, float elapsed, int character);
  void DrawGameTitle();
  void EmptySlot(int slot);

  Scan m_scan{};
  bool m_titleDrawn = false;  // the game title drew this frame
};

// The number of characters HudDecodeChar completes in a text, newlines included.
int TitleCharacterCount(const char* text);
