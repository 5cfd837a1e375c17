// A full server for streamer-mode measurements: 64 current and 64 earlier names, and a 2 KiB chat text.
#pragma once

#include <string>

#include "core/entry_points.h"
#include "tests/testengine/test_engine.h"

// Names of 3 to 31 bytes; every fourth is the start of the one before it.
inline std::string StreamerWorldName(int player, bool earlier) {
  std::string name = (earlier ? "old" : "Nick") + std::to_string(player);
  int length = 3 + (player * 7) % 29;
  while (static_cast<int>(name.size()) < length) name += static_cast<char>('a' + (player + name.size()) % 26);
  name.resize(length);
  return name;
}

// Starts the HUD on the engine with streamer mode on for every name; returns the text to replace in.
inline std::string BuildStreamerWorld(CTestEngine& engine) {
  engine.Reset();
  engine.localPlayerIndex = 1;
  Initialize(&engine.table, kEngineTableVersion);
  HUD_GetRenderInterface(kRenderInterfaceVersion, &engine.render);
  HUD_MobilityInterface(&engine.mobile);
  HUD_Init();
  HUD_VidInit();
  engine.cvars.Set("orza_streamer_mode", "1");
  engine.cvars.Set("orza_streamer_names", "2");
  for (int player = 1; player <= 64; ++player) engine.SetPlayer(player, StreamerWorldName(player, true));
  HUD_Redraw(1.0f, 0);
  for (int player = 1; player <= 64; ++player) {
    std::string name = StreamerWorldName(player, false);
    if (player % 4 == 0) name = StreamerWorldName(player - 1, false) + "x";  // a longer name with a prefix
    engine.SetPlayer(player, name);
  }
  HUD_Redraw(1.1f, 0);
  std::string text;
  for (int i = 0; text.size() < 2047; ++i) {
    text += "^1";
    text += StreamerWorldName(1 + (i * 13) % 64, i % 3 == 0);
    text += ": gg well played, see you next round \xE2\x82\xAC ";
  }
  text.resize(2047);
  return text;
}
