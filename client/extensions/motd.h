// The message-of-the-day element and what the rest of the client asks of it.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "core/engine/engine.h"
#include "extensions/motd_panel.h"
#include "hud/hud_base.h"

class CHudMOTD : public CHudBase {
 public:
  CHudMOTD();
  ~CHudMOTD() override;
  int Init() override;
  int Draw(float time) override;
  void Think() override;
  void OnInitHUD() override;
  void Shutdown() override;

  int m_open = 0;                    // a message is on screen (the showing flag)
  int m_pageKind = 0;                // 1 the HTML page, else the text box; fixed at the first chunk
  float m_scroll = 0.0f;             // scroll offset of the text box
  uint8_t m_shown = 0;               // the message is on screen
  CvarRecord* m_hideMotd = nullptr;  // cl_hide_motd
  CvarRecord* m_type = nullptr;      // orza_motd_type
  CvarRecord* m_save = nullptr;      // orza_motd_save
  bool m_scoreboardHeld = false;     // the scoreboard key holds the game menu back
  int m_bits = 0;                    // bit 2: the page was drawn this frame

  std::unique_ptr<MotdPanel> m_panel;
  std::string m_text;  // the message assembled so far
  int m_lineCount = 0;
  int m_longestLine = 0;
  bool m_tooLarge = false;
  bool m_receiving = false;
  float m_lastChunkTime = 0.0f;

  void DrawTextBox();
};

// The element; the layer adds it to the HUD's list at start-up, after the HUD's own.
extern CHudMOTD g_motd;

constexpr size_t kMotdMaxBytes = 4194304;

int Motd_OnMessage(const char* name, int size, void* data);
void Motd_Close();
bool Motd_IsVisible();
void Motd_DumpToConsole(const char* text, size_t length, bool html);
void Motd_SaveToCache(const std::string& text);
bool Motd_WriteFile(const char* path, const std::string& text);
bool Motd_PrepareText();
void Motd_AfterOpen();
void Motd_MenuFrame();
// The local time a completed message is filed under; tests set their own clock.
using MotdClockFn = std::tm (*)();
void Motd_SetClock(MotdClockFn clock);

bool Motd_IsSuspended();
bool Motd_DeferMenu(int menuId);
// While the scoreboard key holds the menus back.
bool GameMenu_ScoreboardHeld();
bool MotdPanel_KeyEvent(int down, int key);
bool MotdPanel_BlocksLook();
