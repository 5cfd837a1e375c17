// What the kit reads from a colour theme: colours and sizes by name.
#include "internal/app/ui/theme.h"

#include <string>

#include "internal/app/ui/fonts.h"

namespace ui {
namespace {

// Answers colour and size lookups by name, from a theme the application sets or from a built-in
// dark palette. The theme and its generation counter sit in one shared state without a lock, so
// changes and lookups belong on the same thread. Lookups go through CurrentTheme each time and
// hence follow a theme change at once, while the ImGui style is a copy and needs ApplyThemeToStyle
// again after SetTheme.
class Defaults final : public ThemeSource {
 public:
  Rgba Color(std::string_view n) const override {
    if (n == "background") return {0x17, 0x1a, 0x21, 0xff};
    if (n == "foreground") return {0xc7, 0xd5, 0xe0, 0xff};
    if (n == "button" || n == "disabledButton") return {0x2a, 0x47, 0x5e, 0xff};
    if (n == "disabled" || n == "placeholder" || n == "inputBorder") return {0xbc, 0xbe, 0xbe, 0xff};
    if (n == "inputBackground") return {0x35, 0x5f, 0x7e, 0xff};
    if (n == "primary") return {0x66, 0xc0, 0xf4, 0xff};
    if (n == "hover") return {0x4e, 0xa8, 0xde, 0xff};
    // The low alpha, 0x2a of 0xff or about 16%, lets what lies beneath show through.
    if (n == "focus") return {0x00, 0x6c, 0xff, 0x2a};
    if (n == "separator") return {0x2a, 0x47, 0x5e, 0xff};
    if (n == "scrollBar") return {0x66, 0xc0, 0xf4, 0xff};
    if (n == "success") return {0x4a, 0x9e, 0x6e, 0xff};
    if (n == "menuBackground" || n == "overlayBackground") return {0x1b, 0x28, 0x38, 0xff};
    if (n == "foregroundOnPrimary") return {0x10, 0x12, 0x16, 0xff};
    if (n == "vtrHeader") return {0x1e, 0x2c, 0x3c, 0xff};
    if (n == "vtrRowHover") return {0x18, 0x60, 0x8d, 0xff};
    if (n == "vtrRowSelected") return {0x36, 0x5e, 0x82, 0xff};
    if (n == "selection") return {0x00, 0x00, 0x00, 0x40};
    if (n == "hyperlink") return {0x66, 0xc0, 0xf4, 0xff};
    if (n == "error") return {0xf4, 0x43, 0x36, 0xff};
    if (n == "warning") return {0xff, 0x98, 0x00, 0xff};
    if (n == "shadow") return {0x00, 0x00, 0x00, 0x66};
    if (n == "pressed") return {0x00, 0x00, 0x00, 0x33};
    if (n == "foregroundOnError" || n == "foregroundOnSuccess" || n == "foregroundOnWarning")
      return {0x10, 0x12, 0x16, 0xff};
    // An unknown name gives an opaque mid grey, so a misspelt name shows up as a wrong colour and
    // not as an error.
    return {0x80, 0x80, 0x80, 0xff};
  }
  float Size(std::string_view n) const override {
    if (n == "text") return 14;
    if (n == "headingText") return 24;
    if (n == "subHeadingText") return 18;
    if (n == "helperText") return 12;
    if (n == "captionText") return 11;
    if (n == "iconInline") return 20;
    if (n == "innerPadding") return 8;
    if (n == "padding") return 4;
    if (n == "lineSpacing") return 4;
    if (n == "inputBorder") return 1;
    if (n == "inputRadius") return 5;
    if (n == "selectionRadius") return 3;
    if (n == "scrollBar") return 10;
    if (n == "scrollBarSmall") return 2;
    if (n == "separatorThickness") return 1;
    // An unknown size is 0, which callers can't tell from a size meant to be zero.
    return 0;
  }
};

struct State {
  std::shared_ptr<const ThemeSource> theme;
  // Starting at 1 lets a cache that begins at 0 see itself as out of date on its first comparison.
  uint64_t generation = 1;
};

State& S() {
  // Allocated on first use and not freed, so the state can still be read while other static
  // objects are destroyed at exit.
  static State* s = new State;
  return *s;
}

}  // namespace

std::string ThemeSource::FontFile(FontStyle style) const { return ToolkitFontFile(style); }

// The default theme is likewise kept for the life of the process, so references to it stay valid.
const ThemeSource& DefaultTheme() {
  static const Defaults* d = new Defaults;
  return *d;
}

void SetTheme(std::shared_ptr<const ThemeSource> theme) {
  S().theme = std::move(theme);
  // The count rises even when the same theme is set again or null restores the default.
  ++S().generation;
}

// A null theme means the default. The state may hold the last owner of a set theme, so don't keep
// this reference across a SetTheme call.
const ThemeSource& CurrentTheme() { return S().theme ? *S().theme : DefaultTheme(); }

uint64_t ThemeGeneration() { return S().generation; }

Rgba ThemeColor(std::string_view name) { return CurrentTheme().Color(name); }
float ThemeSize(std::string_view name) { return CurrentTheme().Size(name); }

ImU32 ToU32(Rgba c) { return IM_COL32(c.R, c.G, c.B, c.A); }
// Maps 0..255 to 0..1; for example 0x33 becomes 51 / 255 = 0.2.
ImVec4 ToVec4(Rgba c) { return ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, c.A / 255.f); }

float Scaled(float length) {
  float base = DefaultTheme().Size("text");
  if (base <= 0) return length;
  // With a current text size of 21 against the default 14, a length of 10 becomes 15.
  return length * CurrentTheme().Size("text") / base;
}

void ApplyThemeToStyle(ImGuiStyle& st) {
  // Starting from a fresh style makes repeated calls give the same result, but it also discards
  // any style value set elsewhere, so such changes must come after this call.
  st = ImGuiStyle();
  float pad = ThemeSize("padding");
  float inner = ThemeSize("innerPadding");
  st.WindowPadding = ImVec2(inner, inner);
  st.FramePadding = ImVec2(inner, pad);
  // Rows are spaced by twice the padding: 8 with the default of 4.
  st.ItemSpacing = ImVec2(inner, pad * 2);
  st.ItemInnerSpacing = ImVec2(pad, pad);
  st.ScrollbarSize = ThemeSize("scrollBar");
  st.FrameBorderSize = ThemeSize("inputBorder");
  st.FrameRounding = ThemeSize("inputRadius");
  st.WindowRounding = ThemeSize("inputRadius");
  st.PopupRounding = ThemeSize("inputRadius");
  st.GrabRounding = ThemeSize("selectionRadius");
  st.WindowBorderSize = 1;
  auto* c = st.Colors;
  c[ImGuiCol_Text] = ToVec4(ThemeColor("foreground"));
  c[ImGuiCol_TextDisabled] = ToVec4(ThemeColor("disabled"));
  c[ImGuiCol_WindowBg] = ToVec4(ThemeColor("background"));
  // Child windows are transparent, so the background of the window around them shows through.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = ToVec4(ThemeColor("overlayBackground"));
  c[ImGuiCol_Border] = ToVec4(ThemeColor("separator"));
  c[ImGuiCol_FrameBg] = ToVec4(ThemeColor("inputBackground"));
  // Hovered and active frames keep the resting colour, so an input does not change its fill under
  // the mouse or while edited.
  c[ImGuiCol_FrameBgHovered] = ToVec4(ThemeColor("inputBackground"));
  c[ImGuiCol_FrameBgActive] = ToVec4(ThemeColor("inputBackground"));
  c[ImGuiCol_TitleBg] = ToVec4(ThemeColor("overlayBackground"));
  c[ImGuiCol_TitleBgActive] = ToVec4(ThemeColor("overlayBackground"));
  c[ImGuiCol_Button] = ToVec4(ThemeColor("button"));
  c[ImGuiCol_ButtonHovered] = ToVec4(ThemeColor("hover"));
  c[ImGuiCol_ButtonActive] = ToVec4(ThemeColor("primary"));
  c[ImGuiCol_CheckMark] = ToVec4(ThemeColor("primary"));
  c[ImGuiCol_Header] = ToVec4(ThemeColor("vtrRowSelected"));
  c[ImGuiCol_HeaderHovered] = ToVec4(ThemeColor("vtrRowHover"));
  c[ImGuiCol_HeaderActive] = ToVec4(ThemeColor("vtrRowSelected"));
  c[ImGuiCol_Separator] = ToVec4(ThemeColor("separator"));
  // The track is transparent, which leaves just the grab visible.
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = ToVec4(ThemeColor("scrollBar"));
  c[ImGuiCol_ScrollbarGrabHovered] = ToVec4(ThemeColor("scrollBar"));
  c[ImGuiCol_ScrollbarGrabActive] = ToVec4(ThemeColor("primary"));
  c[ImGuiCol_TextSelectedBg] = ToVec4(ThemeColor("selection"));
  c[ImGuiCol_ModalWindowDimBg] = ToVec4(ThemeColor("shadow"));
}

}  // namespace ui
