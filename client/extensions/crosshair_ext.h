// The crosshair drawn in real screen pixels with a fractional thickness and an optional outline.
#pragma once

void CrosshairExt_RegisterCvars();
// Length in HUD units, gap in HUD units, colour and alpha 0..255, translucent 0 or 1.
void CrosshairExt_Draw(int length, float gap, int r, int g, int b, int a, int translucent);
// One ring of `width` pixels around the rectangle (right and bottom exclusive).
void CrosshairExt_DrawOutline(int left, int top, int right, int bottom, int width);
