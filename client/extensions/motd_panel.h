// The message-of-the-day page as the element drives it: for now it keeps the page's text.
#pragma once

#include <string>

struct MotdColor {
  int r;
  int g;
  int b;
};

class MotdPanel {
 public:
  void RegisterCvars() {}
  void Open(const std::string& text) {
    m_text = text;
    m_open = true;
  }
  void Reset() {
    m_text.clear();
    m_open = false;
  }
  void Draw() {}
  void UpdateCursor(int wanted) { m_cursorWanted = wanted; }
  void Shutdown() { Reset(); }

  std::string m_text;  // the whole message handed to the page
  bool m_open = false;
  int m_cursorWanted = 0;
};

// The console's colour from con_color, (255, 180, 0) until it parses.
MotdColor MotdPanel_ConsoleColor();
// 1 held, 0 not held, -1 when the name has no key number or the engine lacks the key functions.
int MotdInput_KeyHeldByName(const char* name);
