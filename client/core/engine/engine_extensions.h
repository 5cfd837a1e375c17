// The engine's optional extension functions and objects, found by name through the mobile interface.
#pragma once

#include <cstddef>
#include <cstdint>

using ExtConEndLineFn = void (*)();
using ExtSetClientVersionFn = void (*)(const char* buildNumber, const char* buildDate);
using ExtSetClientBuildInfoFn = void (*)(const char* revision, const char* branch, const char* platform,
                                         const char* arch);
using ExtDPrintfFn = void (*)(int level, const char* format, ...);
using ExtGlyphsTextScaleFn = float (*)(int element);
using ExtGlyphsSetElementFn = int (*)(int element);
using ExtGlyphsDrawHudCharFn = int (*)(int x, int y, int character, int r, int g, int b, float scale);
using ExtGlyphsHudCharWidthScaledFn = int (*)(int character, int codepoint, float scale);
using ExtGlyphsHudCharWidthFn = int (*)(int character);
using ExtGlyphsHudWidthFn = int (*)(int codepoint);
using ExtMapTextHideKeyFn = int (*)(const char* keyOrText);
using ExtPrintHiddenFn = void (*)(const char* label, const char* text, int length);
using ExtStreamerNameForFn = const char* (*)(int player);
using ExtStreamerReplaceNamesFn = void (*)(char* text, size_t size);
using ExtSetStreamerNamesFn = void (*)(ExtStreamerNameForFn nameFor, ExtStreamerReplaceNamesFn replace);
using ExtGameMenuOpenFn = int (*)();
using ExtGameMenuSwitchesFn = int (*)();
using ExtMenuModelResetFn = void (*)();
using ExtModelOriginalNameFn = const char* (*)(int modelIndex);
using ExtFsIsDownloadedFn = int (*)(const char* path);
using ExtSetClipboardTextFn = void (*)(const char* text);
using ExtKeyIsHeldFn = int (*)(int key);
using ExtKeynumForNameFn = int (*)(const char* name);
using ExtHttpCompletionFn = void (*)(void* ignored, int success, const void* data, int size, int request);
using ExtHttpGetToMemoryFn = int (*)(const char* url, ExtHttpCompletionFn completion, int request);
using ExtHttpCancelMemoryRequestsFn = void (*)(ExtHttpCompletionFn completion);
using ExtFontGetFn = const uint8_t* (*)(int index, const char** name, int* size);
using ExtShowSystemCursorFn = void (*)(int show);
using ExtUIColorFn = int (*)(const char* name, uint8_t rgba[4]);

// "WindowInsets": screen fractions reserved at the edges.
struct ExtWindowInsets {
  // Each value is a share of the screen, not pixels: a left of 0.05 on a screen 2000 pixels wide
  // reserves 100 pixels.
  float left, top, right, bottom;
};

// "FornaxFileSystem006": the engine's file system; only the slots named here are used.
class IFornaxFileSystem {
 public:
  // The numbered placeholders exist only to hold places in the virtual table. They must not be
  // called through this type, because their real signatures are not declared, and deleting one
  // would move Open away from slot 13.
  virtual void Slot0() = 0;
  virtual void Slot1() = 0;
  virtual void Slot2() = 0;
  virtual void Slot3() = 0;
  // Opening a "../" path takes a call with a nonzero argument before Open and one with zero after
  // it, so that the permission does not outlast that open.
  virtual void AllowParentPaths(int allow) = 0;  // 4: brackets the open of a "../" path
  virtual void Slot5() = 0;
  virtual void Slot6() = 0;
  virtual void Slot7() = 0;
  virtual void Slot8() = 0;
  virtual void Slot9() = 0;
  virtual void Slot10() = 0;
  virtual void Slot11() = 0;
  virtual void Slot12() = 0;
  // Test the result for null before passing it to Write or Close. The eight placeholders above, 5
  // to 12, bring this method to 13.
  virtual void* Open(const char* path, const char* mode, const char* pathId) = 0;  // 13: a handle or null
  // The result can be compared with count to notice a short write.
  virtual int Write(void* handle, const void* data, int count) = 0;                // 14: bytes written
  virtual void Slot15() = 0;
  virtual void Slot16() = 0;
  virtual void Slot17() = 0;
  virtual void Slot18() = 0;
  virtual void Slot19() = 0;
  // Each handle obtained from Open is given back here. Slots 15 to 19 fill the gap after Write.
  virtual void Close(void* handle) = 0;  // 20

 protected:
  // Protected, so deleting the object through this type does not compile outside the class;
  // non-virtual, so it adds no entry to the virtual table.
  ~IFornaxFileSystem() = default;  // the engine owns it
};
