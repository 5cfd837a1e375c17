// The studio interface exchanged with the engine, and the one renderer object behind its two entries.
#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/load_order.h"
#include "core/studio/studio_renderer.h"

// Trades function tables with the engine: it receives two plain functions that forward each draw
// to the one renderer object, and its own studio functions are kept in the bridge.
CGameStudioModelRenderer g_studioRenderer DM_LOAD_ORDER(DM_ORDER_STUDIO_RENDERER);

namespace {
int StudioRenderEntity(int flags) { return g_studioRenderer.RenderEntity(flags); }
int StudioRenderPlayer(int flags, EntityStateRecord* player) { return g_studioRenderer.RenderPlayer(flags, player); }
ClientStudioInterface g_clientStudio{kStudioInterfaceVersion, StudioRenderEntity, StudioRenderPlayer};
}  // namespace

DM_EXPORT int HUD_GetStudioModelInterface(int version, ClientStudioInterface** out, StudioEngineInterface* studio) {
  // A mismatch returns 0 before anything is written.
  if (version != kStudioInterfaceVersion || !out || !studio) return 0;
  *out = &g_clientStudio;
  // Stored before InitRenderer, which calls the engine's studio functions at once.
  g_bridge.studio = *studio;
  g_bridge.studioHeld = true;
  g_studioRenderer.InitRenderer();
  return 1;
}
