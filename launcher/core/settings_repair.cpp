// Settings repair over the JSON library's document tree.
#include "core/settings_repair.h"

#include <cjson/cJSON.h>
#include <strings.h>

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

namespace {

bool is_game_section(const cJSON* item) {
  return item->string && std::strcmp(item->string, "game") == 0 && cJSON_IsObject(item);
}

// The member the browser ends up with: it reads every game section in
// order, member names in any letter case, a later value over an earlier
// one, and a null value changes nothing.
const cJSON* effective_member(const cJSON* doc, const char* name) {
  const cJSON* found = nullptr;
  for (const cJSON* s = doc->child; s; s = s->next) {
    if (!is_game_section(s)) continue;
    for (const cJSON* m = s->child; m; m = m->next) {
      if (m->string && ::strcasecmp(m->string, name) == 0 && !cJSON_IsNull(m)) found = m;
    }
  }
  return found;
}

// Gives the browser this text for the member: every other spelling or copy
// of it leaves the game sections, and the text stands at the end of the last.
bool replace_member(cJSON* doc, cJSON* last_game, const char* name, const std::string& text) {
  for (cJSON* s = doc->child; s; s = s->next) {
    if (!is_game_section(s)) continue;
    for (cJSON* m = s->child; m;) {
      cJSON* next = m->next;
      if (m->string && ::strcasecmp(m->string, name) == 0) cJSON_Delete(cJSON_DetachItemViaPointer(s, m));
      m = next;
    }
  }
  return json_set_string(last_game, name, text);
}

}  // namespace

bool repair_game_section(cJSON* doc, const std::string& default_exe,
                         const std::function<bool(const std::string&)>& path_exists, bool& changed) {
  cJSON* game = nullptr;
  for (cJSON* s = doc->child; s; s = s->next) {
    if (is_game_section(s)) game = s;
  }
  if (!game) {
    game = cJSON_AddObjectToObject(doc, "game");
    if (!game) return false;
    changed = true;
  }

  const char* exe = cJSON_GetStringValue(effective_member(doc, "exe"));
  if (!exe || !path_exists(exe)) {
    replace_member(doc, game, "exe", default_exe);
    changed = true;
  }

  const char* params = cJSON_GetStringValue(effective_member(doc, "params"));
  if (!params || !*params) {
    replace_member(doc, game, "params", std::string(kDefaultParams));
    changed = true;
  }

  const char* mode = cJSON_GetStringValue(effective_member(doc, "launch_mode"));
  if (!mode || kCustomLaunchMode != mode) {
    replace_member(doc, game, "launch_mode", std::string(kCustomLaunchMode));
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
