// Settings repair over the JSON library's document tree.
#include "core/settings_repair.h"

#include <cjson/cJSON.h>

#include <array>
#include <cstring>
#include <memory>

#include "core/files.h"

namespace launcher {
namespace {

struct DocDeleter {
  void operator()(cJSON* doc) const { cJSON_Delete(doc); }
};
using Doc = std::unique_ptr<cJSON, DocDeleter>;

struct TextDeleter {
  void operator()(char* text) const { cJSON_free(text); }
};

constexpr std::array<const char*, 5> kSections = {"game", "interface", "servers", "tabs", "window"};

bool known_section(const char* name) {
  if (!name) return false;
  for (const char* s : kSections) {
    if (std::strcmp(s, name) == 0) return true;
  }
  return false;
}

}  // namespace

bool settings_document_valid(const cJSON* doc) {
  if (!doc || !cJSON_IsObject(doc)) return false;
  for (const cJSON* m = doc->child; m; m = m->next) {
    if (!known_section(m->string) || !cJSON_IsObject(m)) return false;
  }
  return true;
}

bool json_set_string(cJSON* object, const char* name, const std::string& text) {
  cJSON_DeleteItemFromObjectCaseSensitive(object, name);
  return cJSON_AddStringToObject(object, name, text.c_str()) != nullptr;
}

bool repair_game_section(cJSON* doc, const std::string& default_exe,
                         const std::function<bool(const std::string&)>& path_exists, bool& changed) {
  cJSON* game = cJSON_GetObjectItemCaseSensitive(doc, "game");
  if (!game) {
    game = cJSON_AddObjectToObject(doc, "game");
    if (!game) return false;
    changed = true;
  }

  const char* exe = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(game, "exe"));
  if (!exe || !path_exists(exe)) {
    json_set_string(game, "exe", default_exe);
    changed = true;
  }

  const char* params = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(game, "params"));
  if (!params || !*params) {
    json_set_string(game, "params", std::string(kDefaultParams));
    changed = true;
  }

  const char* mode = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(game, "launch_mode"));
  if (!mode || kCustomLaunchMode != mode) {
    json_set_string(game, "launch_mode", std::string(kCustomLaunchMode));
    changed = true;
  }
  return true;
}

bool repair_settings_file(Platform& platform, const std::string& settings_path, const std::string& default_exe) {
  Doc doc;
  bool changed = false;
  const FileRead read = platform.read_file(settings_path, kSettingsReadLimit);
  if (read.opened) {
    // The reading ends at the first zero byte, as for any C text.
    if (read.bytes) doc.reset(cJSON_Parse(read.bytes->c_str()));
    if (!settings_document_valid(doc.get())) {
      doc.reset();
      const std::string backup = settings_path + ".bak";
      if (file_size(platform, backup) >= 0) platform.remove_file(backup);
      platform.rename_file(settings_path, backup);
    }
  }
  if (!doc) {
    doc.reset(cJSON_CreateObject());
    if (!doc) return false;
    changed = true;
  }

  const auto exists = [&](const std::string& path) { return file_size(platform, path) >= 0; };
  if (!repair_game_section(doc.get(), default_exe, exists, changed)) return false;
  if (!changed) return true;

  const std::unique_ptr<char, TextDeleter> text(cJSON_Print(doc.get()));
  if (!text) return false;
  // Through a temporary file: a crash while writing leaves the old file.
  return platform.replace_file(settings_path, text.get());
}

}  // namespace launcher
