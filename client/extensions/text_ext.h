// Glyph hooks of HUD text in the extension layer.
#pragma once

#include "core/engine/engine.h"

bool Glyphs_UseTrueType(float scale);
bool Glyphs_DrawHudChar(int x, int y, int character, int r, int g, int b, float scale, int* advance);
int Glyphs_HudCharWidth(int character, int engineWidth);
int Glyphs_CharAdvance(int character, float scale);
int Glyphs_DrawCharScaled(int x, int y, int character, int advanceCharacter, int r, int g, int b, float scale);
void Glyphs_SetPendingCodepoint(int codepoint);
// The engine's scale of an element's text when above 0 (at most the bound), else 1.
float Glyphs_TextScale(int element);
constexpr float kMaxGlyphScale = 64.0f;
int Glyphs_SetElement(int element);
int Glyphs_ElementForMessage(const HudTitleMessage* message);
float Glyphs_TextScaleForMessage(const HudTitleMessage* message);
int Glyphs_ScaledLineHeight(float scale);
int Glyphs_MaxMessageWidth(int defaultWidth);
