// The default touch buttons offered to the mobile interface.
#pragma once

struct TouchButtonRow {
  const char* name;
  const char* texture;
  const char* command;
  float x1, y1, x2, y2;  // fractions of the screen
  int mode;
  float ratio;
  int flags;
};

constexpr int kDefaultTouchButtons = 34;
extern const TouchButtonRow kTouchButtons[kDefaultTouchButtons];

// Adds every default button, in table order, through the held mobile interface.
void AddDefaultTouchButtons();
