// The font atlas: text styles and sizes, rebuilt between frames when the
// scale changes or newly shown characters need glyphs.
#include "internal/app/ui/fonts.h"

#include <imgui_freetype.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "internal/app/ui/fontindex.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {
namespace {

// Keeps one font atlas for the process and grows it as text needs new characters. Text passing
// through EnsureGlyphs queues characters the atlas lacks; RebuildFontsIfNeeded later takes the
// queue, asks the glyph coverage for a file for each one, and builds the atlas again with those
// files merged in. Characters without a file are set aside until RetryUnresolvedGlyphs queues them
// again. Each build replaces the fonts and raises the generation, so it has to happen between
// frames.
constexpr int kStyles = 3;
// Enum values index the font table directly, so a new style or size needs its count raised too.
constexpr int kSizes = 4;

// Ranges every font carries from the start: Latin, Greek, Cyrillic and the
// common punctuation and symbols of interface texts.
const ImWchar kBaseRanges[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100,
    0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2500, 0x25FF, 0x2600, 0x26FF, 0,
};

struct Atlas {
  ImFontAtlas atlas;
  ImFont* fonts[kStyles][kSizes] = {};
  float builtText = -1;  // text size the atlas was built for
  bool built = false;
  uint64_t generation = 0;  // builds so far
  // Guarded by mu: characters asked for and not yet in the atlas.
  std::mutex mu;
  std::set<ImWchar> pending;
  // Indexed by code point with one entry per 16-bit value; anything above 0xFFFF must be turned
  // away before indexing.
  std::vector<bool> present = std::vector<bool>(0x10000, false);
  // Characters asked for once; those no file was found for wait in
  // unresolved until the coverage load ends.
  std::vector<bool> asked = std::vector<bool>(0x10000, false);
  std::set<ImWchar> unresolved;
  // Extra characters and the files that draw them, kept across rebuilds.
  std::map<std::string, std::vector<ImWchar>> extraByFile;
  // The atlas configs keep pointers to these ranges rather than copies, so the vectors live here
  // and not inside Build.
  std::map<std::string, std::vector<ImWchar>> extraRanges;
};

// Never destroyed, so it stays usable whatever the order of static destruction.
Atlas& A() {
  static Atlas* a = new Atlas;
  return *a;
}

const char* SizeName(FontSize s) {
  switch (s) {
    case FontSize::Text: return "text";
    case FontSize::Helper: return "helperText";
    case FontSize::SubHeading: return "subHeadingText";
    case FontSize::Heading: return "headingText";
  }
  return "text";
}

// Sorts the characters and folds neighbours and duplicates into first-last pairs ending in 0, the
// form ImGui expects: 0x4E2D, 0x3042, 0x3041 becomes 0x3041, 0x3042, 0x4E2D, 0x4E2D, 0.
std::vector<ImWchar> ToRanges(std::vector<ImWchar> chars) {
  std::sort(chars.begin(), chars.end());
  std::vector<ImWchar> r;
  for (size_t i = 0; i < chars.size();) {
    size_t j = i;
    while (j + 1 < chars.size() && chars[j + 1] <= chars[j] + 1) ++j;
    r.push_back(chars[i]);
    r.push_back(chars[j]);
    i = j + 1;
  }
  r.push_back(0);
  return r;
}

void Build(Atlas& a) {
  // Ends the life of earlier ImFont pointers, and drops the configs pointing into extraRanges
  // before those vectors are replaced.
  a.atlas.Clear();
  a.atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  a.atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  {
    std::lock_guard<std::mutex> lock(a.mu);
    for (const auto& [file, chars] : a.extraByFile) a.extraRanges[file] = ToRanges(chars);
  }
  const std::string regular = ToolkitFontFile(FontStyle::Regular);
  for (int st = 0; st < kStyles; ++st) {
    std::string primary = ToolkitFontFile(static_cast<FontStyle>(st));
    for (int sz = 0; sz < kSizes; ++sz) {
      float px = FontPixels(static_cast<FontSize>(sz));
      ImFontConfig cfg;
      cfg.OversampleH = 1;
      cfg.PixelSnapH = true;
      ImFont* f = nullptr;
      if (!primary.empty()) f = a.atlas.AddFontFromFileTTF(primary.c_str(), px, &cfg, kBaseRanges);
      // ImGui's built-in font at the same size stands in, so the merges below still have a font to
      // join.
      if (!f) {
        ImFontConfig dc;
        dc.SizePixels = px;
        f = a.atlas.AddFontDefault(&dc);
      }
      // The regular face fills what a styled face lacks; then the extra
      // files, each for exactly the characters found in it.
      auto merge = [&](const std::string& file, const ImWchar* ranges, bool synthetic) {
        // MergeMode adds to the font added last, so these calls must follow f directly. A
        // character already supplied by an earlier source is kept, which makes the order of
        // merging a priority.
        ImFontConfig m;
        m.MergeMode = true;
        m.OversampleH = 1;
        m.PixelSnapH = true;
        if (synthetic && st == static_cast<int>(FontStyle::Bold)) m.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_Bold;
        if (synthetic && st == static_cast<int>(FontStyle::Italic))
          m.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_Oblique;
        a.atlas.AddFontFromFileTTF(file.c_str(), px, &m, ranges);
      };
      if (primary != regular && !regular.empty()) merge(regular, kBaseRanges, true);
      for (const auto& [file, ranges] : a.extraRanges) {
        // The primary file already has the style's look, so emboldening or slanting it again would
        // overdo it.
        if (file != primary) merge(file, ranges.data(), true);
        else merge(file, ranges.data(), false);
      }
      a.fonts[st][sz] = f;
    }
  }
  a.atlas.Build();
  std::lock_guard<std::mutex> lock(a.mu);
  // Base ranges count as present even where no face has the glyph, so EnsureGlyphs does not queue
  // those characters.
  std::fill(a.present.begin(), a.present.end(), false);
  for (const ImWchar* r = kBaseRanges; r[0]; r += 2)
    for (int c = r[0]; c <= r[1]; ++c) a.present[c] = true;
  for (const auto& [file, chars] : a.extraByFile)
    for (ImWchar c : chars) a.present[c] = true;
  a.built = true;
  ++a.generation;
}

}  // namespace

std::string ToolkitFontFile(FontStyle style) {
  // Listed in the order of FontStyle, whose value is the index; fontconfig is asked only on the
  // first call.
  static const std::string files[kStyles] = {
      MatchFontFile("DejaVu Sans"),
      MatchFontFile("DejaVu Sans:bold"),
      MatchFontFile("DejaVu Sans:oblique"),
  };
  return files[static_cast<int>(style)];
}

std::string EmojiFontFile() {
  static const std::string f = MatchFontFile("emoji:color=true");
  return f;
}

std::string SymbolFontFile() {
  static const std::string f = MatchFontFile("symbol");
  return f;
}

ImFontAtlas* SharedAtlas() {
  Atlas& a = A();
  if (!a.built) RebuildFontsIfNeeded();
  return &a.atlas;
}

float FontPixels(FontSize size) {
  float px = ThemeSize(SizeName(size));
  // A size of zero or less from the current theme falls back to the default theme's.
  return px > 0 ? px : DefaultTheme().Size(SizeName(size));
}

bool RebuildFontsIfNeeded() {
  Atlas& a = A();
  bool grow = false;
  {
    std::lock_guard<std::mutex> lock(a.mu);
    grow = !a.pending.empty();
  }
  if (grow) {
    std::set<ImWchar> take;
    {
      std::lock_guard<std::mutex> lock(a.mu);
      // Empties the queue in one step; characters asked for while files are being looked up wait
      // for the next call.
      take.swap(a.pending);
    }
    // Resolving files may ask fontconfig: done outside the atlas lock.
    std::map<std::string, std::vector<ImWchar>> found;
    std::vector<ImWchar> missing;
    for (ImWchar c : take) {
      std::string file = GlyphFile(c);
      if (!file.empty()) found[file].push_back(c);
      else missing.push_back(c);
    }
    std::lock_guard<std::mutex> lock(a.mu);
    a.unresolved.insert(missing.begin(), missing.end());
    // Only a character with a file justifies a build; if all are missing, the atlas stays as it
    // is.
    grow = false;
    for (auto& [file, chars] : found) {
      auto& dst = a.extraByFile[file];
      dst.insert(dst.end(), chars.begin(), chars.end());
      grow = true;
    }
  }
  float text = FontPixels(FontSize::Text);
  if (!a.built || grow || text != a.builtText) {
    a.builtText = text;
    Build(a);
    return true;
  }
  return false;
}

uint64_t FontGeneration() { return A().generation; }

void EnsureGlyphs(std::string_view s) {
  // Printable ASCII lies in the base ranges, so the usual text avoids the lock.
  if (IsAscii(s)) return;
  Atlas& a = A();
  bool asked = false;
  {
    std::lock_guard<std::mutex> lock(a.mu);
    for (size_t i = 0; i < s.size();) {
      char32_t r = NextChar(s, i);
      if (r > 0xFFFF || a.present[r] || a.asked[r]) continue;
      // This mark is not cleared, so text shown every frame queues a character once, even if no
      // file is found for it.
      a.asked[r] = true;
      a.pending.insert(static_cast<ImWchar>(r));
      asked = true;
    }
  }
  if (asked) RequestRedraw();
}

void RetryUnresolvedGlyphs() {
  Atlas& a = A();
  {
    std::lock_guard<std::mutex> lock(a.mu);
    // With nothing waiting, no redraw is requested.
    if (a.unresolved.empty()) return;
    a.pending.insert(a.unresolved.begin(), a.unresolved.end());
    a.unresolved.clear();
  }
  RequestRedraw();
}

// The pointer holds only until the next build, so fetch it again rather than storing it.
ImFont* Font(FontStyle style, FontSize size) {
  Atlas& a = A();
  if (!a.built) RebuildFontsIfNeeded();
  return a.fonts[static_cast<int>(style)][static_cast<int>(size)];
}

// With sizes 12, 14, 18 and 24, asking for 15 gives 18, since scaling down looks better than
// scaling up; asking for 30 gives 24.
ImFont* FontNear(FontStyle style, float px) {
  ImFont* best = nullptr;
  ImFont* largest = nullptr;
  for (int sz = 0; sz < kSizes; ++sz) {
    ImFont* f = Font(style, static_cast<FontSize>(sz));
    if (!f) continue;
    if (!largest || f->FontSize > largest->FontSize) largest = f;
    if (f->FontSize >= px && (!best || f->FontSize < best->FontSize)) best = f;
  }
  return best ? best : largest;
}

FontScope::FontScope(FontStyle style, FontSize size) { ImGui::PushFont(Font(style, size)); }
FontScope::~FontScope() { ImGui::PopFont(); }

}  // namespace ui
