// Which characters the loaded fonts can draw, and texts made drawable.
#include "internal/app/ui/glyphs.h"

#include <unicode/uchar.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "internal/app/ui/cell.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/fontindex.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"
#include "internal/utils/text.h"

namespace ui {
namespace {

constexpr char32_t kLastDrawable = 0xFFFF;  // ImWchar is 16 bits here

struct GlyphSet {
  std::mutex mu;
  std::vector<std::unique_ptr<FontFace>> faces;
  std::unique_ptr<SystemFontIndex> systemFonts;
  // Per BMP character: 0 not looked up, 1 not covered, k >= 2 covered by
  // files[k - 2]. A flat table keeps a known character constant time.
  std::vector<uint16_t> cache;
  std::vector<std::string> files;
  std::atomic<bool> ready{false};
  std::once_flag initOnce;
};

GlyphSet& G() {
  static GlyphSet* g = new GlyphSet;
  return *g;
}

uint16_t FileSlot(GlyphSet& g, const std::string& file) {
  for (size_t i = 0; i < g.files.size(); ++i)
    if (g.files[i] == file) return static_cast<uint16_t>(i + 2);
  g.files.push_back(file);
  return static_cast<uint16_t>(g.files.size() + 1);
}

// Under g.mu.
uint16_t Lookup(GlyphSet& g, char32_t r) {
  for (auto& f : g.faces)
    if (f->Maps(r)) return FileSlot(g, f->Path());
  if (!g.systemFonts) return 1;
  std::string file = g.systemFonts->BestFileFor(r);
  return file.empty() ? 1 : FileSlot(g, file);
}

uint16_t Resolve(char32_t r) {
  GlyphSet& g = G();
  std::lock_guard<std::mutex> lock(g.mu);
  uint16_t& slot = g.cache[r];
  if (slot == 0) slot = Lookup(g, r);
  return slot;
}

bool IsSelector(char32_t r) {
  return r == 0x200C || r == 0x200D || (r >= 0xFE00 && r <= 0xFE0F) || (r >= 0xE0100 && r <= 0xE01EF);
}

// What follows a base to make one emoji of it: a skin tone, or the tags of
// a subdivision flag.
bool IsEmojiTail(char32_t r) { return (r >= 0x1F3FB && r <= 0x1F3FF) || (r >= 0xE0020 && r <= 0xE007F); }

bool IsRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }

bool IsMark(char32_t r) {
  int8_t t = u_charType(static_cast<UChar32>(r));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK;
}

}  // namespace

void LoadGlyphs(const std::vector<std::string>& files, bool systemFonts) {
  std::vector<std::unique_ptr<FontFace>> faces;
  std::set<std::string> seen;
  for (const auto& f : files) {
    if (f.empty() || !seen.insert(f).second) continue;
    if (auto face = FontFace::Open(f)) faces.push_back(std::move(face));
  }
  std::unique_ptr<SystemFontIndex> index;
  if (systemFonts) index = SystemFontIndex::Scan();
  GlyphSet& g = G();
  bool any = !faces.empty() || index;
  {
    std::lock_guard<std::mutex> lock(g.mu);
    g.faces = std::move(faces);
    g.systemFonts = std::move(index);
    g.cache.assign(kLastDrawable + 1, 0);
    g.files.clear();
  }
  g.ready.store(any);
}

std::vector<std::string> GlyphFontFiles() {
  return {CurrentTheme().FontFile(FontStyle::Regular), ToolkitFontFile(FontStyle::Regular), EmojiFontFile(),
          SymbolFontFile()};
}

void InitGlyphs() {
  std::call_once(G().initOnce, [] {
    std::vector<std::string> files = GlyphFontFiles();
    GuardedGo([files] {
      LoadGlyphs(files, true);
      RefreshCells();
    });
  });
}

bool GlyphsReady() { return G().ready.load(); }

bool Covered(char32_t r) {
  if (!GlyphsReady()) return true;
  if (r > kLastDrawable) return false;
  return Resolve(r) >= 2;
}

std::string GlyphFile(char32_t r) {
  if (!GlyphsReady() || r > kLastDrawable) return "";
  uint16_t slot = Resolve(r);
  if (slot < 2) return "";
  std::lock_guard<std::mutex> lock(G().mu);
  return slot - 2 < static_cast<int>(G().files.size()) ? G().files[slot - 2] : "";
}

std::string_view DisplayText(std::string_view s, std::string& scratch) {
  // Clean printable ASCII skips both the cleaning copy and the walk.
  std::string_view t = utils::CleanTextView(s, scratch);
  if (!GlyphsReady() || IsAscii(t)) return t;
  std::string out;
  out.reserve(t.size());
  bool replaced = false, changed = false;
  // After a replaced character: a joiner came, so the next character is
  // part of the same emoji; or it was the first of a flag's two letters.
  bool joined = false, halfFlag = false;
  for (size_t i = 0; i < t.size();) {
    size_t start = i;
    char32_t r = NextChar(t, i);
    std::string_view raw = t.substr(start, i - start);
    if (r == U' ') {
      replaced = joined = halfFlag = false;
      out += raw;
    } else if (replaced && (joined || IsEmojiTail(r) || (halfFlag && IsRegionalIndicator(r)))) {
      // One emoji on screen: one "?" for all of it.
      changed = true;
      joined = halfFlag = false;
    } else if (IsSelector(r)) {
      if (replaced) {
        changed = true;
        joined = r == 0x200D;
      } else {
        out += raw;
      }
    } else if (IsMark(r)) {
      if (replaced || !Covered(r)) changed = true;
      else out += raw;
    } else if (Covered(r)) {
      out += raw;
      replaced = joined = halfFlag = false;
    } else {
      out += '?';
      replaced = changed = true;
      halfFlag = IsRegionalIndicator(r);
    }
  }
  if (!changed) return t;
  scratch = CleanedText(out);
  return scratch;
}

std::string DisplayText(std::string_view s) {
  std::string scratch;
  std::string_view v = DisplayText(s, scratch);
  if (v.data() == scratch.data()) return scratch;
  return std::string(v);
}

}  // namespace ui
