// Fuzz entry: the radar, radio and voice handlers on messages of any bytes, then radar and voice frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/entry_points.h"
#include "core/player_records.h"
#include "hud/hud.h"
#include "hud/voice_status.h"
#include "tests/quietengine/quiet_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  if (size < 1) return 0;
  // The message in a buffer of exactly its size, so a read past it is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  const int length = static_cast<int>(n);
  void* body = message.get();
  CHud& h = g_hud;
  int result = 1;
  switch (data[0] % 11) {
    case 0: result = h.m_radar.HandleRadarMsg("Radar", length, body); break;
    case 1: result = h.m_radar.HandleHostageKMsg("HostageK", length, body); break;
    case 2: result = h.m_radar.HandleHostagePosMsg("HostagePos", length, body); break;
    case 3: result = h.m_radar.HandleBombDropMsg("BombDrop", length, body); break;
    case 4: result = h.m_radar.HandleBombPickupMsg("BombPickup", length, body); break;
    case 5: result = h.m_radar.HandleLocationMsg("Location", length, body); break;
    case 6: result = h.m_radio.HandleSendAudioMsg("SendAudio", length, body); break;
    case 7: result = h.m_radio.HandleReloadSoundMsg("ReloadSound", length, body); break;
    case 8: result = h.m_radio.HandleBotVoiceMsg("BotVoice", length, body); break;
    case 9: result = g_voiceStatus.HandleVoiceMaskMsg("VoiceMask", length, body); break;
    default: result = g_voiceStatus.HandleReqStateMsg("ReqState", length, body); break;
  }
  if (result != 1) std::abort();
  // The local player's side and a few mates, so the marks are drawn.
  g_hudPlayers[1].teamNumber = static_cast<int16_t>(1 + (data[0] >> 7));
  for (int i = 2; i <= 40; i += 3) g_hudPlayers[i].teamNumber = g_hudPlayers[1].teamNumber;
  h.m_weaponBits = static_cast<int>(1u << 31);
  for (float t = 1.0f; t < 4.0f; t += 0.35f) {
    g_client.time = t;
    h.m_radar.Draw(t);
    g_voiceStatusHud.Draw(t);
    g_voiceStatusHud.CreateEntities();
  }
  return 0;
}
