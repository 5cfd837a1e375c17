// What the kit reads from a colour theme: colours and sizes by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <imgui.h>

namespace ui {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// A theme as the kit asks it; the application plugs its colour themes in
// behind this. Implementations must be immutable values.
class ThemeSource {
 public:
  virtual ~ThemeSource() = default;
  virtual Rgba Color(std::string_view name) const = 0;
  virtual float Size(std::string_view name) const = 0;
};

// The kit's own defaults (sizes at font scale 1, a dark palette); the
// fallback for names a theme does not know.
const ThemeSource& DefaultTheme();

// The current theme (the default one until set). UI thread.
void SetTheme(std::shared_ptr<const ThemeSource> theme);
const ThemeSource& CurrentTheme();
// Bumped on every SetTheme, so cached styling can follow.
uint64_t ThemeGeneration();

Rgba ThemeColor(std::string_view name);
float ThemeSize(std::string_view name);
ImU32 ToU32(Rgba c);
ImVec4 ToVec4(Rgba c);

// The length times the current text size over the default text size.
float Scaled(float length);

// Applies the current theme's colours and sizes to the ImGui style.
void ApplyThemeToStyle(ImGuiStyle& style);

}  // namespace ui
