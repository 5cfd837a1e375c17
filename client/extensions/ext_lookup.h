// How the extension layer reaches optional engine functions and the engine's variables.
#pragma once

#include <cstdarg>
#include <initializer_list>

#include "core/engine/engine.h"

// The engine's native object by name; null before the engine handed over the
// mobile interface, on an engine without it, or for a name it does not know.
// Not cached: for the names looked up at every use.
void* ExtLookup(const char* name);
bool ExtLookupAvailable();

// Cached groups of names. Once: the first use decides for the process. Retry:
// a use before the mobile interface arrived tries again next time.
struct ExtConFns {
  ExtConEndLineFn conEndLine;
};
struct ExtDPrintfFns {
  ExtDPrintfFn dprintf;
};
struct ExtGlyphElementFns {
  ExtGlyphsTextScaleFn textScale;
  ExtGlyphsSetElementFn setElement;
};
struct ExtGlyphDrawFns {
  ExtGlyphsDrawHudCharFn drawHudChar;
  ExtGlyphsHudCharWidthScaledFn hudCharWidthScaled;
};
struct ExtGlyphWidthFns {
  ExtGlyphsHudCharWidthFn hudCharWidth;
};
struct ExtGlyphCodepointFns {
  ExtGlyphsHudWidthFn hudWidth;
};
struct ExtMapTextFns {
  ExtMapTextHideKeyFn hideKey;
  CvarRecord* showText;       // orza_hide_maphud_showtext
  CvarRecord* serverChecker;  // orza_serverchecker
};
struct ExtPrintHiddenFns {
  ExtPrintHiddenFn printHidden;
};
struct ExtGameMenuFns {
  ExtGameMenuOpenFn open;
};
struct ExtGameMenuSwitchFns {
  ExtGameMenuSwitchesFn switches;
};
struct ExtMenuModelFns {
  ExtMenuModelResetFn reset;
};
struct ExtModelNameFns {
  ExtModelOriginalNameFn originalName;
};
struct ExtDownloadedFns {
  ExtFsIsDownloadedFn isDownloaded;
};
struct ExtFileSystemFns {
  IFornaxFileSystem* fileSystem;
};
struct ExtKeyFns {
  ExtSetClipboardTextFn setClipboardText;
  ExtKeyIsHeldFn keyIsHeld;
  ExtKeynumForNameFn keynumForName;
};
struct ExtHttpFns {
  ExtHttpGetToMemoryFn getToMemory;
  ExtHttpCancelMemoryRequestsFn cancelMemoryRequests;
};
struct ExtFontFns {
  ExtFontGetFn fontGet;
};
struct ExtCursorFns {
  ExtShowSystemCursorFn showSystemCursor;
};

const ExtConFns& ExtCon();
const ExtDPrintfFns& ExtDPrintf();
const ExtGlyphElementFns& ExtGlyphElement();
const ExtGlyphDrawFns& ExtGlyphDraw();
const ExtGlyphWidthFns& ExtGlyphWidth();
const ExtGlyphCodepointFns& ExtGlyphCodepoint();
const ExtMapTextFns& ExtMapText();
const ExtPrintHiddenFns& ExtPrintHidden();
const ExtGameMenuFns& ExtGameMenu();
const ExtGameMenuSwitchFns& ExtGameMenuSwitch();
const ExtMenuModelFns& ExtMenuModel();
const ExtModelNameFns& ExtModelName();
const ExtDownloadedFns& ExtDownloaded();
const ExtFileSystemFns& ExtFileSystem();
const ExtKeyFns& ExtKeys();
const ExtHttpFns& ExtHttp();
const ExtFontFns& ExtFont();
const ExtCursorFns& ExtCursor();

// Forgets every cache; the library's Initialize calls it, as a new engine table
// means a new engine (the variable records of the old one are gone).
void ExtLookup_Forget();

// A variable the layer reads but may not have created; null when absent.
CvarRecord* ExtCvar(const char* name);
bool ExtCvarOn(const char* name);                         // exists and is not 0
int ExtCvarClamped(const char* name, int low, int high);  // 0 when absent
// The engine's variables the layer reads every frame, cached once found.
CvarRecord* ExtDebugCvar();     // orza_debug
CvarRecord* ExtTtfFontsCvar();  // orza_ttf_fonts

// A float from a variable or the engine, clamped before any conversion: NaN
// gives the low bound.
float ExtClampFloat(float value, float low, float high);
int ExtFloatToInt(float value);  // truncation, saturated at the int range, 0 for NaN
// A number from outside as an int: truncated and saturated at the int range; `fallback` for NaN and infinity.
int ExtFiniteToInt(float value, int fallback);

// Every variable of the layer carries this flag word.
constexpr int kExtCvarFlags = 1025;

// Registers a list of the layer's variables.
struct ExtCvarDefault {
  const char* name;
  const char* value;
};
void ExtRegisterCvars(std::initializer_list<ExtCvarDefault> cvars);

// The layer's own console lines begin with its tag.
constexpr const char* kExtTag = "^3[^5orza^3]^7 ";

int ExtLog_DebugLevel();
void ExtLog_Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes a file below the game's file-system root; true when written whole.
bool ExtFs_WriteFile(const char* path, const void* data, size_t count);
