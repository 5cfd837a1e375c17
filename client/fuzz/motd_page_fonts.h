// DejaVu's files as the engine's font list, for the fuzz targets and benchmarks that lay pages out.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extensions/motd_settings.h"

inline const uint8_t* MotdFilesFontGet(int index, const char** name, int* size) {
  static const char* const names[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
  // Kept for the process, as the engine keeps its fonts.
  static const std::vector<std::string> bytes = [] {
    std::vector<std::string> out;
    for (const char* n : names) {
      std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + n, std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  if (index < 0 || index >= 3 || bytes[static_cast<size_t>(index)].empty()) return nullptr;
  *name = names[index];
  *size = static_cast<int>(bytes[static_cast<size_t>(index)].size());
  return reinterpret_cast<const uint8_t*>(bytes[static_cast<size_t>(index)].data());
}

inline MotdPageSettings MotdFilesSettings() {
  MotdPageSettings s;
  s.loadFile = [](const std::string&, std::vector<uint8_t>&) { return false; };
  s.print = [](const std::string&) {};
  s.fontGet = MotdFilesFontGet;
  s.fontSize = 16;
  s.viewportHeight = 600;
  s.screenWidth = 1920;
  s.screenHeight = 1080;
  return s;
}
