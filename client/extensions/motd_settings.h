// What the message-of-the-day layout needs from the client, filled by the panel for every layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/engine.h"

struct MotdPageSettings {
  // Reads a game file; true when it had at least one byte.
  std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)> loadFile;
  std::function<void(const std::string& text)> print;  // a console line
  ExtFontGetFn fontGet = nullptr;                      // the engine's ORZA_Font_Get, or none
  int32_t fontSize = 16;                               // default font size in pixels
  bool remoteContent = false;                          // pictures and style sheets may be downloaded
  std::string pageAddress;                             // base for relative references; may be empty
  int32_t viewportHeight = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
};
