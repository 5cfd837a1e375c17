// Dialog sizes by the user's text size, and dialog titles cut to fit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <imgui.h>

namespace ui {

class Canvas;

// Width and height scaled by the font scale, each capped at 0.95 of the
// canvas when the canvas has a size.
ImVec2 DialogSize(const Canvas* c, float width, float height);
ImVec2 DialogSizeIn(ImVec2 canvas, float width, float height);

// The title made drawable and cut with "…" to the largest prefix that fits
// the dialog width; measure gives a text's width in bold at the text size.
std::string DialogTitleWith(std::string_view text, float dialogWidth, float innerPadding,
                            const std::function<float(std::string_view)>& measure);
// The same with the kit's bold font (UI thread).
std::string DialogTitle(std::string_view text, float dialogWidth);

}  // namespace ui
