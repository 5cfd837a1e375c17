// The engine's extension functions and objects as fakes: every name the client
// may look up, each recording its call and answering what the test scripts.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/engine.h"

// "FornaxFileSystem006": writes real files below a folder the test chooses.
class CTestFileSystem final : public IFornaxFileSystem {
 public:
  void Slot0() override;
  void Slot1() override;
  void Slot2() override;
  void Slot3() override;
  void AllowParentPaths(int allow) override;
  void Slot5() override;
  void Slot6() override;
  void Slot7() override;
  void Slot8() override;
  void Slot9() override;
  void Slot10() override;
  void Slot11() override;
  void Slot12() override;
  void* Open(const char* path, const char* mode, const char* pathId) override;
  int Write(void* handle, const void* data, int count) override;
  void Slot15() override;
  void Slot16() override;
  void Slot17() override;
  void Slot18() override;
  void Slot19() override;
  void Close(void* handle) override;

  // The game folder is `root`/"dunmark"; a path given as "../x" opens `root`/x.
  std::string root;
  bool refuseOpen = false;
  int shortBy = 0;  // each write writes this many bytes less
  int openFiles = 0;
};

// One font ORZA_Font_Get hands out; the bytes and name live for the process, as the engine's do.
struct CTestFont {
  const std::string* name;
  const std::string* bytes;
};

class CExtensionService {
 public:
  // The font list ORZA_Font_Get enumerates, in order: a file's bytes under any name, or bytes as given.
  void AddFontFile(const std::string& name, const std::string& path);
  void AddFontBytes(const std::string& name, const std::string& bytes);
  std::vector<CTestFont> fonts;

  // The names in groups as the client caches them.
  static const std::vector<std::vector<std::string>>& Groups();
  static std::vector<std::string> AllNames();

  // Puts the fakes of these names into the engine's native objects.
  void Offer(const std::vector<std::string>& names);
  void OfferAll() { Offer(AllNames()); }
  void Withdraw(const std::vector<std::string>& names);
  // The fake behind a name (null for an unknown one).
  void* Object(const std::string& name);
  void Clear();

  // Scripted answers.
  float textScale = 1.5f;
  int previousElement = 0;
  int drawAdvance = 11;
  int widthScaled = 9;
  int charWidth = 7;
  int codepointWidth = 12;
  int hideKey = 0;                      // ORZA_MapText_HideKey for a name not in hideKeys
  std::map<std::string, int> hideKeys;  // by message name
  int gameMenuOpen = 0;
  int switches = 0;
  const char* originalName = nullptr;        // ORZA_ModelOriginalName for an index not in originalNames
  std::map<int, std::string> originalNames;  // by model index: the server's model the engine replaced
  int downloaded = 0;                        // ORZA_FS_IsDownloaded for a path not in downloadedPaths
  std::set<std::string> downloadedPaths;     // answered 1
  int keyHeld = 0;
  int keynum = -1;
  int uiColor = 0;
  ExtWindowInsets insets{};
  CTestFileSystem fileSystem;

  // What ORZA_SetStreamerNames was handed, so a test calls them as the engine would.
  ExtStreamerNameForFn streamerNameFor = nullptr;
  ExtStreamerReplaceNamesFn streamerReplaceNames = nullptr;
};
