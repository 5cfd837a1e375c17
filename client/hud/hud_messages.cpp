// The user messages that belong to the HUD manager itself.
#include <cstring>

#include "core/bridge.h"
#include "core/game_path.h"
#include "core/msg_reader.h"
#include "core/pending.h"
#include "core/player_records.h"
#include "core/studio/studio_renderer.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"

// Turns the HUD manager's own messages into state: some values stay in CHud, while field of view,
// fog and server name go to g_client for other layers to read. InitHUD and ResetHUD are the broad
// ones: the first clears player records, fog, weather and prediction state, the second resets the
// elements and zoom and looks up the map name and shell models again.
int CHud::MsgFunc_Logo(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_logoOn = msg.ReadByte();
  return 1;
}

int CHud::MsgFunc_GameMode(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_gameMode = msg.ReadByte();
  return 1;
}

void CHud::SetFovFromMessage(int fov) {
  float defaultFov = g_client.cvars.defaultFov ? g_client.cvars.defaultFov->value : 90.0f;
  int d = static_cast<int>(defaultFov);
  // A message value of 0 means the default view, but lastFov below keeps the raw 0.
  g_client.fov = fov ? fov : d;
  g_client.lastFov = static_cast<float>(fov);
  // Zero sensitivity stands for no zoom. Testing d here also keeps the division below from
  // dividing by zero.
  if (g_client.fov == d || d == 0) {
    g_client.zoomSensitivity = 0.0f;
  } else {
    float ratio = g_client.cvars.zoomRatio ? g_client.cvars.zoomRatio->value : 1.2f;
    // Slows the mouse in step with the zoom: view 40 of 90, sensitivity 3 and ratio 1.2 give 1.6.
    g_client.zoomSensitivity =
        static_cast<float>(fov) / static_cast<float>(d) * Engine().cvarFloat("sensitivity") * ratio;
  }
}

int CHud::MsgFunc_SetFOV(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  SetFovFromMessage(msg.ReadByte());
  return 1;
}

int CHud::MsgFunc_Concuss(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_concussion = msg.ReadByte();
  if (m_concussion) m_statusIcons.ShowIcon("dmg_concuss", 255, 160, 0);
  else m_statusIcons.HideIcon("dmg_concuss");
  return 1;
}

int CHud::MsgFunc_ServerName(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string name = msg.ReadString();
  // Longer names are cut to leave room for the terminator, which memcpy does not add.
  size_t n = name.size() < kServerNameSize - 1 ? name.size() : kServerNameSize - 1;
  std::memcpy(g_client.serverName, name.data(), n);
  g_client.serverName[n] = '\0';
  return 1;
}

int CHud::MsgFunc_ShadowIdx(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  // A message too short for a four-byte index sets -1 instead.
  g_studioRenderer.SetShadowSprite(size >= 4 ? msg.ReadLong() : -1);
  return 1;
}

int CHud::MsgFunc_ViewMode(const char*, int, void*) {
  CAM_LeaveThirdPerson();
  return 1;
}

int CHud::MsgFunc_Fog(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  g_client.fog = ClientFog{};
  for (float& c : g_client.fog.color) c = static_cast<float>(msg.ReadByte());
  uint32_t bits = 0;
  // The density is a float sent as four bytes, lowest first. Its bits are rebuilt and copied
  // unchanged, not converted: 00 00 80 3F becomes 0x3F800000, which is 1.0.
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(msg.ReadByte()) << (8 * i);
  std::memcpy(&g_client.fog.density, &bits, sizeof bits);
  // This one pointer decides for all four fog cvars, here and in InitHUD.
  if (g_client.cvars.fogDensity) {
    EngineFuncTable& e = Engine();
    e.setCvarFloat("cl_fog_density", g_client.fog.density);
    e.setCvarFloat("cl_fog_r", g_client.fog.color[0]);
    e.setCvarFloat("cl_fog_g", g_client.fog.color[1]);
    e.setCvarFloat("cl_fog_b", g_client.fog.color[2]);
  }
  return 1;
}

int CHud::MsgFunc_InitHUD(const char*, int, void*) {
  // Cleared before the elements: the scoreboard marks health and account as not known.
  std::memset(g_hudPlayers, 0, sizeof g_hudPlayers);
  // Runs in list order, through the virtual call, so hidden elements are told as well.
  for (HudElementNode* node = m_elementList; node; node = node->next) node->element->OnInitHUD();
  g_client.fog = ClientFog{};
  if (g_client.cvars.fogDensity) {
    EngineFuncTable& e = Engine();
    e.setCvarFloat("cl_fog_density", 0.0f);
    e.setCvarFloat("cl_fog_r", 0.0f);
    e.setCvarFloat("cl_fog_g", 0.0f);
    e.setCvarFloat("cl_fog_b", 0.0f);
  }
  Weather_NewMap();
  PredictionOutputs.freezeFlag = 0;
  // Called without a null test, so the prediction layer must have filled its hooks before the
  // first InitHUD.
  g_hudPrediction.newLevel();
  return 1;
}

int CHud::MsgFunc_ResetHUD(const char*, int, void*) {
  ResetElements();
  g_client.zoomSensitivity = 0.0f;

  EngineFuncTable& e = Engine();
  char map[64] = "";
  char prefix[64] = "";
  SplitLevelName(e.levelName(), map, sizeof map, prefix, sizeof prefix);
  e.setCvarString("dkcl_currentmap", map);
  e.setCvarString("dkcl_mapprefix", prefix);

  // Model indices depend on what the level has loaded, so they are looked up again here; without
  // the event interface the old ones stay.
  if (EventApi* events = e.eventApi) {
    g_client.rifleShell = events->modelIndex("models/rshell.mdl");
    g_client.pistolShell = events->modelIndex("models/pshell.mdl");
    g_client.shotgunShell = events->modelIndex("models/shotgunshell.mdl");
  }
  return 1;
}
