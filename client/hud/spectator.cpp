// The spectator HUD: modes, targets, buttons, the spec_ commands and the director's messages.
#include "hud/spectator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "core/view.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "hud/text_message.h"
#include "prediction/director_camera.h"

namespace {

// Runs spectating on the client: it picks the mode and target, places the camera and reacts to
// keys, spec_ commands and director messages. Most paths end in ChangeModes or CycleTarget, which
// act locally for a pure spectator and otherwise only send the request to the server.
// SpectatorState, DirectorCamera and OverviewMapView hold the shared result, and a raised changed
// flag announces a new camera position. Keys set the zoom and move speeds, and Draw applies them
// on each call until the keys are released. OnInitHUD has to reset the state before it asks for
// the starting mode.
CHudSpectator& Spectator() { return g_hud.m_spectator; }

// A variable that failed to register reads as 0, that is, off.
float Value(const CvarRecord* cvar) { return cvar ? cvar->value : 0.0f; }

bool DemoPlaying() {
  DemoApi* demo = Engine().demoApi;
  return demo && demo->isPlayingBack && demo->isPlayingBack() != 0;
}

// A toggle command: usage without an argument, "t" flips the variable, anything else is written as text.
void Toggle(const char* cvar, const char* usage) {
  EngineFuncTable& e = Engine();
  if (e.cmdArgc() <= 1) {
    e.conPrintf("%s", usage);
    return;
  }
  const char* arg = e.cmdArgv(1);
  if (!arg) arg = "";
  if (arg[0] == 't' && arg[1] == '\0') {
    // Any value other than 0 flips to 0, so 2 becomes 0 and the next "t" gives 1.
    e.setCvarFloat(cvar, e.cvarFloat(cvar) == 0.0f ? 1.0f : 0.0f);
  } else {
    e.setCvarString(cvar, arg);
  }
}

void SpecModeCommand() { Spectator().CmdSpecMode(); }
void SpecDecalCommand() { Spectator().CmdSpecDecal(); }
void SpecHelpCommand() { Spectator().CmdSpecHelp(); }
void SpecPipCommand() { Spectator().CmdSpecPip(); }
void SpecMenuCommand() { Toggle("spec_menu_internal", "usage:  spec_menu <0|1>\n"); }
void SpecDrawNamesCommand() { Toggle("spec_drawnames_internal", "usage:  spec_drawnames <0|1>\n"); }
void SpecDrawConeCommand() { Toggle("spec_drawcone_internal", "usage:  spec_drawcone <0|1>\n"); }
void SpecDrawStatusCommand() { Toggle("spec_drawstatus_internal", "usage:  spec_drawstatus <0|1>\n"); }
void HudSayTextCommand() { Toggle("hud_saytext_internal", "usage:  hud_saytext <0|1>\n"); }
void SpecAutoDirectorCommand() { Toggle("spec_autodirector_internal", "usage:  spec_autodirector <0|1>\n"); }

// A server's sound name stays a name inside the game's sound folder.
bool SafeSoundName(const char* name) {
  // Folders inside the name are allowed: "ambience/wind.wav" passes, while "../wind.wav" and
  // "/wind.wav" fail.
  return name[0] != '/' && !std::strstr(name, "..") && !std::strchr(name, '\\') && !std::strchr(name, ':');
}

// The jump key walks 2, 4, 3, 5, 6 and back to 2. Mode 1 leads into the ring at 2 but is not part
// of it.
int NextJumpMode(int mode) {
  switch (mode) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 3;
    case 3: return 5;
    case 5: return 6;
    default: return 2;
  }
}

}  // namespace

int CHudSpectator::Init() {
  EngineFuncTable& e = Engine();
  g_hud.RegisterElement(this);
  m_iFlags |= kHudDraw | kHudThink;
  m_nextInput = 0.0f;
  m_zoomSpeed = 0.0f;
  m_moveSpeed = 0.0f;
  DirectorCamera.changed = 0;
  ClearOverview();
  m_directorPrimary = 0;
  m_directorSecondary = 0;

  e.addCommand("spec_mode", SpecModeCommand);
  e.addCommand("spec_decal", SpecDecalCommand);
  e.addCommand("spec_help", SpecHelpCommand);
  e.addCommand("spec_menu", SpecMenuCommand);
  e.addCommand("spec_drawnames", SpecDrawNamesCommand);
  e.addCommand("spec_drawcone", SpecDrawConeCommand);
  e.addCommand("spec_drawstatus", SpecDrawStatusCommand);
  e.addCommand("hud_saytext", HudSayTextCommand);
  e.addCommand("spec_autodirector", SpecAutoDirectorCommand);
  e.addCommand("spec_pip", SpecPipCommand);

  m_drawNames = e.registerCvar("spec_drawnames_internal", "1", 0);
  m_drawCone = e.registerCvar("spec_drawcone_internal", "1", 0);
  m_drawStatus = e.registerCvar("spec_drawstatus_internal", "1", 0);
  m_autoDirector = e.registerCvar("spec_autodirector_internal", "1", 0);
  m_sayText = e.registerCvar("hud_saytext_internal", "1", 0);
  m_pip = e.registerCvar("spec_pip_internal", "1", 0);
  m_lastAutoDirector = 0.0f;

  // The chat variable is not part of this check; a failure there does not fail Init.
  if (!m_drawNames || !m_drawCone || !m_drawStatus || !m_autoDirector || !m_pip) {
    e.conPrintf("ERROR! Couldn't register all spectator variables.\n");
    return 0;
  }
  return 1;
}

int CHudSpectator::InsetMode() const { return ExtFiniteToInt(Value(m_pip), 1); }

void CHudSpectator::OnInitHUD() {
  EngineFuncTable& e = Engine();
  m_directorPrimary = 0;
  m_directorSecondary = 0;
  m_nextInput = 0.0f;
  m_textIndex = 0;
  DirectorCamera.changed = 0;
  SpectatorState.target = 0;
  // Mode 0 makes sure that ChangeModes below sees a change; with 2 still set it would return
  // early.
  SpectatorState.mode = 0;
  ClearOverview();
  // The director starts switched on for pure spectators and demo playback, and off for everybody
  // else.
  e.setCvarFloat("spec_autodirector_internal", e.spectatorOnly() != 0 || DemoPlaying() ? 1.0f : 0.0f);
  // Must come before ChangeModes: that call may search for a target and, finding none, falls back
  // on the map camera spot stored here.
  Reset();
  ChangeModes(2, 0);
  // ChangeModes may have picked a target, so it is cleared once more.
  SpectatorState.target = 0;
  g_hud.m_fov = static_cast<int>(e.cvarFloat("default_fov"));
}

void CHudSpectator::Reset() {
  EngineFuncTable& e = Engine();
  const char* level = e.levelName();
  if (!level) level = "";
  // The overview is loaded again only when the level name differs from the one in the layout; a
  // round restart on the same map keeps it.
  if (std::strncmp(level, m_layout.map, sizeof m_layout.map - 1) != 0) {
    LoadOverview();
    LoadOverviewImage();
  }
  for (OverviewIcon& icon : m_icons) icon = OverviewIcon{};

  // Tried in this order, so a map camera wins over the player starts.
  static const char* const kSpots[] = {"trigger_camera", "info_player_start", "info_player_deathmatch",
                                       "info_player_coop"};
  float origin[3]{}, angles[3]{};
  bool found = false;
  for (const char* name : kSpots) {
    if (UTIL_FindEntityInMap(name, origin, angles)) {
      found = true;
      break;
    }
  }
  if (!found) {
    for (int i = 0; i < 3; ++i) origin[i] = angles[i] = 0.0f;
  }
  // Kept beside the camera itself, because CycleTarget returns here when nobody can be watched.
  std::memcpy(MapCameraSpot.origin, origin, sizeof origin);
  std::memcpy(MapCameraSpot.angles, angles, sizeof angles);
  PlaceCamera(origin, angles);
}

void CHudSpectator::PlaceCamera(const float* origin, const float* angles) {
  std::memcpy(DirectorCamera.origin, origin, sizeof DirectorCamera.origin);
  std::memcpy(DirectorCamera.angles, angles, sizeof DirectorCamera.angles);
  DirectorCamera.changed = 1;
}

int CHudSpectator::Draw(float) {
  EngineFuncTable& e = Engine();
  const int mode = SpectatorState.mode;
  if (mode == 0) return 0;

  const float director = Value(m_autoDirector);
  // Acts only on a change of the variable, whoever made it. The server is told once, and modes 1
  // and 2 swap to fit: switching off in mode 1 leads to 2, switching on in mode 2 leads to 1.
  if (director != m_lastAutoDirector) {
    m_lastAutoDirector = director;
    char command[64];
    std::snprintf(command, sizeof command, "spec_set_ad %f", static_cast<double>(director));
    e.clientCommand(command);
    if (director == 0.0f && mode == 1) {
      ChangeModes(2, 0);
    } else if (director != 0.0f && mode == 2) {
      ChangeModes(1, 0);
    }
  }

  // The mode is read afresh from here on, since ChangeModes above may have altered it.
  if (m_zoomSpeed != 0.0f && SpectatorState.mode == 5) {
    float zoom = OverviewMapView.zoom + m_zoomSpeed;
    // Keeps the zoom between 0.5 and 3. The step is added per drawing, so at 0.01 it takes about
    // 200 drawings to get from 1 to 3.
    OverviewMapView.zoom = zoom < 0.5f ? 0.5f : zoom > 3.0f ? 3.0f : zoom;
  }
  if (m_moveSpeed != 0.0f && SpectatorState.mode != 3) {
    float angles[3]{}, forward[3]{};
    e.getViewAngles(angles);
    e.angleVectors(angles, forward, nullptr, nullptr);
    const float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    // The direction is divided by its length so that each step covers m_moveSpeed units; a zero
    // vector is skipped to avoid dividing by zero.
    if (length > 0.0f) {
      for (int i = 0; i < 3; ++i) OverviewMapView.origin[i] += forward[i] / length * m_moveSpeed;
    }
  }

  // Names belong to modes 5 and 6 only.
  if (SpectatorState.mode < 5 || Value(m_drawNames) == 0.0f) return 1;
  DrawOverviewNames();
  return 1;
}

void CHudSpectator::DirectorMessage(int size, void* data) {
  EngineFuncTable& e = Engine();
  CMessageReader msg(data, size);
  const int command = msg.ReadByte();
  // With the director off, camera, target and mode orders are read but not carried out; texts and
  // sounds do not depend on it.
  const bool directed = Value(m_autoDirector) != 0.0f;
  switch (command) {
    case 1:
      SpectatorState.localTeam = 0;
      g_hud.MsgFunc_InitHUD(nullptr, 0, nullptr);
      g_hud.MsgFunc_ResetHUD(nullptr, 0, nullptr);
      break;
    case 2: {
      const int primary = msg.ReadShort();
      const int secondary = msg.ReadShort();
      const int32_t flags = msg.ReadLong();
      // Stored even with the director off: ChangeModes uses them later as its first suggestion for
      // a target.
      m_directorPrimary = primary;
      m_directorSecondary = secondary;
      DirectorEventFlags = flags;
      if (!directed) break;
      // Compared before the new targets are written, otherwise a change could not be seen.
      if (primary != SpectatorState.target || secondary != SpectatorState.secondTarget) ChaseCam_Reset();
      SpectatorState.target = primary;
      SpectatorState.secondTarget = secondary;
      break;
    }
    case 3: {
      const int mode = msg.ReadByte();
      // -1 leaves the inset view as it is.
      if (directed) ChangeModes(mode, -1);
      break;
    }
    case 4: {
      float v[6];
      // Positions and angles come in eighths: 804 stands for 100.5. The first three are the
      // origin, the last three the angles.
      for (float& f : v) f = static_cast<float>(msg.ReadShort()) / 8.0f;
      if (!directed) break;
      std::memcpy(DirectorCamera.origin, v, sizeof DirectorCamera.origin);
      std::memcpy(DirectorCamera.angles, v + 3, sizeof DirectorCamera.angles);
      e.setViewAngles(DirectorCamera.angles);
      DirectorCamera.changed = 1;
      break;
    }
    // Accepted without action, so these do not reach the unknown-command notice.
    case 5:
    case 9: break;
    case 6: {
      const int effect = msg.ReadByte();
      const uint32_t color = static_cast<uint32_t>(msg.ReadLong());
      float f[6];
      for (float& value : f) value = msg.ReadFloat();
      const std::string text = msg.ReadString();
      // The record keeps a pointer to its text, so both live in member arrays, not on the stack.
      // The slots are used in turn, and after kDirectorTexts messages the oldest is overwritten.
      const int slot = m_textIndex;
      HudTitleMessage& record = m_titles[slot];
      record = HudTitleMessage{};
      record.effect = effect;
      // Red sits in the third byte from the bottom: 0xFF8000 gives 255, 128, 0. The top byte is
      // ignored and alpha is fixed at 255.
      const uint8_t rgba[4] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                               static_cast<uint8_t>(color), 255};
      std::memcpy(record.color1, rgba, sizeof rgba);
      std::memcpy(record.color2, rgba, sizeof rgba);
      record.x = f[0];
      record.y = f[1];
      record.fadeIn = f[2];
      record.fadeOut = f[3];
      record.holdTime = f[4];
      record.fxTime = f[5];
      record.name = "HUD_MESSAGE";
      StrCopyBounded(m_texts[slot], text.c_str(), sizeof m_texts[slot]);
      record.text = m_texts[slot];
      g_hud.m_message.AddRecord(&record);
      m_textIndex = (slot + 1) % kDirectorTexts;
      break;
    }
    case 7: {
      const std::string sound = msg.ReadString();
      const float volume = msg.ReadFloat();
      // A refused name drops the sound without a notice.
      if (!SafeSoundName(sound.c_str()) || !e.eventApi) break;
      e.eventApi->playSound(0, LastView.origin, 4, sound.c_str(), volume, 0.8f, 0, 100);
      break;
    }
    case 8: msg.ReadLong(); break;
    case 12: {
      const std::string text = msg.ReadString();
      e.filteredClientCommand(text.c_str());
      break;
    }
    default: e.conDevPrintf("CHudSpectator::DirectorMessage: unknown command %i.\n", command); break;
  }
}

void CHudSpectator::OnButtonsPressed(int bits) {
  EngineFuncTable& e = Engine();
  const int watchOnly = e.spectatorOnly();
  // Keys do nothing in intermission, outside spectating, in a demo not watched as a pure
  // spectator, or before the 0.2 s pause set below has passed.
  if (g_hud.m_intermission || SpectatorState.mode == 0 || (DemoPlaying() && watchOnly == 0) ||
      e.clientTime() < m_nextInput)
    return;

  int main = SpectatorState.mode;
  int inset = InsetMode();

  if (bits & 4) g_hud.m_spectatorGui.ToggleMenu();
  if ((bits & 32) && SpecMinimap_Enabled()) {
    // Steps to the next inset view. In main modes 5 and 6 the order is 0, 1, 2, 3; in the others
    // it is 0, 1, 4, 5, because 2 is skipped to 4. Both wrap to 0.
    ++inset;
    if (main == 5 || main == 6) {
      if (inset > 3) inset = 0;
    } else {
      if (inset > 5) inset = 0;
      if (inset == 2) inset = 4;
    }
  }
  // Only pure spectators pick mode and target with these keys here; for others main stays
  // unchanged.
  if (watchOnly) {
    if (bits & 2) main = NextJumpMode(main);
    if (bits & (1 | 2048)) {
      CycleTarget((bits & 2048) ? 1 : 0);
      // CycleTarget has just placed the camera at the new target, so in mode 3 the view is turned
      // to match.
      if (main == 3) {
        e.setViewAngles(DirectorCamera.angles);
        g_hud.m_health.m_statusPlayer = SpectatorState.target;
        if (HudPlayerRecord* record = HudPlayer(SpectatorState.target)) record->reportedUntil = g_hud.m_time + 3.0f;
        DirectorCamera.changed = 1;
      }
      // Choosing a target by hand takes over from the director. Draw notices the change on its
      // next call and leaves mode 1.
      e.setCvarFloat("spec_autodirector_internal", 0.0f);
    }
  }
  ChangeModes(main, inset);

  // Tested after ChangeModes, so the keys act on the mode now in force. If both zoom bits are set,
  // the later line wins and the speed is negative.
  if (SpectatorState.mode == 5) {
    if (bits & 8) m_zoomSpeed = 0.01f;
    if (bits & 16) m_zoomSpeed = -0.01f;
    if (bits & 512) m_moveSpeed = -12.0f;
    if (bits & 1024) m_moveSpeed = 12.0f;
  }
  m_nextInput = e.clientTime() + 0.2f;
}

// Has neither the pause nor the mode check of the press, so a movement cannot get stuck after a
// mode change. Releasing either key of a pair stops it.
void CHudSpectator::OnButtonsReleased(int bits) {
  if (bits & (8 | 16)) m_zoomSpeed = 0.0f;
  if (bits & (512 | 1024)) m_moveSpeed = 0.0f;
}

bool CHudSpectator::IsLivePlayer(int index) {
  EngineFuncTable& e = Engine();
  if (index < 1 || index > kMaxHudPlayers) return false;
  EntityRecord* entity = e.entityByIndex(index);
  // An entity that is not solid does not count as a live player.
  if (!entity || !entity->player || entity->curState.solid == 0) return false;
  EntityRecord* local = e.localPlayer();
  if (local && local->index == index) return false;
  // The name comes from the scoreboard's table, which is why CycleTarget refreshes that table
  // before its search.
  const char* name = g_hud.m_scoreboard.m_playerInfo[index].name;
  return name && name[0];
}

void CHudSpectator::ChangeModes(int main, int inset) {
  EngineFuncTable& e = Engine();
  if (main == -1) main = SpectatorState.mode;
  if (inset == -1) inset = InsetMode();
  // Written before the main mode is checked. That lets callers change the inset alone: -1 keeps
  // the main mode, and the method returns below as soon as it finds no change.
  e.setCvarFloat("spec_pip_internal", static_cast<float>(inset));
  if (main < 1 || main > 6) {
    e.conPrintf("Invalid spectator mode.\n");
    return;
  }
  if (main == SpectatorState.mode) return;
  // A client that is not a pure spectator only asks the server; its local mode, target and camera
  // stay as they are.
  if (e.spectatorOnly() == 0) {
    char command[32];
    std::snprintf(command, sizeof command, "specmode %i", main);
    e.serverCommand(command);
    return;
  }
  // Modes other than 3 need somebody to watch. The director's last suggestion goes first if that
  // player is live, then the next live player.
  if (SpectatorState.target == 0 && main != 3) {
    if (IsLivePlayer(m_directorPrimary)) {
      SpectatorState.target = m_directorPrimary;
      SpectatorState.secondTarget = m_directorSecondary;
    } else {
      CycleTarget(0);
    }
  }
  SpectatorState.mode = main;
  if (main == 3 && SpectatorState.target != 0) {
    float viewAngles[3]{};
    e.getViewAngles(viewAngles);
    // The target number can come straight from a director message, so it is checked before the
    // entity lookup.
    EntityRecord* target = SpectatorState.target >= 1 && SpectatorState.target <= kMaxHudPlayers
                               ? e.entityByIndex(SpectatorState.target)
                               : nullptr;
    ChaseCam_GetOrigin(target, viewAngles, DirectorCamera.origin, DirectorCamera.angles);
    e.setViewAngles(DirectorCamera.angles);
    DirectorCamera.changed = 1;
  }
  // Each entry into an overview mode starts from the map's own zoom and centre and drops earlier
  // movement.
  if (main == 5 || main == 6) {
    OverviewMapView.zoom = m_layout.zoom;
    std::memcpy(OverviewMapView.origin, m_layout.origin, sizeof OverviewMapView.origin);
  }

  char key[32];
  std::snprintf(key, sizeof key, "#Spec_Mode%d", main);
  const char* text = Localize_Lookup(key);
  char message[256];
  const int length = std::snprintf(message, sizeof message, "%c%s", 4, text ? text : "");
  // snprintf returns the length the full text would need. A text of 10 characters gives 11 with
  // the leading byte and a size of 12 with the terminator; a text that was cut gives the full 256,
  // and an error gives 1.
  const int size =
      length < 0 ? 1 : (length >= static_cast<int>(sizeof message) ? static_cast<int>(sizeof message) : length + 1);
  g_hud.m_textMessage.OnTextMsg("TextMsg", size, message);
}

void CHudSpectator::CycleTarget(int reverse) {
  EngineFuncTable& e = Engine();
  if (e.spectatorOnly() == 0) {
    char command[32];
    std::snprintf(command, sizeof command, "follownext %i", reverse);
    e.serverCommand(command);
    return;
  }
  int start = SpectatorState.target;
  // Without a valid target the search starts from 1, so going forward player 2 is tried first.
  if (start < 1 || start > kMaxHudPlayers) start = 1;
  SpectatorState.target = 0;
  g_hud.m_scoreboard.RefreshPlayerInfo();
  int i = start;
  do {
    // Wraps at both ends: backwards from 1 leads to the last player. The starting player is tested
    // last, so a lone target is found again, and the loop ends after one round.
    i += reverse ? -1 : 1;
    if (i > kMaxHudPlayers) i = 1;
    if (i < 1) i = kMaxHudPlayers;
    if (IsLivePlayer(i)) {
      SpectatorState.target = i;
      break;
    }
  } while (i != start);

  if (SpectatorState.target == 0) {
    e.conDevPrintf("No observer targets.\n");
    PlaceCamera(MapCameraSpot.origin, MapCameraSpot.angles);
  } else {
    // Not tested for null because IsLivePlayer has just found this entity.
    EntityRecord* target = e.entityByIndex(SpectatorState.target);
    PlaceCamera(target->origin, target->angles);
  }
}

void CHudSpectator::CmdSpecMode() {
  EngineFuncTable& e = Engine();
  const int argc = e.cmdArgc();
  if (argc <= 1) {
    e.conPrintf("usage:  spec_mode <Main Mode> [<Inset Mode>]\n");
  } else if (argc == 2) {
    ChangeModes(std::atoi(e.cmdArgv(1)), -1);
  } else if (argc == 3) {
    // Exactly one or two arguments are handled; with more, nothing happens.
    ChangeModes(std::atoi(e.cmdArgv(1)), std::atoi(e.cmdArgv(2)));
  }
}

void CHudSpectator::CmdSpecPip() {
  EngineFuncTable& e = Engine();
  if (e.cmdArgc() <= 1) {
    e.conPrintf("usage:  spec_pip <0|1>\n");
    return;
  }
  const char* arg = e.cmdArgv(1);
  if (!arg) arg = "";
  if (arg[0] == 't' && arg[1] == '\0') {
    if (InsetMode() != 0) {
      ChangeModes(-1, 0);
    } else {
      // The overview is loaded before the inset that may show it is switched on. The inset is 1
      // when the main view is already mode 5 or 6, and 4 otherwise.
      LoadOverview();
      LoadOverviewImage();
      const int mode = SpectatorState.mode;
      ChangeModes(-1, mode == 5 || mode == 6 ? 1 : 4);
    }
    return;
  }
  e.setCvarString("spec_pip_internal", arg);
}

void CHudSpectator::CmdSpecHelp() {
  EngineFuncTable& e = Engine();
  const char* text = ExpandTextKeys("#Spec_Help_Text");
  if (!text) return;
  int width = 0;
  if (e.cvarFloat("hud_textmode") != 0.0f) {
    // The width has to come from the same text path that is in use, or the centring would be off.
    width = HudTextWidth(text, 1.0f);
  } else {
    int height = 0;
    e.consoleStringSize(text, &width, &height);
  }
  const int W = g_hud.m_screenInfo.width, H = g_hud.m_screenInfo.height;
  // Centred across and a third of the way down: a text 200 wide on a 640 screen starts at 220.
  HudDrawTextAt((W - width) / 2, H / 3, text);
}

void CHudSpectator::CmdSpecDecal() {
  EngineFuncTable& e = Engine();
  if (e.spectatorOnly() == 0) return;
  float forward[3]{}, end[3];
  e.angleVectors(LastView.angles, forward, nullptr, nullptr);
  // Looks for a surface up to 128 units ahead of the last view.
  for (int i = 0; i < 3; ++i) end[i] = LastView.origin[i] + forward[i] * 128.0f;
  TraceResult* trace = e.traceLine(LastView.origin, end, 0, 2, -1);
  // A fraction of 1 means the trace ran its full length without hitting anything, so there is
  // nowhere to spray.
  if (!trace || trace->fraction == 1.0f) return;
  char command[128];
  std::snprintf(command, sizeof command, "drc_spray %.2f %.2f %.2f %i", static_cast<double>(trace->endPos[0]),
                static_cast<double>(trace->endPos[1]), static_cast<double>(trace->endPos[2]), trace->hitEntity);
  e.serverCommand(command);
}

// This and the functions below pass calls from outside the class on to the one spectator element
// held by g_hud.
bool TrackOverviewEntity(int type, EntityRecord* entity, const char* modelName) {
  return g_hud.m_spectator.TrackOverviewEntity(type, entity, modelName);
}

bool AddOverviewIcon(SpriteHandle sprite, EntityRecord* entity, double expiry) {
  return g_hud.m_spectator.AddOverviewIcon(sprite, entity, expiry);
}

void DrawOverviewScene() { g_hud.m_spectator.DrawOverviewScene(); }

void SpectatorDirectorMessage(int size, void* data) { g_hud.m_spectator.DirectorMessage(size, data); }
