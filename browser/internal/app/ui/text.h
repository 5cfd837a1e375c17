// Text measuring and drawing helpers of the kit.
#pragma once

#include <string_view>

#include <imgui.h>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/widget.h"

namespace ui {

// Width and height of s in the given font at its own size.
ImVec2 MeasureText(std::string_view s, ImFont* font);
// The same drawn at px pixels (the font scaled to it).
ImVec2 MeasureTextPx(std::string_view s, ImFont* font, float px);
// Draws s in the rectangle, aligned horizontally and centred vertically,
// clipped to it and ended with "…" when it does not fit.
void DrawTextIn(ImDrawList* dl, ImVec2 pos, ImVec2 size, std::string_view s, ImFont* font, ImU32 color, Align align);
// DrawTextIn at px pixels; clipped, without the ellipsis.
void DrawTextPx(ImDrawList* dl, ImVec2 pos, ImVec2 size, std::string_view s, ImFont* font, float px, ImU32 color,
                Align align);

}  // namespace ui
