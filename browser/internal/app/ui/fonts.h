// The font atlas: text styles and sizes, rebuilt between frames when the
// scale changes or newly shown characters need glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

namespace ui {

enum class FontStyle { Regular, Bold, Italic };
// Sizes by the theme's size names: "text", "helperText", "subHeadingText",
// "headingText".
enum class FontSize { Text, Helper, SubHeading, Heading };

// The kit's font files (found through fontconfig, DejaVu first).
std::string ToolkitFontFile(FontStyle style);
std::string EmojiFontFile();
std::string SymbolFontFile();

// The atlas every ImGui context of the process shares. UI thread.
ImFontAtlas* SharedAtlas();
// Rebuilds the atlas when the theme's sizes changed or characters were
// asked for that it lacks; call only between frames. Returns whether it
// rebuilt (a renderer must then upload the texture again).
bool RebuildFontsIfNeeded();
// Bumped on every build of the atlas, so each renderer knows when to upload
// its font texture again.
uint64_t FontGeneration();
// Asks for the glyphs of every character of s the atlas lacks (any thread);
// they appear after the next rebuild, which is requested.
void EnsureGlyphs(std::string_view s);
// Asks again for characters that had no font before coverage was loaded.
void RetryUnresolvedGlyphs();

ImFont* Font(FontStyle style, FontSize size = FontSize::Text);
// The font of a style best drawn at px pixels: the smallest size of the
// atlas at least that large, else the largest.
ImFont* FontNear(FontStyle style, float px);
// The pixel size of a font size at the current theme.
float FontPixels(FontSize size);

// Pushes the font for the scope (UI thread, inside a frame).
class FontScope {
 public:
  FontScope(FontStyle style, FontSize size = FontSize::Text);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

}  // namespace ui
