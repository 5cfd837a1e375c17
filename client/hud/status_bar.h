// The status line near the bottom: a conditional format over eight server values, with names, teams and numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine/engine.h"
#include "hud/hud_base.h"

constexpr int kStatusValues = 8;
constexpr size_t kStatusTextSize = 128;  // 127 characters

// What building a line needs from outside, so that it can be built and tested on its own.
struct StatusLineLookups {
  const char* (*playerName)(int player);        // null or empty: no such player
  const char* (*title)(const char* name);       // the engine title's text, null when there is none
  const float* (*teamColor)(int player);        // three floats
  void (*reportHealth)(int player, int value);  // "%i" reports a health for the player last named
};

// State a line carries from one build to the next.
struct StatusLineState {
  int statusPlayer;    // player last inserted with "%p"; in and out
  const float* color;  // the line's colour; set by a found "%p"
};

// Builds the line from an expanded format; out always ends with a 0 within outSize (at most 128).
// Returns the line's length.
size_t BuildStatusLine(const char* format, const int32_t values[kStatusValues], const StatusLineLookups& lookups,
                       StatusLineState& state, char* out, size_t outSize);

extern const float kStatusDefaultColor[3];

class CHudStatusBar : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int OnStatusText(const char* name, int size, void* data);
  int OnStatusValue(const char* name, int size, void* data);
  // m_statusString from m_statusText and the values.
  void BuildStatusLine();

  char m_statusText[kStatusTextSize]{};              // the line's format text, at most 127 characters
  char m_statusString[kStatusTextSize]{};            // the built line
  int32_t m_statusValues[kStatusValues]{};           // the status values the format's conditions test
  const float* m_statusColor = kStatusDefaultColor;  // the default colour or the last named player's team
  int32_t m_reparse = 0;             // not 0: the line is rebuilt from m_statusText before the next draw
  CvarRecord* m_centerId = nullptr;  // hud_centerid
};
