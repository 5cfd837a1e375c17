// Repair of the browser's settings file: only the game section is touched,
// so that the browser starts the game through its own engine path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct cJSON;

namespace launcher {

// Longest settings file that is read; a longer one counts as damaged.
inline constexpr std::int64_t kSettingsReadLimit = 131071;
inline constexpr std::string_view kDefaultParams = "-game dunmark -console -log";
inline constexpr std::string_view kCustomLaunchMode = "custom";

// An object whose members are all section objects of the five known names.
bool settings_document_valid(const cJSON* doc);

// Deletes the first member of that exact name and appends a string member
// with the text at the end of the object; true when it was added.
bool json_set_string(cJSON* object, const char* name, const std::string& text);

// Gives the game section a usable "exe", non-empty "params" and the
// "custom" launch mode, adding the section when missing; changed is set when
// anything was replaced. Each value is judged as the browser will read it
// (the last of its name in any letter case over every game section); a
// replaced one stands alone at the end of the last game section. False when
// the section cannot be added.
bool repair_game_section(cJSON* doc, const std::string& default_exe,
                         const std::function<bool(const std::string&)>& path_exists, bool& changed);

// Reads, checks and repairs the settings file, moving a damaged one aside
// with ".bak" appended and writing the file back only when it changed.
bool repair_settings_file(Platform& platform, const std::string& settings_path, const std::string& default_exe);

}  // namespace launcher
