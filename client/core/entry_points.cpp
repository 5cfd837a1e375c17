// Hand-over of the engine's tables and interfaces, HUD start-up, per-frame and shutdown entry points.
#include "core/entry_points.h"

#include <cstdio>

#include "core/localize.h"
#include "core/particles/weather.h"
#include "core/pending.h"
#include "core/studio/studio_renderer.h"
#include "core/touch_buttons.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "prediction/weapon_events.h"

// Connects the library to the engine and forwards the engine's start-up, frame, drawing and
// shutdown calls to the HUD, menu, voice, weather and particle code. F hands out the table of
// entry points; Initialize then copies the engine's own table into g_bridge, which the later calls
// test through engineHeld before they do any work with it. HUD_Init obtains the menu and starts
// input and HUD, and HUD_VidInit resets what depends on the video mode or level. The particle
// manager lives from Initialize to HUD_Shutdown, and its users check it for null.
IParticleMan* g_particleMan = nullptr;  // created by Initialize, deleted by HUD_Shutdown

namespace {

constexpr int kMinimumEngineBuild = 4190;

}  // namespace

// The initialiser is positional, so the order of the entries must match the fields of
// ClientFuncTable. Slots without work hold SharedEmptyOperation rather than null, which keeps the
// later entries in their places.
DM_EXPORT void F(ClientFuncTable* table) {
  if (!table) return;
  *table = ClientFuncTable{
      Initialize,
      HUD_Init,
      HUD_VidInit,
      HUD_Redraw,
      HUD_UpdateClientData,
      HUD_Reset,
      HUD_PlayerMove,
      HUD_PlayerMoveInit,
      HUD_PlayerMoveTexture,
      SharedEmptyOperation,
      SharedEmptyOperation,
      IN_MouseEvent,
      SharedEmptyOperation,
      SharedEmptyOperation,
      CL_CreateMove,
      CL_IsThirdPerson,
      CL_CameraOffset,
      KB_Find,
      CAM_Think,
      V_CalcRefdef,
      HUD_AddEntity,
      HUD_CreateEntities,
      HUD_DrawNormalTriangles,
      HUD_DrawTransparentTriangles,
      HUD_StudioEvent,
      HUD_PostRunCmd,
      HUD_Shutdown,
      HUD_TxferLocalOverrides,
      HUD_ProcessPlayerState,
      HUD_TxferPredictionData,
      Demo_ReadBuffer,
      HUD_ConnectionlessPacket,
      HUD_GetHullBounds,
      HUD_Frame,
      HUD_Key_Event,
      HUD_TempEntUpdate,
      HUD_GetUserEntity,
      HUD_VoiceStatus,
      HUD_DirectorMessage,
      HUD_GetStudioModelInterface,
      SharedEmptyOperation,
      HUD_GetPlayerTeam,
      nullptr,
  };
}

DM_EXPORT int Initialize(EngineFuncTable* engine, int version) {
  // A wrong version is refused before anything is copied, because the layout of the table could
  // then differ from EngineFuncTable.
  if (version != kEngineTableVersion || !engine) return 0;
  // The table is copied by value, so later calls read g_bridge.engine and not the caller's
  // pointer.
  g_bridge.engine = *engine;
  g_bridge.engineHeld = true;
  ExtLookup_Forget();  // a new engine: nothing looked up through the old one stays
  Weather_ForgetCvars();
  g_bridge.gameMenu = nullptr;  // the game menu is an object of the old engine
  EngineFuncTable& e = Engine();

  e.registerCvar("cl_oldtouchmenus", "0", 17);
  int build = 0;
  const char* hostVersion = e.cvarString("host_ver");
  // The build is this engine's: without a number it is 0, whatever an earlier engine reported.
  if (!hostVersion || std::sscanf(hostVersion, "%d", &build) != 1) build = 0;
  g_bridge.buildNumber = build;
  HookWeaponEvents();

  // Initialize can run again without a shutdown between, so the earlier manager is destroyed
  // before its pointer is overwritten. On the first run the pointer passed here is null.
  ParticleMan_Destroy(g_particleMan);
  g_particleMan = ParticleMan_Create();
  if (g_particleMan) g_particleMan->Start(&g_bridge.engine);
  return 1;
}

DM_EXPORT int HUD_GetRenderInterface(int version, RenderInterface* render) {
  if (version != kRenderInterfaceVersion || !render) return 0;
  g_bridge.render = *render;
  g_bridge.renderHeld = true;
  // Compares the number that Initialize parsed from host_ver, so Initialize has to run first.
  // Build 4190 itself passes; a lower one shows the message, but the interface stays held and the
  // result is still 1.
  if (g_bridge.buildNumber < kMinimumEngineBuild)
    ShowErrorBox("Fornax3D Grell version check failed!\nPlease update your Fornax3D Grell!\n");
  return 1;
}

// Success is 0 and a version mismatch is 1, the reverse of Initialize and HUD_GetRenderInterface.
// A null pointer is reported as version 0.
DM_EXPORT int HUD_MobilityInterface(MobileInterface* mobile) {
  int version = mobile ? mobile->version : 0;
  if (version != kMobileInterfaceVersion) {
    if (g_bridge.engineHeld)
      Engine().conPrintf("Client Error: Mobile API version mismatch. Got: %i, want: %i\n", version,
                         kMobileInterfaceVersion);
    ShowErrorBox("Fornax3D Android version check failed!\nPlease update your Fornax3D Android!\n");
    return 1;
  }
  g_bridge.mobileFlag = kMobileInterfaceVersion;
  g_bridge.mobile = *mobile;
  // The reset goes through the copy just stored, and comes before the default buttons are added so
  // that it does not act on them.
  g_bridge.mobile.resetDefaultButtons();
  AddDefaultTouchButtons();
  return 0;
}

DM_EXPORT void HUD_Init() {
  if (!g_bridge.engineHeld) return;
  EngineFuncTable& e = Engine();
  // A menu found earlier is kept when HUD_Init runs again; Initialize clears it for a new engine.
  // If none can be obtained, start-up goes on with a null menu.
  if (!g_bridge.gameMenu) {
    if (MobileHeld() && g_bridge.mobile.getNativeObject) {
      auto factory = reinterpret_cast<NativeFactoryFn>(g_bridge.mobile.getNativeObject("MenuFactory"));
      if (factory) g_bridge.gameMenu = static_cast<IGameMenu*>(factory("GameMenuExports001", nullptr));
    }
    if (!g_bridge.gameMenu) {
      const char* error = "Error: native object \"MenuFactory\" is unavailable\n";
      e.conPrintf("%s", error);
      if (MobileHeld() && g_bridge.mobile.printWarning) g_bridge.mobile.printWarning(error);
    }
  }
  Input_Init();
  g_hud.Init();
  // The menu receives the address of this library's CreateInterface, through which it can ask for
  // interfaces by name.
  if (g_bridge.gameMenu && !g_bridge.gameMenu->Init(reinterpret_cast<void*>(&CreateInterface)))
    e.conPrintf("Warning: Menu initialization failed\n");
}

DM_EXPORT int HUD_VidInit() {
  if (!g_bridge.engineHeld) return 1;
  g_studioRenderer.ForgetVerdicts();
  g_hud.VidInit();
  if (g_particleMan) {
    g_particleMan->ClearAll();
    Weather_VideoRestart();
  }
  return 1;
}

DM_EXPORT int HUD_Redraw(float time, int intermission) {
  if (g_bridge.engineHeld) g_hud.Redraw(time, intermission);
  return 1;
}

DM_EXPORT void HUD_Reset() {
  if (g_bridge.engineHeld) g_hud.ResetElements();
}

DM_EXPORT int HUD_UpdateClientData(ClientDataRecord* data, float time) {
  SharedEmptyOperation();
  if (g_bridge.engineHeld && data) g_hud.UpdateClientData(data, time);
  return 1;
}

DM_EXPORT void HUD_Frame(double time) {
  if (!g_bridge.engineHeld) return;
  // The cursor is passed on only while the menu is open; voice status runs every frame either way.
  if (IGameMenu* menu = g_bridge.gameMenu; menu && menu->IsOpen()) {
    int x = 0, y = 0;
    Engine().mousePosition(&x, &y);
    menu->SetCursorPos(x, y);
  }
  g_voiceStatus.Frame(time);
}

DM_EXPORT void HUD_Shutdown() {
  if (!g_bridge.engineHeld) return;
  g_hud.ShutdownElements();
  Input_Shutdown();
  Localize_Shutdown();
  Weather_ClearLists();
  ParticleMan_Destroy(g_particleMan);
  // Cleared because HUD_DrawTransparentTriangles tests this pointer and a later Initialize passes
  // it to ParticleMan_Destroy again, which would otherwise delete the same object twice.
  g_particleMan = nullptr;
  ParticleRegistry_Destroy();
}

DM_EXPORT void HUD_VoiceStatus(int entity, int talking) {
  if (!g_bridge.engineHeld) return;
  // The engine's client count may exceed the HUD's records.
  if (entity >= 1 && entity <= Engine().maxClients()) {
    if (HudPlayerRecord* record = HudPlayer(entity)) {
      // The large count keeps the radar mark flashing for as long as the player talks; the stop
      // call sets it back to 0.
      record->radar.flashCount = talking ? 99999 : 0;
      record->radar.flashStart = talking ? g_hud.m_time : -1.0f;
    }
  }
  // Runs for every entity number, also those outside the client range that have no HUD record.
  g_voiceStatus.UpdateSpeakerStatus(entity, talking ? 1 : 0);
}

DM_EXPORT void HUD_DirectorMessage(int size, void* data) {
  if (g_bridge.engineHeld) SpectatorDirectorMessage(size, data);
}

DM_EXPORT int HUD_ConnectionlessPacket(const NetAddress* from, const char* text, char* reply, int* replySize) {
  if (replySize) *replySize = 0;
  return 0;
}

DM_EXPORT EntityRecord* HUD_GetUserEntity(int index) { return nullptr; }

DM_EXPORT void HUD_DrawNormalTriangles() {
  if (g_bridge.engineHeld) DrawOverviewScene();
}

DM_EXPORT void HUD_CreateEntities() {
  if (g_bridge.engineHeld) g_voiceStatusHud.CreateEntities();
}

DM_EXPORT void HUD_DrawTransparentTriangles() {
  if (!g_bridge.engineHeld) return;
  // Works on a copy, so the cvars override the fog for this call and leave m_fog unchanged. The
  // colour cvars are read whenever the density cvar exists, so all four pointers must be set
  // together.
  HudFogState fog = g_hud.m_fog;
  if (g_hud.m_pCvarFogDensity) {
    fog.density = g_hud.m_pCvarFogDensity->value;
    fog.color[0] = g_hud.m_pCvarFogR->value;
    fog.color[1] = g_hud.m_pCvarFogG->value;
    fog.color[2] = g_hud.m_pCvarFogB->value;
  }
  if (TriangleApi* tri = Engine().triangleApi) {
    tri->fogParams(fog.density, 0);
    // Fog of density 0.5 is on at water level 1 and off at 2. The call below is made in both
    // cases, so fog left on by an earlier frame is switched off.
    bool on = PredictionOutputs.waterLevel <= 1 && fog.density > 0.0f;
    tri->fog(fog.color, 100.0f, 2000.0f, on ? 1 : 0);
  }
  if (g_particleMan) {
    g_particleMan->UpdateAndDraw();
    Weather_Frame();
  }
}
