// The filter in front of the HUD's interface sounds.
#pragma once

void SoundBlock_RegisterCvar();
void SoundBlock_FilterUiSound(const char* sound, float volume);
// Notes the HUD time while the numbered menu is open; once per frame.
void SoundBlock_NoteMenu();
