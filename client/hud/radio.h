// The radio element: radio messages with their pitch, the reload sound, and bots' voice state.
#pragma once

#include "hud/hud_base.h"

class CHudRadio : public CHudBase {
 public:
  int Init() override;
  int HandleSendAudioMsg(const char* name, int size, void* data);
  int HandleReloadSoundMsg(const char* name, int size, void* data);
  int HandleBotVoiceMsg(const char* name, int size, void* data);
  // Plays a sound or sentence by name; a leading "%!" loses its "%".
  void PlayNamedSound(const char* name, int pitch);
};
