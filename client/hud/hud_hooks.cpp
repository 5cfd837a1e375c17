// The HUD's hooks into the layers above it, and the HUD's part of the core's hooks.
#include "hud/hud_hooks.h"

#include "core/core_hooks.h"
#include "hud/hud.h"
#include "hud/spectator.h"
#include "hud/voice_status.h"

// Connects the HUD with the layers above and below it: the two tables carry its calls upward, and
// Hud_Join fills g_coreHud so the core can call down into g_hud, the voice status and the
// spectator code. Both tables start zeroed, so a hook is null until its layer fills it.
constinit HudPredictionHooks g_hudPrediction{};
// constinit sets the zeros before any run-time initializer, so hooks filled while the library
// loads are not wiped afterwards.
constinit HudExtHooks g_hudExt{};

// The lambdas capture nothing and reach g_hud only when called, so joining itself touches no HUD
// object.
void Hud_Join() {
  g_coreHud = CoreHudHooks{
      .init = [] { g_hud.Init(); },
      .vidInit = [] { g_hud.VidInit(); },
      .redraw = [](float time, int intermission) { g_hud.Redraw(time, intermission); },
      .reset = [] { g_hud.ResetElements(); },
      .updateClientData = [](ClientDataRecord* data, float time) { g_hud.UpdateClientData(data, time); },
      .shutdown = [] { g_hud.ShutdownElements(); },
      .voiceFrame = [](double time) { g_voiceStatus.Frame(time); },
      .speakerStatus = [](int entity, int talking) { g_voiceStatus.UpdateSpeakerStatus(entity, talking); },
      .createEntities = [] { g_voiceStatusHud.CreateEntities(); },
      .playerMuted = [](int player) { return g_voiceStatus.IsPlayerBanned(player); },
      .setPlayerMuted = [](int player, bool muted) { g_voiceStatus.SetPlayerBlockedState(player, muted); },
      .directorMessage = SpectatorDirectorMessage,
      .drawOverviewScene = DrawOverviewScene,
      .trackOverviewEntity = TrackOverviewEntity,
      .scoreboardShown = [] { return g_hud.m_scoreboard.IsShown(); },
      .spectatorButtonsPressed = [](int bits) { g_hud.m_spectator.OnButtonsPressed(bits); },
      .spectatorButtonsReleased = [](int bits) { g_hud.m_spectator.OnButtonsReleased(bits); },
      .localPlayerDead = [] { return g_hud.m_health.IsDead(); },
  };
}
