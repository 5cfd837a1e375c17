// The engine's extension functions and objects as fakes, and the fake engine file system.
#include "tests/testengine/ext_service.h"

#include <cstdarg>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/testengine/http_service.h"
#include "tests/testengine/test_engine.h"
#include "tests/testengine/traps.h"

namespace {

// Provides the engine functions and objects that the client looks up by name instead of through
// the function table. Offer finds each name with Object and places the pointer in the engine's
// nativeObjects, and Withdraw removes it. The functions log their arguments and answer from fields
// of the one extension service inside the test engine, set by a test beforehand. Font data
// outlives a reset of the service, and the file system works on real files below its root.
CTestEngine& E() { return TestEngine(); }
CExtensionService& X() { return TestEngine().ext; }

void ConEndLine() { E().log.Record("Con_EndLine"); }
void SetClientVersion(const char* build, const char* date) { E().log.Record("ORZA_SetClientVersion", build, date); }
void SetClientBuildInfo(const char* revision, const char* branch, const char* platform, const char* arch) {
  E().log.Record("ORZA_SetClientBuildInfo", revision, branch, platform, arch);
}
void DPrintf(int level, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Text beyond 2047 characters is cut off. The log gets both the raw format and the finished
  // text.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  E().log.Record("ORZA_DPrintf", level, format, text);
}
float TextScale(int element) {
  E().log.Record("ORZA_Glyphs_TextScale", element);
  return X().textScale;
}
int SetElement(int element) {
  E().log.Record("ORZA_Glyphs_SetElement", element);
  // Returns the element set before, so the caller can restore it later. Starting from 0, a call
  // with 3 returns 0, and a following call with 0 returns 3.
  int previous = X().previousElement;
  X().previousElement = element;
  return previous;
}
int DrawHudChar(int x, int y, int character, int r, int g, int b, float scale) {
  E().log.Record("ORZA_Glyphs_DrawHudChar", x, y, character, r, g, b, scale);
  // The same advance for any character and scale; the caller's values can be checked in the log.
  return X().drawAdvance;
}
int HudCharWidthScaled(int character, int codepoint, float scale) {
  E().log.Record("ORZA_Glyphs_HudCharWidthScaled", character, codepoint, scale);
  return X().widthScaled;
}
int HudCharWidth(int character) {
  E().log.Record("ORZA_Glyphs_HudCharWidth", character);
  return X().charWidth;
}
int HudWidth(int codepoint) {
  E().log.Record("ORZA_Glyphs_HudWidth", codepoint);
  return X().codepointWidth;
}
int HideKey(const char* key) {
  E().log.Record("ORZA_MapText_HideKey", key);
  auto it = key ? X().hideKeys.find(key) : X().hideKeys.end();
  // An answer set for this key wins over the general one, which also serves a null key.
  return it == X().hideKeys.end() ? X().hideKey : it->second;
}
void PrintHidden(const char* label, const char* text, int length) {
  E().log.Record("ORZA_PrintHidden", label, text, length);
}
void SetStreamerNames(ExtStreamerNameForFn nameFor, ExtStreamerReplaceNamesFn replace) {
  E().log.Record("ORZA_SetStreamerNames", reinterpret_cast<const void*>(nameFor),
                 reinterpret_cast<const void*>(replace));
  // Kept so that the client's callbacks can be called later, as the engine would.
  X().streamerNameFor = nameFor;
  X().streamerReplaceNames = replace;
}
int GameMenuOpen() {
  E().log.Record("ORZA_GameMenuOpen");
  return X().gameMenuOpen;
}
int GameMenuSwitches() {
  E().log.Record("ORZA_GameMenuSwitches");
  return X().switches;
}
void MenuModelReset() { E().log.Record("ORZA_MenuModelReset"); }
const char* ModelOriginalName(int modelIndex) {
  E().log.Record("ORZA_ModelOriginalName", modelIndex);
  auto it = X().originalNames.find(modelIndex);
  // An index without its own entry gets the shared default name.
  return it == X().originalNames.end() ? X().originalName : it->second.c_str();
}
int IsDownloaded(const char* path) {
  E().log.Record("ORZA_FS_IsDownloaded", path);
  // A listed path always answers 1; other paths get the general value, so a test can mark single
  // files as downloaded.
  return path && X().downloadedPaths.count(path) ? 1 : X().downloaded;
}
void SetClipboardText(const char* text) { E().log.Record("Platform_SetClipboardText", text); }
int KeyIsHeld(int key) {
  E().log.Record("Key_IsHeld", key);
  // One answer for any key number.
  return X().keyHeld;
}
int KeynumForName(const char* name) {
  E().log.Record("Key_KeynumForName", name);
  return X().keynum;
}
const uint8_t* FontGet(int index, const char** name, int* size) {
  E().log.Record("ORZA_Font_Get", index);
  // Both outputs are cleared before the range check, so a failed call leaves null and 0 rather
  // than old values. A caller can count up from 0 until it gets null.
  if (name) *name = nullptr;
  if (size) *size = 0;
  const std::vector<CTestFont>& fonts = X().fonts;
  if (index < 0 || static_cast<size_t>(index) >= fonts.size()) return nullptr;
  if (name) *name = fonts[static_cast<size_t>(index)].name->c_str();
  if (size) *size = static_cast<int>(fonts[static_cast<size_t>(index)].bytes->size());
  return reinterpret_cast<const uint8_t*>(fonts[static_cast<size_t>(index)].bytes->data());
}

// Never freed: the client keeps pointers into fonts for the process, across test engine resets.
const std::string* Keep(std::string text) {
  // A deque does not move its elements when one is added at the end, so pointers given out earlier
  // stay valid; a vector could move them.
  static std::deque<std::string> kept;
  kept.push_back(std::move(text));
  return &kept.back();
}
void ShowSystemCursor(int show) { E().log.Record("ORZA_ShowSystemCursor", show); }
int UIColor(const char* name, uint8_t rgba[4]) {
  E().log.Record("ORZA_UIColor", name);
  // Each known colour is opaque white whatever its name. When uiColor is 0 the caller's bytes are
  // not touched.
  if (X().uiColor && rgba) rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255;
  return X().uiColor;
}

template <class Fn>
void* Ptr(Fn fn) {
  // C++ leaves this conversion from function pointer to object pointer to the platform; it works
  // where symbols are looked up as plain addresses.
  return reinterpret_cast<void*>(fn);
}

}  // namespace

// Names listed together form one group. Each name needs an entry in Object, except MenuFactory,
// which Offer handles itself; a name without one is silently not offered.
const std::vector<std::vector<std::string>>& CExtensionService::Groups() {
  static const std::vector<std::vector<std::string>> groups = {
      {"Con_EndLine"},
      {"ORZA_SetClientVersion"},
      {"ORZA_SetClientBuildInfo"},
      {"ORZA_DPrintf"},
      {"ORZA_Glyphs_TextScale", "ORZA_Glyphs_SetElement"},
      {"ORZA_Glyphs_DrawHudChar", "ORZA_Glyphs_HudCharWidthScaled"},
      {"ORZA_Glyphs_HudCharWidth"},
      {"ORZA_Glyphs_HudWidth"},
      {"ORZA_MapText_HideKey"},
      {"ORZA_PrintHidden"},
      {"ORZA_SetStreamerNames"},
      {"ORZA_GameMenuOpen"},
      {"ORZA_GameMenuSwitches"},
      {"ORZA_MenuModelReset"},
      {"ORZA_ModelOriginalName"},
      {"ORZA_FS_IsDownloaded"},
      {"FornaxFileSystem006"},
      {"MenuFactory"},
      {"WindowInsets"},
      {"Platform_SetClipboardText", "Key_IsHeld", "Key_KeynumForName"},
      {"HTTP_GetToMemory", "HTTP_CancelMemoryRequests"},
      {"ORZA_Font_Get"},
      {"ORZA_ShowSystemCursor"},
      {"ORZA_UIColor"},
  };
  return groups;
}

std::vector<std::string> CExtensionService::AllNames() {
  std::vector<std::string> names;
  for (const auto& group : Groups()) names.insert(names.end(), group.begin(), group.end());
  return names;
}

// Returns null for an unknown name. The function table is built once, as those addresses never
// change, while the two objects are members of this service and are therefore looked up outside
// it.
void* CExtensionService::Object(const std::string& name) {
  static const std::map<std::string, void*> functions = {
      {"Con_EndLine", Ptr(&ConEndLine)},
      {"ORZA_SetClientVersion", Ptr(&SetClientVersion)},
      {"ORZA_SetClientBuildInfo", Ptr(&SetClientBuildInfo)},
      {"ORZA_DPrintf", Ptr(&DPrintf)},
      {"ORZA_Glyphs_TextScale", Ptr(&TextScale)},
      {"ORZA_Glyphs_SetElement", Ptr(&SetElement)},
      {"ORZA_Glyphs_DrawHudChar", Ptr(&DrawHudChar)},
      {"ORZA_Glyphs_HudCharWidthScaled", Ptr(&HudCharWidthScaled)},
      {"ORZA_Glyphs_HudCharWidth", Ptr(&HudCharWidth)},
      {"ORZA_Glyphs_HudWidth", Ptr(&HudWidth)},
      {"ORZA_MapText_HideKey", Ptr(&HideKey)},
      {"ORZA_PrintHidden", Ptr(&PrintHidden)},
      {"ORZA_SetStreamerNames", Ptr(&SetStreamerNames)},
      {"ORZA_GameMenuOpen", Ptr(&GameMenuOpen)},
      {"ORZA_GameMenuSwitches", Ptr(&GameMenuSwitches)},
      {"ORZA_MenuModelReset", Ptr(&MenuModelReset)},
      {"ORZA_ModelOriginalName", Ptr(&ModelOriginalName)},
      {"ORZA_FS_IsDownloaded", Ptr(&IsDownloaded)},
      {"Platform_SetClipboardText", Ptr(&SetClipboardText)},
      {"Key_IsHeld", Ptr(&KeyIsHeld)},
      {"Key_KeynumForName", Ptr(&KeynumForName)},
      {"HTTP_GetToMemory", Ptr(&CHttpService::GetToMemory)},
      {"HTTP_CancelMemoryRequests", Ptr(&CHttpService::CancelMemoryRequests)},
      {"ORZA_Font_Get", Ptr(&FontGet)},
      {"ORZA_ShowSystemCursor", Ptr(&ShowSystemCursor)},
      {"ORZA_UIColor", Ptr(&UIColor)},
  };
  // Cast to the interface first, because the client will turn the void pointer back into that type
  // and the address must match it.
  if (name == "FornaxFileSystem006") return static_cast<IFornaxFileSystem*>(&fileSystem);
  if (name == "WindowInsets") return &insets;
  auto it = functions.find(name);
  return it == functions.end() ? nullptr : it->second;
}

void CExtensionService::Offer(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // The game menu is set up by the test engine and has no entry in Object.
    if (name == "MenuFactory") E().OfferGameMenu();
    else if (void* object = Object(name)) E().nativeObjects[name] = object;
  }
}

void CExtensionService::Withdraw(const std::vector<std::string>& names) {
  // Erasing a name that was not offered does nothing.
  for (const std::string& name : names) E().nativeObjects.erase(name);
}

// Puts the fields back to their defaults in place, so the service keeps its address. Names already
// offered stay in nativeObjects until they are withdrawn.
void CExtensionService::Clear() { *this = CExtensionService{}; }

void CExtensionService::AddFontFile(const std::string& name, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The test is marked as failed but goes on, and the font is then added with no bytes.
  EXPECT_TRUE(in.good()) << "no font file " << path;
  AddFontBytes(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

void CExtensionService::AddFontBytes(const std::string& name, const std::string& bytes) {
  // Only pointers are stored here; Keep owns the text, which is why clearing the list leaves the
  // client's font pointers valid.
  fonts.push_back({Keep(name), Keep(bytes)});
}

// The file system: four slots in use, the rest trap.
void CTestFileSystem::Slot0() { ReportTrap("FornaxFileSystem006", 0); }
// The number passed is the method's place in the interface, counted from 0, and names the slot in
// the report. The gaps in the numbering, 4, 13, 14 and 20, are the methods with a real body.
void CTestFileSystem::Slot1() { ReportTrap("FornaxFileSystem006", 1); }
void CTestFileSystem::Slot2() { ReportTrap("FornaxFileSystem006", 2); }
void CTestFileSystem::Slot3() { ReportTrap("FornaxFileSystem006", 3); }
void CTestFileSystem::AllowParentPaths(int allow) { E().log.Record("FornaxFileSystem006::AllowParentPaths", allow); }
void CTestFileSystem::Slot5() { ReportTrap("FornaxFileSystem006", 5); }
void CTestFileSystem::Slot6() { ReportTrap("FornaxFileSystem006", 6); }
void CTestFileSystem::Slot7() { ReportTrap("FornaxFileSystem006", 7); }
void CTestFileSystem::Slot8() { ReportTrap("FornaxFileSystem006", 8); }
void CTestFileSystem::Slot9() { ReportTrap("FornaxFileSystem006", 9); }
void CTestFileSystem::Slot10() { ReportTrap("FornaxFileSystem006", 10); }
void CTestFileSystem::Slot11() { ReportTrap("FornaxFileSystem006", 11); }
void CTestFileSystem::Slot12() { ReportTrap("FornaxFileSystem006", 12); }
void* CTestFileSystem::Open(const char* path, const char* mode, const char* pathId) {
  // The path id is logged as an address, not as text, so a null stays visible as such.
  E().log.Record("FornaxFileSystem006::Open", path, mode, static_cast<const void*>(pathId));
  // An empty root means that no folder was set, so nothing is opened on the real disk. refuseOpen
  // lets a test play a failing open.
  if (refuseOpen || root.empty() || !path || !mode) return nullptr;
  // The game folder is the engine's current folder, so "../" leads to the root.
  std::string full = std::strncmp(path, "../", 3) == 0 ? root + "/" + (path + 3) : root + "/dunmark/" + path;
  // With root "r", "../a.txt" opens r/a.txt and "a.txt" opens r/dunmark/a.txt. Missing folders are
  // not created, so opening a file in one gives null.
  FILE* file = std::fopen(full.c_str(), mode);
  // Counted only on success, to balance the decrement in Close.
  if (file) ++openFiles;
  return file;
}
int CTestFileSystem::Write(void* handle, const void* data, int count) {
  E().log.Record("FornaxFileSystem006::Write", handle, count);
  // shortBy plays a disk that takes less than asked: with 3, a write of 10 bytes stores 7 and a
  // write of 2 stores none.
  int n = count > shortBy ? count - shortBy : 0;
  // Returns the bytes really written, so the caller can notice a short write; a null handle writes
  // nothing.
  return handle ? static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), static_cast<FILE*>(handle))) : 0;
}
void CTestFileSystem::Slot15() { ReportTrap("FornaxFileSystem006", 15); }
void CTestFileSystem::Slot16() { ReportTrap("FornaxFileSystem006", 16); }
void CTestFileSystem::Slot17() { ReportTrap("FornaxFileSystem006", 17); }
void CTestFileSystem::Slot18() { ReportTrap("FornaxFileSystem006", 18); }
void CTestFileSystem::Slot19() { ReportTrap("FornaxFileSystem006", 19); }
void CTestFileSystem::Close(void* handle) {
  E().log.Record("FornaxFileSystem006::Close", handle);
  // A null handle is logged and otherwise ignored. The count returns to 0 once each opened file
  // has been closed.
  if (handle && std::fclose(static_cast<FILE*>(handle)) == 0) --openFiles;
}
