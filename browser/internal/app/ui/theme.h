// What the kit reads from a colour theme: colours and sizes by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <imgui.h>

namespace ui {

// Red, green, blue and alpha of 8 bits, not premultiplied; laid out as the
// colour values of package theme.
struct Rgba {
  uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const Rgba&) const = default;
};

// A theme as the kit asks it; the application plugs its colour themes in
// behind this. Implementations must be immutable values.
enum class FontStyle;

class ThemeSource {
 public:
  virtual ~ThemeSource() = default;
  virtual Rgba Color(std::string_view name) const = 0;
  virtual float Size(std::string_view name) const = 0;
  // The font file of a text style: the kit's own unless the theme has one.
  virtual std::string FontFile(FontStyle style) const;
};

// The kit's own defaults (sizes at font scale 1, a dark palette); the
// fallback for names a theme does not know.
const ThemeSource& DefaultTheme();

// Any theme value with Color(name) and Size(name) answering plain RGBA
// values (such as theme::Theme), as the kit asks it.
template <class T>
std::shared_ptr<const ThemeSource> FromTheme(const T& t) {
  class Adapter final : public ThemeSource {
   public:
    explicit Adapter(const T& t) : t_(t) {}
    Rgba Color(std::string_view n) const override {
      auto c = t_.Color(n);
      return Rgba{c.R, c.G, c.B, c.A};
    }
    float Size(std::string_view n) const override { return t_.Size(n); }

   private:
    T t_;
  };
  return std::make_shared<Adapter>(t);
}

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
