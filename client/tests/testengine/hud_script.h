// What the HUD's texts ask of the engine: title-message records, user-information values and the window's safe area.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine.h"
#include "tests/testengine/call_log.h"

class CHudScript {
 public:
  // A record textMessageGet answers for `name`; `effect` is its first integer.
  HudTitleMessage& AddTitle(const std::string& name, const std::string& text, int effect = 0);
  HudTitleMessage* Title(const char* name);
  // What playerInfoValue answers for one player and key ("" when not scripted).
  void SetPlayerValue(int player, const std::string& key, const std::string& value);
  const char* PlayerValue(int player, const char* key) const;
  // Four fractions left, top, right, bottom: the extension service's "WindowInsets" record.
  void* InsetsObject(float left, float top, float right, float bottom);
  void Clear();

 private:
  struct TitleRecord {
    std::string name, text;
    HudTitleMessage record{};
  };
  std::map<std::string, std::unique_ptr<TitleRecord>> titles_;
  std::map<std::pair<int, std::string>, std::string> values_;
};

// The console lines of a log, without the loaders' reports of files and sprites a bare test world lacks.
std::vector<std::string> ConsoleLinesBesideMissingData(const CCallLog& log, size_t from = 0);
