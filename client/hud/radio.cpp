// The radio element: radio messages with their pitch, the reload sound, and bots' voice state.
#include "hud/radio.h"

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/msg_reader.h"
#include "core/player_records.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"

namespace {
// Three user messages become sounds or voice state, and nothing is drawn. A SendAudio message can
// also start a blink in the sender's radar record, which the radar's Draw then steps and shows.
int SendAudioMessage(const char* n, int s, void* d) { return g_hud.m_radio.HandleSendAudioMsg(n, s, d); }
int ReloadSoundMessage(const char* n, int s, void* d) { return g_hud.m_radio.HandleReloadSoundMsg(n, s, d); }
int BotVoiceMessage(const char* n, int s, void* d) { return g_hud.m_radio.HandleBotVoiceMsg(n, s, d); }

// A server's sound name stays a name inside the game's sound folder.
bool SafeSoundName(const char* name) {
  // A leading slash, a "..", a backslash or a colon anywhere refuses the name: "radio/go.wav"
  // passes, "../go.wav" does not.
  return name[0] != '/' && !std::strstr(name, "..") && !std::strchr(name, '\\') && !std::strchr(name, ':');
}
}  // namespace

int CHudRadio::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("SendAudio", SendAudioMessage);
  e.hookUserMessage("ReloadSound", ReloadSoundMessage);
  e.hookUserMessage("BotVoice", BotVoiceMessage);
  g_hud.RegisterElement(this);
  m_iFlags = 0;
  return 1;
}

void CHudRadio::PlayNamedSound(const char* name, int pitch) {
  if (!name) return;
  if (name[0] == '%' && name[1] == '!') ++name;
  // The engine entry may be null, in which case the sound is silently skipped.
  if (Engine().playVoiceSoundByName) Engine().playVoiceSoundByName(name, 1.0f, pitch);
}

int CHudRadio::HandleSendAudioMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int sender = msg.ReadByte();
  const std::string name = msg.ReadString();
  const int pitch = msg.ReadShort();
  if (SafeSoundName(name.c_str())) PlayNamedSound(name.c_str(), pitch);
  // The blink depends on the name alone, so it starts whether or not the sound was played.
  if (HudPlayerRecord* p = HudPlayer(sender); p && g_hudExt.radar.isRadioSound(name.c_str())) {
    // 22 toggles half a second apart: the sender's dot blinks for 11 seconds.
    p->radar.flashStart = g_client.time;
    p->radar.flashCount = 22;
    p->radar.flashInterval = 0.5f;
  }
  return 1;
}

int CHudRadio::HandleReloadSoundMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int volumeByte = msg.ReadByte();
  // An empty message plays at full volume; otherwise a byte of 51 gives 0.2.
  const float volume = size > 0 ? static_cast<float>(volumeByte) / 255.0f : 1.0f;
  const int kind = msg.ReadByte();
  // A kind byte of 0 means the shotgun sound. The Missing test keeps a message without that byte
  // on the generic sound.
  const bool shotgun = !msg.Missing() && kind == 0;
  Engine().playSoundByName(shotgun ? "weapons/generic_shot_reload.wav" : "weapons/generic_reload.wav", volume);
  return 1;
}

int CHudRadio::HandleBotVoiceMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int speaking = msg.ReadByte();
  const int player = msg.ReadByte();
  // The message carries the state first and the player second, the reverse of this call's
  // arguments.
  HUD_VoiceStatus(player, speaking);
  return 1;
}
