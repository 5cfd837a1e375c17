// Extension lookup with its caches, the layer's variables, its levelled print and its file writer.
#include "extensions/ext_lookup.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/chat_ext.h"
#include "extensions/killfeed_ext.h"
#include "extensions/minmodels.h"
#include "extensions/server_text_ext.h"
#include "extensions/streamer.h"

namespace {

// Resolves optional engine functions by name and keeps them in g_caches, one Group per set of
// names, so later calls skip the lookup. The accessors return references into that cache, and a
// pointer in it stays null while its name is unresolved, so callers test it before the call. The
// print and the file writer at the end draw on the same groups, and the number helpers turn
// variable floats into ints without leaving the int range. ExtLookup_Forget empties all of it,
// together with the state of the layer's other modules.
enum class Rule { Once, Retry };

// One cache record: the looked-up flag and the group's functions, laid out as
// pointers in name order.
template <class Fns, size_t N>
struct Group {
  // Get copies N pointers over the start of Fns, so Fns must be at least that big. It may be
  // bigger: ExtMapTextFns has two variable records behind its one function, and the copy leaves
  // them alone.
  static_assert(sizeof(Fns) >= N * sizeof(void*));
  const char* names[N];
  Rule rule;
  bool looked = false;
  Fns fns{};

  // Under Retry a call without the interface returns null pointers and leaves `looked` false, so
  // the next call tries again. Under Once the same nulls are kept until the caches are forgotten.
  const Fns& Get() {
    if (looked) return fns;
    bool available = ExtLookupAvailable();
    if (available) {
      void* found[N];
      for (size_t i = 0; i < N; ++i) found[i] = ExtLookup(names[i]);
      // The copy goes by position, so the order of names must equal the order of the members:
      // names[1] of the key group, "Key_IsHeld", lands in keyIsHeld. The compiler cannot check
      // this.
      std::memcpy(static_cast<void*>(&fns), found, sizeof found);
    }
    if (available || rule == Rule::Once) looked = true;
    return fns;
  }
  void Forget() {
    looked = false;
    fns = Fns{};
  }
};

struct Caches {
  Group<ExtConFns, 1> con{{"Con_EndLine"}, Rule::Once};
  Group<ExtDPrintfFns, 1> dprintf{{"ORZA_DPrintf"}, Rule::Retry};
  Group<ExtGlyphElementFns, 2> glyphElement{{"ORZA_Glyphs_TextScale", "ORZA_Glyphs_SetElement"}, Rule::Retry};
  Group<ExtGlyphDrawFns, 2> glyphDraw{{"ORZA_Glyphs_DrawHudChar", "ORZA_Glyphs_HudCharWidthScaled"}, Rule::Retry};
  Group<ExtGlyphWidthFns, 1> glyphWidth{{"ORZA_Glyphs_HudCharWidth"}, Rule::Retry};
  Group<ExtGlyphCodepointFns, 1> glyphCodepoint{{"ORZA_Glyphs_HudWidth"}, Rule::Retry};
  Group<ExtMapTextFns, 1> mapText{{"ORZA_MapText_HideKey"}, Rule::Once};
  Group<ExtPrintHiddenFns, 1> printHidden{{"ORZA_PrintHidden"}, Rule::Once};
  Group<ExtGameMenuFns, 1> gameMenu{{"ORZA_GameMenuOpen"}, Rule::Once};
  Group<ExtGameMenuSwitchFns, 1> gameMenuSwitch{{"ORZA_GameMenuSwitches"}, Rule::Once};
  Group<ExtMenuModelFns, 1> menuModel{{"ORZA_MenuModelReset"}, Rule::Once};
  Group<ExtModelNameFns, 1> modelName{{"ORZA_ModelOriginalName"}, Rule::Once};
  Group<ExtDownloadedFns, 1> downloaded{{"ORZA_FS_IsDownloaded"}, Rule::Once};
  // This name stands for an object and not a function; its pointer is fetched and copied the same
  // way.
  Group<ExtFileSystemFns, 1> fileSystem{{"FornaxFileSystem006"}, Rule::Once};
  Group<ExtKeyFns, 3> keys{{"Platform_SetClipboardText", "Key_IsHeld", "Key_KeynumForName"}, Rule::Once};
  Group<ExtHttpFns, 2> http{{"HTTP_GetToMemory", "HTTP_CancelMemoryRequests"}, Rule::Once};
  Group<ExtFontFns, 1> font{{"ORZA_Font_Get"}, Rule::Retry};
  Group<ExtCursorFns, 1> cursor{{"ORZA_ShowSystemCursor"}, Rule::Once};

  bool mapTextCvarsLooked = false;
  CvarRecord* debug = nullptr;
  CvarRecord* ttfFonts = nullptr;
  // Limits the "not available" line of ExtFs_WriteFile to one until the caches are forgotten.
  bool fileSystemReported = false;
};
Caches g_caches;

// Only a hit is cached. While the variable does not exist, each call searches again, so one
// registered later is still found.
CvarRecord* FindOnce(CvarRecord*& cached, const char* name) {
  if (!cached) cached = ExtCvar(name);
  return cached;
}

}  // namespace

bool ExtLookupAvailable() { return MobileHeld() && g_bridge.mobile.getNativeObject; }

void* ExtLookup(const char* name) { return ExtLookupAvailable() ? g_bridge.mobile.getNativeObject(name) : nullptr; }

const ExtConFns& ExtCon() { return g_caches.con.Get(); }
const ExtDPrintfFns& ExtDPrintf() { return g_caches.dprintf.Get(); }
const ExtGlyphElementFns& ExtGlyphElement() { return g_caches.glyphElement.Get(); }
const ExtGlyphDrawFns& ExtGlyphDraw() { return g_caches.glyphDraw.Get(); }
const ExtGlyphWidthFns& ExtGlyphWidth() { return g_caches.glyphWidth.Get(); }
const ExtGlyphCodepointFns& ExtGlyphCodepoint() { return g_caches.glyphCodepoint.Get(); }
const ExtMapTextFns& ExtMapText() {
  // The two variables belong to the group: looked up at its one attempt.
  ExtMapTextFns& fns = g_caches.mapText.fns;
  // `looked` has to be read before Get, which sets it under Once even when the interface is
  // absent. A variable created after this one attempt stays null here until ExtLookup_Forget.
  if (!g_caches.mapText.looked) {
    g_caches.mapText.Get();
    fns.showText = ExtCvar("orza_hide_maphud_showtext");
    fns.serverChecker = ExtCvar("orza_serverchecker");
  }
  return fns;
}
const ExtPrintHiddenFns& ExtPrintHidden() { return g_caches.printHidden.Get(); }
const ExtGameMenuFns& ExtGameMenu() { return g_caches.gameMenu.Get(); }
const ExtGameMenuSwitchFns& ExtGameMenuSwitch() { return g_caches.gameMenuSwitch.Get(); }
const ExtMenuModelFns& ExtMenuModel() { return g_caches.menuModel.Get(); }
const ExtModelNameFns& ExtModelName() { return g_caches.modelName.Get(); }
const ExtDownloadedFns& ExtDownloaded() { return g_caches.downloaded.Get(); }
const ExtFileSystemFns& ExtFileSystem() { return g_caches.fileSystem.Get(); }
const ExtKeyFns& ExtKeys() { return g_caches.keys.Get(); }
const ExtHttpFns& ExtHttp() { return g_caches.http.Get(); }
const ExtFontFns& ExtFont() { return g_caches.font.Get(); }
const ExtCursorFns& ExtCursor() { return g_caches.cursor.Get(); }

// Assigning a fresh Caches also restores the names and rules from their initialisers. References
// handed out earlier stay valid and now show nulls, but a function pointer that a caller copied is
// not reset.
void ExtLookup_Forget() {
  g_caches = Caches{};
  Streamer_Forget();
  Killfeed_Forget();
  ChatEcho_Forget();
  ServerText_Forget();
  MinModels_Forget();
}

CvarRecord* ExtCvar(const char* name) { return Engine().findCvar ? Engine().findCvar(name) : nullptr; }

bool ExtCvarOn(const char* name) {
  const CvarRecord* cvar = ExtCvar(name);
  return cvar && cvar->value != 0.0f;
}

// An absent variable gives 0 even when low is above 0. With bounds 0 and 4096, a value of 5000
// gives 4096, -3 gives 0 and 12.7 gives 12.
int ExtCvarClamped(const char* name, int low, int high) {
  const CvarRecord* cvar = ExtCvar(name);
  if (!cvar) return 0;
  return ExtFloatToInt(ExtClampFloat(cvar->value, static_cast<float>(low), static_cast<float>(high)));
}

CvarRecord* ExtDebugCvar() { return FindOnce(g_caches.debug, "orza_debug"); }
CvarRecord* ExtTtfFontsCvar() { return FindOnce(g_caches.ttfFonts, "orza_ttf_fonts"); }

float ExtClampFloat(float value, float low, float high) {
  if (!(value >= low)) return low;  // also NaN
  if (value > high) return high;
  return value;
}

// Converting a float outside the int range is undefined in C++, so NaN and both ends are handled
// before the cast.
int ExtFloatToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return INT_MAX;  // the largest float below 2^31
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

int ExtFiniteToInt(float value, int fallback) { return std::isfinite(value) ? ExtFloatToInt(value) : fallback; }

void ExtRegisterCvars(std::initializer_list<ExtCvarDefault> cvars) {
  for (const ExtCvarDefault& cvar : cvars) Engine().registerCvar(cvar.name, cvar.value, kExtCvarFlags);
}

int ExtLog_DebugLevel() {
  const CvarRecord* cvar = ExtDebugCvar();
  return cvar ? ExtFloatToInt(cvar->value) : 0;
}

// With the engine's function present, each message goes to it with its level. Without it the level
// is compared with orza_debug here: a level 4 message needs orza_debug at 4 or more. Text beyond
// 1023 bytes is cut.
void ExtLog_Print(int level, const char* format, ...) {
  ExtDPrintfFn dprintf = ExtDPrintf().dprintf;
  if (!dprintf && ExtLog_DebugLevel() < level) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The finished text is passed as an argument to "%s", so a percent sign inside it is not read as
  // a format again.
  if (dprintf) dprintf(level, "%s", buffer);
  else Engine().conPrintf("%s%s", kExtTag, buffer);
}

bool ExtFs_WriteFile(const char* path, const void* data, size_t count) {
  IFornaxFileSystem* fs = ExtFileSystem().fileSystem;
  if (!fs) {
    if (!g_caches.fileSystemReported) {
      g_caches.fileSystemReported = true;
      Engine().conPrintf("%s%s", kExtTag, "^5file system ^8| ^7FornaxFileSystem006 ^1is not available^7\n");
    }
    return false;
  }
  // Write takes an int, hence the upper limit. Null data is accepted with a count of 0, which
  // opens and closes the file without writing.
  if (!path || !*path || count > static_cast<size_t>(INT_MAX) || (count > 0 && !data)) return false;
  char fullPath[1024];
  int length = std::snprintf(fullPath, sizeof fullPath, "../%s", path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof fullPath) return false;  // never open a cut path
  // Parent paths are needed for the "../" prefix. They are switched off again before the handle is
  // tested, so a failed open does not leave them on.
  fs->AllowParentPaths(1);
  void* handle = fs->Open(fullPath, "wb", nullptr);
  fs->AllowParentPaths(0);
  if (!handle) return false;
  bool whole = true;
  // A short write returns false, but the handle is still closed and the partial file is not
  // removed here.
  if (count > 0) whole = fs->Write(handle, data, static_cast<int>(count)) == static_cast<int>(count);
  fs->Close(handle);
  return whole;
}
