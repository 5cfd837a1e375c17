// TrueType fonts of the message-of-the-day page: the engine's fonts in roles and fallbacks, and per-font glyph caches.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "extensions/motd_settings.h"
#include "stb_truetype.h"

// One code point; the cursor moves past what was read. Bad or cut-short sequences give U+FFFD.
uint32_t MotdText_DecodeUtf8(const char*& cursor, const char* end);

struct MotdFontFace {
  const uint8_t* bytes = nullptr;  // the engine's, valid for the process
  int size = 0;
  std::string name;
  stbtt_fontinfo info{};
  bool loaded = false;
  float unitsPerEmScale = 0.0f;  // pixels per font unit at 1 px

  bool Load(const std::string& fileName, const uint8_t* data, int length, const MotdPageSettings& settings);
  float ScaleFor(float pixels) const { return pixels * unitsPerEmScale; }
};

class MotdFontSet {
 public:
  static MotdFontSet& Get();
  // Once per process, and only once the engine offers its fonts.
  static void Init(const MotdPageSettings& settings);
  // Forgets the set, for tests that script another font list.
  static void ResetProcessState();

  bool initialised = false;
  MotdFontFace regular;
  MotdFontFace bold;
  MotdFontFace monospace;
  std::vector<MotdFontFace> fallbacks;
};

// Bitmap bytes kept by one document's glyph caches; beyond the budget glyphs are drawn uncached.
struct MotdGlyphBudget {
  static constexpr size_t kDefault = 16u << 20;
  size_t limit = kDefault;
  size_t used = 0;
};

struct MotdGlyph {
  std::vector<uint8_t> bitmap;  // width x height coverage bytes, rows top to bottom
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;  // from the pen on the baseline
  int32_t top = 0;
  float advance = 0.0f;
  // To render again when the budget left the bitmap out.
  const MotdFontFace* face = nullptr;
  int glyphIndex = 0;
  float scale = 0.0f;
  bool uncached = false;
};

class MotdFont {
 public:
  static constexpr int kMaxPixelSize = 1024;

  MotdFont(const MotdFontFace* face, int pixelSize, bool syntheticBold, bool italic, unsigned decoration,
           MotdGlyphBudget* budget);
  // The ASCII table points into this font's own map.
  MotdFont(const MotdFont&) = delete;
  MotdFont& operator=(const MotdFont&) = delete;

  const MotdGlyph& Glyph(uint32_t codePoint) {
    if (codePoint < 128 && ascii_[codePoint]) return *ascii_[codePoint];
    return Load(codePoint);
  }
  // The bitmap of a glyph whose bitmap was not kept, rendered into scratch.
  const std::vector<uint8_t>& Bitmap(const MotdGlyph& glyph);

  const MotdFontFace* face;
  float scale;
  float regularScale;
  int32_t pixelSize;
  bool syntheticBold;
  bool italic;
  unsigned decoration;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t lineHeight = 0;

 private:
  const MotdGlyph& Load(uint32_t codePoint);

  std::unordered_map<uint32_t, MotdGlyph> glyphs_;
  // Text is mostly ASCII: those glyphs are found without hashing. Map nodes stay put, so the pointers hold.
  const MotdGlyph* ascii_[128] = {};
  MotdGlyphBudget* budget_;
  std::vector<uint8_t> scratch_;
};
