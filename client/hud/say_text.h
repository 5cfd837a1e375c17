// The chat area: five wrapped, coloured lines at the lower left that scroll up after a time.
#pragma once

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kChatLines = 5;
constexpr int kChatLineBytes = 1024;  // 1023 bytes and the terminator
constexpr int kChatFormats = 12;

// Line bytes that switch colour; every other byte, 2 included, is text.
constexpr char kChatColorDefault = 1;
constexpr char kChatColorSender = 3;
constexpr char kChatColorGreen = 4;

// Process-wide chat state. Line 5 is always empty and feeds line 4 when the lines move up.
extern char chatLines[kChatLines + 1][kChatLineBytes];  // line 0 is the top; an empty first byte marks a free line
extern const float* chatLineColors[kChatLines + 1];     // the sender's team colour, or null
extern float chatScrollTime;                            // HUD time at which the top line scrolls away
extern int chatTop;                                     // y of the top line
extern int chatLineHeight;                              // pixel height of a line

struct ChatFormat {
  char key[32];
  char format[64];
  int argumentCount;
  uint8_t shownToLiving;  // 0: dropped for a living player who is not spectating
};
extern const ChatFormat chatFormats[kChatFormats];

class CHudSayText : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void OnInitHUD() override;

  int OnSayText(const char* name, int size, void* data);
  // Adds a chat line; the length plays no part, the line is cut at 1023 bytes. Player -1 for none.
  void PrintLine(const char* text, int length, int player);

  CvarRecord* m_pCvarInternal = nullptr;  // hud_saytext_internal: 0 freezes the chat
  CvarRecord* m_pCvarTime = nullptr;      // hud_saytext_time: seconds before the top line scrolls away
  CvarRecord* m_pCvarEcho = nullptr;      // the extension layer's console-echo switch

 private:
  void WrapLine(int line);
  int DropTopLine();
  // Moves every line up one place; the top line is gone. Returns 1.
  int ScrollUp();
  void DrawLine(int line, int y);
};
