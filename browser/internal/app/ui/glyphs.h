// Which characters the loaded fonts can draw, and texts made drawable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Starts loading the fonts once per process (later calls do nothing): the
// theme's font and the kit's regular, emoji and symbol fonts plus the
// installed-font index, in the background; every live Cell is redrawn when it is done. UI thread.
void InitGlyphs();

// The fonts InitGlyphs loads, in order: the current theme's font for plain
// text, then the kit's regular, emoji and symbol fonts. UI thread.
std::vector<std::string> GlyphFontFiles();

// The load itself, synchronous: parses the given font files (skipping
// empty, repeated and unparsable ones) and, if asked, scans the installed
// fonts. Coverage is ready when at least one face or the index exists.
void LoadGlyphs(const std::vector<std::string>& files, bool systemFonts);

bool GlyphsReady();

// Whether r can be drawn. Everything counts as drawable until the fonts
// are loaded; characters above U+FFFF never are in this build (the
// toolkit's characters are 16 bits wide).
bool Covered(char32_t r);

// The font file that draws r, or empty when none does (or not ready).
std::string GlyphFile(char32_t r);

// The cleaned text with every character no font draws replaced by "?" and
// the invisible marks that belonged to it dropped. A sequence shown as one
// emoji (joined by U+200D, with a skin-tone modifier or tags, or a pair of
// regional indicators) becomes one "?".
std::string DisplayText(std::string_view s);
// The same without allocating when nothing changes: returns s itself for
// clean text, otherwise a view of scratch.
std::string_view DisplayText(std::string_view s, std::string& scratch);

}  // namespace ui
