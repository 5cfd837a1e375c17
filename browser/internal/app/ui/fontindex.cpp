// Font faces and the installed-font index behind glyph coverage.
#include "internal/app/ui/fontindex.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/uscript.h>

#include <mutex>

namespace ui {
namespace {

// Answers two questions about fonts: whether one opened file maps a character, through FreeType,
// and which installed file suits a character or a name pattern, through fontconfig. Opened faces
// share one FreeType library, created on first use, and a lock around opening and closing them.
// The index holds a fontconfig configuration of its own, while lookups by pattern use the
// process-wide default one.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// FreeType's library object is not thread-safe for face creation.
std::mutex& LibraryMutex() {
  // Allocated and never deleted, so a face destroyed during process exit can still take the lock.
  static auto* mu = new std::mutex;
  return *mu;
}

// Scripts whose fonts fontconfig finds best through a language tag.
const char* LangForScript(UScriptCode s) {
  switch (s) {
    case USCRIPT_HAN: return "zh-cn";
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA: return "ja";
    case USCRIPT_HANGUL: return "ko";
    case USCRIPT_ARABIC: return "ar";
    case USCRIPT_HEBREW: return "he";
    case USCRIPT_THAI: return "th";
    case USCRIPT_DEVANAGARI: return "hi";
    case USCRIPT_CYRILLIC: return "ru";
    case USCRIPT_GREEK: return "el";
    case USCRIPT_ARMENIAN: return "hy";
    case USCRIPT_GEORGIAN: return "ka";
    // Other scripts add no language to the pattern, which leaves the choice to the family and the
    // character set.
    default: return nullptr;
  }
}

}  // namespace

FontFace::~FontFace() {
  if (face_) {
    // Closing a face changes the library's own list of faces, so it takes the same lock as opening
    // one.
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FT_Done_Face(static_cast<FT_Face>(face_));
  }
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& path) {
  if (path.empty() || !Library()) return nullptr;
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    // Index 0 picks the first face of a file that holds several.
    if (FT_New_Face(Library(), path.c_str(), 0, &face) != 0) return nullptr;
  }
  std::unique_ptr<FontFace> f(new FontFace);
  f->face_ = face;
  f->path_ = path;
  return f;
}

// Glyph index 0 is the missing-glyph shape, so it means the character is not mapped.
bool FontFace::Maps(char32_t r) const { return FT_Get_Char_Index(static_cast<FT_Face>(face_), r) != 0; }

SystemFontIndex::~SystemFontIndex() {
  if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

std::unique_ptr<SystemFontIndex> SystemFontIndex::Scan() {
  FcConfig* cfg = FcInitLoadConfigAndFonts();
  if (!cfg) return nullptr;
  // The set belongs to cfg and is not freed separately; destroying cfg releases it.
  FcFontSet* set = FcConfigGetFonts(cfg, FcSetSystem);
  if (!set || set->nfont == 0) {
    FcConfigDestroy(cfg);
    return nullptr;
  }
  std::unique_ptr<SystemFontIndex> idx(new SystemFontIndex);
  // From here the index owns cfg, and its destructor releases it.
  idx->config_ = cfg;
  return idx;
}

std::string SystemFontIndex::BestFileFor(char32_t r) {
  auto* cfg = static_cast<FcConfig*>(config_);
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, r);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(r), &err);
  if (U_SUCCESS(err)) {
    if (const char* lang = LangForScript(script)) {
      FcLangSet* ls = FcLangSetCreate();
      FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
      FcPatternAddLangSet(pat, FC_LANG, ls);
      // The pattern holds its own reference or copy, so the local set can go.
      FcLangSetDestroy(ls);
    }
  }
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(cfg, pat, &res);
  std::string file;
  if (match) {
    FcCharSet* have = nullptr;
    FcChar8* path = nullptr;
    // A match is only the closest font and may still lack r, so its character set is checked
    // before its file is accepted.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &have) == FcResultMatch && have && FcCharSetHasChar(have, r) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // The path points into match, so it is copied before the pattern is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  return file;
}

std::string MatchFontFile(const std::string& pattern) {
  // Callers take turns, as they all work on fontconfig's default configuration, which the null
  // arguments below select.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  if (!FcInit()) return "";
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return "";
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return file;
}

}  // namespace ui
