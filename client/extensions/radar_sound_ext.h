// Radar colours and blinking, and radio sounds.
#pragma once

#include "extensions/sound_block.h"

struct RadarPlayerInfo;

void RadarExt_RegisterCvars();
void RadarExt_BombColor(int* r, int* g, int* b);
bool RadarExt_BlipColor(bool carriesBomb, bool isVip, int* r, int* g, int* b);
int RadarExt_FlashAlpha(float time, RadarPlayerInfo* player);
bool RadarExt_IsRadioSound(const char* sound);
// Three integers, each clamped to 0..255; false unless all three were read.
bool ParseColorTriple(const char* text, int* r, int* g, int* b);
