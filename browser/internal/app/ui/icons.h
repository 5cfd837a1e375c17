// Icons drawn as paths, recoloured by whoever draws them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <imgui.h>

namespace ui {

struct IconDef {
  std::string name;
  // Draws into a square at pos of side size (a 24 by 24 design grid).
  std::function<void(ImDrawList*, ImVec2 pos, float size, ImU32 color)> draw;
};
using Icon = std::shared_ptr<const IconDef>;

extern const Icon IconFavorite;  // "star.svg"
extern const Icon IconInternet;  // "globe.svg"
extern const Icon IconRating;    // "rating.svg"

// The theme icon of that name ("arrowDropUp", "arrowDropDown", "visibility",
// "visibilityOff", "search", "cancel", "confirm", "contentCopy",
// "folderOpen", "viewRefresh"), or null.
Icon ThemeIcon(const std::string& name);

void DrawIcon(const Icon& icon, ImDrawList* dl, ImVec2 pos, float size, ImU32 color);

}  // namespace ui
