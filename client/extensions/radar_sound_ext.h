// Radar colours and blinking, radio sounds and the UI sound block.
#pragma once

struct RadarPlayerInfo;

void RadarExt_RegisterCvars();
void RadarExt_BombColor(int* r, int* g, int* b);
bool RadarExt_BlipColor(bool carriesBomb, bool isVip, int* r, int* g, int* b);
int RadarExt_FlashAlpha(float time, RadarPlayerInfo* player);
bool RadarExt_IsRadioSound(const char* sound);
void SoundBlock_FilterUiSound(const char* sound, float volume);
