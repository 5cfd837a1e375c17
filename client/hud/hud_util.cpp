// Small services of the HUD manager: colours, folder and level names, field of view, build number.
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/build_info.h"
#include "core/demo.h"
#include "core/player_records.h"
#include "hud/hud.h"

// Turns text, player records, engine state and the build date into plain values for the HUD. The
// helpers are independent of one another, and poor input gets a fallback instead of an error: a
// colour without three numbers becomes 0xFFA000, a player without a record gets the last team
// colour, and an absent folder name matches nothing.
int ParseHudColor(const char* text) {
  int c[3];
  if (!text || std::sscanf(text, "%d %d %d", &c[0], &c[1], &c[2]) != 3) return 0xFFA000;
  for (int& v : c) {
    if (v < 1) v = 0;
    if (v > 255) v = 255;
  }
  return (c[0] << 16) | (c[1] << 8) | c[2];
}

const float* GetClientTeamColor(int player) {
  static const float kColors[4][3] = {
      {1.0f, 0.25f, 0.25f},  // team 1
      {0.6f, 0.8f, 1.0f},    // team 2
      {0.0f, 1.0f, 0.0f},    // team 4
      {0.8f, 0.8f, 0.8f},    // anyone else
  };
  const HudPlayerRecord* record = HudPlayer(player);
  int team = record ? record->teamNumber : 0;
  switch (team) {
    case 1: return kColors[0];
    case 2: return kColors[1];
    case 4: return kColors[2];
    default: return kColors[3];
  }
}

bool IsGameFolder(const char* name) {
  const char* dir = Engine().gameDirectory();
  if (!dir || !*dir || !name) return false;
  const char* last = dir;
  for (const char* p = dir; *p; ++p) {
    if (*p == '/' || *p == '\\') last = p + 1;
  }
  const char* dot = std::strrchr(last, '.');
  size_t length = dot ? static_cast<size_t>(dot - last) : std::strlen(last);
  // The last path part up to its final dot is compared without regard to case, so "games/abc.old"
  // matches "ABC". The length test keeps a mere prefix from matching.
  return length == std::strlen(name) && strncasecmp(last, name, length) == 0;
}

float GetDemoFov() {
  if (DemoApi* demo = Engine().demoApi) {
    if (demo->isRecording()) Demo_WriteBuffer(kDemoRecordFov, sizeof(float), &g_client.lastFov);
    // During playback the recorded value replaces lastFov itself, so it remains there after this
    // call.
    if (demo->isPlayingBack()) g_client.lastFov = g_demoFov;
  }
  return g_client.lastFov;
}

int ComputeBuildNumber(const char* date) {
  static const char* const kMonths[11] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov"};
  static const int kDays[11] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
  if (!date || std::strlen(date) < 8) return 0;
  int days = 0;
  int counted = 0;
  // December needs no entry: the loop then runs out with all eleven months added, 334 days.
  for (int m = 0; m < 11; ++m) {
    if (strncasecmp(date, kMonths[m], 3) == 0) break;
    days += kDays[m];
    ++counted;
  }
  days += std::atoi(date + 4) - 1;
  int year = std::atoi(date + 7);
  // The cast drops the fraction: for 2003, 102 * -365.25 is -37255.5, so 37255 days are added. The
  // leap day of the year itself is added below, once January and February have both passed.
  days -= static_cast<int>(static_cast<float>(year - 1901) * -365.25f);
  if ((year - 1900) % 4 == 0 && counted > 1) ++days;
  return days - 41940;
}

const char* BuildNumberText() {
  static char text[16];
  static bool done = false;
  if (!done) {
    std::snprintf(text, sizeof text, "%i", ComputeBuildNumber(BuildInfo_DateText()));
    done = true;
  }
  return text;
}
