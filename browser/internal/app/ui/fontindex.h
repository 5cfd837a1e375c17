// Font faces and the installed-font index behind glyph coverage.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

// One parsed font face (FreeType), asked whether it maps a character.
class FontFace {
 public:
  ~FontFace();
  // Null when the file does not parse as an OpenType or TrueType font.
  static std::unique_ptr<FontFace> Open(const std::string& path);
  bool Maps(char32_t r) const;
  const std::string& Path() const { return path_; }

 private:
  FontFace() = default;
  void* face_ = nullptr;
  std::string path_;
};

// The fonts installed on the system (fontconfig). Not thread-safe: the
// glyph set serialises every use under its own lock.
class SystemFontIndex {
 public:
  ~SystemFontIndex();
  // Scans the installed fonts; null when the scan fails.
  static std::unique_ptr<SystemFontIndex> Scan();
  // The file of the installed font that best draws r for "sans-serif" and
  // r's script, or empty when none maps r.
  std::string BestFileFor(char32_t r);

 private:
  SystemFontIndex() = default;
  void* config_ = nullptr;
};

// The file fontconfig gives for a pattern such as "DejaVu Sans:bold"; empty
// when nothing matches.
std::string MatchFontFile(const std::string& pattern);

}  // namespace ui
