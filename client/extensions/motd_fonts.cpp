// The page's fonts from ORZA_Font_Get: roles, fallbacks, glyph lookup along the fallback chain, rasterised glyphs.
#include "extensions/motd_fonts.h"

#include <algorithm>
#include <cmath>

namespace {

// Fills one process-wide set from the engine's font list and rasterises glyphs from it on demand.
// MotdFontSet::Init reads the list once, loads the accepted files through MotdFontFace::Load and
// leaves three role faces and an ordered fallback list. Each MotdFont then looks a code point up
// in its own face, the regular face and the fallbacks, and caches what it finds. Bitmaps are
// charged to a budget; beyond it only metrics are kept and MotdFont::Bitmap renders again. Init
// has to run before glyphs are loaded, because they keep pointers into the set.
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The font reader trusts its tables' offsets: every table of the directory must lie inside the file.
bool TablesInside(const uint8_t* data, size_t size, size_t offset) {
  // The offset is compared first so that the unsigned subtraction cannot wrap.
  if (offset > size || size - offset < 12) return false;
  const size_t tables = Be16(data + offset + 4);
  // Dividing the room left avoids an overflowing product: a 60-byte file at offset 0 has room for
  // (60 - 12) / 16 = 3 records.
  if ((size - offset - 12) / 16 < tables) return false;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* record = data + offset + 12 + 16 * i;
    // 64-bit, because the sum of two 32-bit values could wrap and pass the check.
    const uint64_t start = Be32(record + 8), length = Be32(record + 12);
    if (start + length > size) return false;
  }
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The bytes are borrowed from the engine. A font taken by a role is marked used, which keeps it
// out of the fallbacks.
struct Enumerated {
  std::string name;
  std::string lower;
  const uint8_t* bytes;
  int size;
  bool used = false;
};

}  // namespace

// The cursor must be before the end, since the lead byte is read unchecked. E2 82 AC gives 2, then
// 0x82, then 0x20AC.
uint32_t MotdText_DecodeUtf8(const char*& cursor, const char* end) {
  const uint8_t lead = static_cast<uint8_t>(*cursor++);
  if (lead < 0x80) return lead;
  int more;
  uint32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < more; ++i) {
    // The byte that breaks a sequence is not consumed, so the next call decodes it as a character
    // of its own.
    if (cursor >= end || (static_cast<uint8_t>(*cursor) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (static_cast<uint8_t>(*cursor++) & 0x3F);
  }
  return cp;
}

bool MotdFontFace::Load(const std::string& fileName, const uint8_t* data, int length,
                        const MotdPageSettings& settings) {
  if (!data || length <= 0) return false;
  const size_t size = static_cast<size_t>(length);
  if (size < 12) return false;
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !TablesInside(data, size, static_cast<size_t>(offset))) return false;
  stbtt_fontinfo font{};
  if (!stbtt_InitFont(&font, data, offset)) return false;
  const float perUnit = stbtt_ScaleForMappingEmToPixels(&font, 1.0f);
  // Written as a negation so that NaN is rejected too.
  if (!(perUnit > 0.0f) || !std::isfinite(perUnit)) return false;
  // Members are set only after every check has passed, so a failed load leaves the face as it was.
  // The info points into the data, which must outlive the face.
  info = font;
  bytes = data;
  this->size = length;
  name = fileName;
  unitsPerEmScale = perUnit;
  loaded = true;
  if (settings.print) settings.print("MOTD: using font " + name + "\n");
  return true;
}

MotdFontSet& MotdFontSet::Get() {
  static MotdFontSet set;
  return set;
}

// Frees the fallback faces, so no glyph that points at one may still be in use.
void MotdFontSet::ResetProcessState() { Get() = MotdFontSet{}; }

void MotdFontSet::Init(const MotdPageSettings& settings) {
  MotdFontSet& set = Get();
  // Without a font callback the set stays uninitialised, and a later call can still fill it.
  if (set.initialised || !settings.fontGet) return;
  set.initialised = true;

  std::vector<Enumerated> fonts;
  for (int index = 0;; ++index) {
    const char* name = nullptr;
    int size = 0;
    const uint8_t* bytes = settings.fontGet(index, &name, &size);
    if (!bytes) break;
    std::string text = name ? name : "";
    fonts.push_back({text, LowerAscii(text), bytes, size});
  }

  struct Role {
    MotdFontFace* face;
    const char* candidates[2];
  } roles[] = {
      {&set.regular, {"NotoSans-Regular.ttf", "DejaVuSans.ttf"}},
      {&set.bold, {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
      {&set.monospace, {"NotoSansMono-Regular.ttf", "DejaVuSansMono.ttf"}},
  };
  // Candidates are tried in order of preference; one that fails to load gives way to the next.
  for (Role& role : roles) {
    for (const char* candidate : role.candidates) {
      const std::string wanted = LowerAscii(candidate);
      auto match = std::find_if(fonts.begin(), fonts.end(), [&](const Enumerated& f) { return f.lower == wanted; });
      if (match == fonts.end()) continue;
      if (role.face->Load(match->name, match->bytes, match->size, settings)) {
        match->used = true;
        break;
      }
    }
  }

  std::vector<std::pair<int, const Enumerated*>> candidates;
  for (const Enumerated& f : fonts) {
    if (f.used) continue;
    bool styled = false;
    for (const char* word : {"bold", "italic", "oblique", "mono"})
      if (f.lower.find(word) != std::string::npos) styled = true;
    if (styled) continue;
    // Ordinary fonts come first, then emoji, then unifont; the stable sort keeps the engine's
    // order within a group.
    const int group = f.lower.find("unifont") != std::string::npos ? 2
                      : f.lower.find("emoji") != std::string::npos ? 1
                                                                   : 0;
    candidates.emplace_back(group, &f);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [group, f] : candidates) {
    MotdFontFace face;
    if (face.Load(f->name, f->bytes, f->size, settings)) set.fallbacks.push_back(std::move(face));
  }
}

MotdFont::MotdFont(const MotdFontFace* face, int pixelSize, bool syntheticBold, bool italic, unsigned decoration,
                   MotdGlyphBudget* budget)
    : face(face),
      pixelSize(std::clamp(pixelSize, 4, kMaxPixelSize)),
      syntheticBold(syntheticBold),
      italic(italic),
      decoration(decoration),
      budget_(budget) {
  // The member is named explicitly because the parameter of the same name is not clamped.
  scale = face->ScaleFor(static_cast<float>(this->pixelSize));
  const MotdFontFace& regular = MotdFontSet::Get().regular;
  regularScale = regular.loaded ? regular.ScaleFor(static_cast<float>(this->pixelSize)) : scale;
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &asc, &desc, &gap);
  // Both parts round up so no row is cut off: at scale 0.016, 1069 gives 18 and -293 gives 5, a
  // line height of 23 without a gap.
  ascent = static_cast<int32_t>(std::ceil(static_cast<float>(asc) * scale));
  descent = static_cast<int32_t>(std::ceil(static_cast<float>(-desc) * scale));
  lineHeight = descent + static_cast<int32_t>(static_cast<float>(gap) * scale) + ascent;
}

const MotdGlyph& MotdFont::Load(uint32_t codePoint) {
  auto found = glyphs_.find(codePoint);
  if (found != glyphs_.end()) return found->second;

  const MotdFontSet& set = MotdFontSet::Get();
  const MotdFontFace* use = face;
  float useScale = scale;
  // Index 0 means the face lacks the character; if every face does, this face's glyph 0 is drawn.
  int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(codePoint));
  if (index == 0 && face != &set.regular && set.regular.loaded) {
    const int other = stbtt_FindGlyphIndex(&set.regular.info, static_cast<int>(codePoint));
    if (other != 0) {
      use = &set.regular;
      useScale = regularScale;
      index = other;
    }
  }
  for (size_t i = 0; index == 0 && i < set.fallbacks.size(); ++i) {
    const int other = stbtt_FindGlyphIndex(&set.fallbacks[i].info, static_cast<int>(codePoint));
    if (other != 0) {
      use = &set.fallbacks[i];
      useScale = use->ScaleFor(static_cast<float>(pixelSize));
      index = other;
    }
  }
  if (index == 0) {
    use = face;
    useScale = scale;
  }

  MotdGlyph g;
  g.face = use;
  g.glyphIndex = index;
  g.scale = useScale;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&use->info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * useScale + (syntheticBold ? 1.0f : 0.0f);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&use->info, index, useScale, useScale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // An empty box, such as a space, or one of 1024 pixels or more keeps zero size and only moves
  // the pen.
  if (w > 0 && h > 0 && w < 1024 && h < 1024) {
    g.width = w;
    g.height = h;
    g.left = x0;
    g.top = y0;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A null budget means no limit. A 20 by 30 glyph costs 600 bytes.
    if (!budget_ || budget_->used + bytes <= budget_->limit) {
      g.bitmap.resize(bytes);
      stbtt_MakeGlyphBitmap(&use->info, g.bitmap.data(), w, h, w, useScale, useScale, index);
      if (budget_) budget_->used += bytes;
    } else {
      g.uncached = true;
    }
  }
  const MotdGlyph& kept = glyphs_.emplace(codePoint, std::move(g)).first->second;
  if (codePoint < 128) ascii_[codePoint] = &kept;
  return kept;
}

// For an uncached glyph the result is the shared scratch buffer, overwritten by the next such
// call.
const std::vector<uint8_t>& MotdFont::Bitmap(const MotdGlyph& glyph) {
  if (!glyph.uncached) return glyph.bitmap;
  scratch_.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height), 0);
  stbtt_MakeGlyphBitmap(&glyph.face->info, scratch_.data(), glyph.width, glyph.height, glyph.width, glyph.scale,
                        glyph.scale, glyph.glyphIndex);
  return scratch_;
}
