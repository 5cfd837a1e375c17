// The engine's tables and interfaces as the library keeps them for its lifetime.
#pragma once

#include "core/engine/engine.h"

#define DM_EXPORT extern "C" __attribute__((visibility("default")))

// Every call into the engine goes through these copies, never through cached
// function pointers: the extension layer may replace entries of the kept table.
struct CEngineBridge {
  EngineFuncTable engine{};        // copied whole by Initialize
  bool engineHeld = false;         // Initialize accepted version 7
  RenderInterface render{};        // copied whole by HUD_GetRenderInterface
  bool renderHeld = false;         // version 37 was accepted
  MobileInterface mobile{};        // copied whole by HUD_MobilityInterface
  int mobileFlag = 0;              // 0 until version 2 was accepted, then 2
  StudioEngineInterface studio{};  // copied whole by HUD_GetStudioModelInterface
  bool studioHeld = false;         // version 1 was accepted
  int buildNumber = 0;             // from "host_ver", 0 when unknown
  IGameMenu* gameMenu = nullptr;   // the engine's game menu, never released
};

extern CEngineBridge g_bridge;

inline EngineFuncTable& Engine() { return g_bridge.engine; }
inline StudioEngineInterface& Studio() { return g_bridge.studio; }
inline bool RenderHeld() { return g_bridge.renderHeld; }
inline bool MobileHeld() { return g_bridge.mobileFlag == kMobileInterfaceVersion; }

// Shows an error box when the render interface is held; nothing otherwise.
void ShowErrorBox(const char* text);
