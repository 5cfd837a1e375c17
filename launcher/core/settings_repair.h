// Repair of the browser's settings file: only the game section is touched,
// so that the browser starts the game through its own engine path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

struct cJSON;

namespace launcher {

// Longest settings file that is read; a longer one counts as damaged.
inline constexpr std::int64_t kSettingsReadLimit = 131071;
inline constexpr std::string_view kDefaultParams = "-game dunmark -console -log";
inline constexpr std::string_view kCustomLaunchMode = "custom";

// An object whose members are all section objects of the five known names,
// in any letter case as the browser reads them.
bool settings_document_valid(const cJSON* doc);

// Deletes the first member of that exact name and appends a string member
// with the text at the end of the object; true when it was added.
bool json_set_string(cJSON* object, const char* name, const std::string& text);

// What the repair changes: each value replaces every spelling of its name
// in the game sections and stands at the end of the last one, which is
// added when there is none.
struct GameRepair {
  bool add_section = false;
  std::vector<std::pair<std::string, std::string>> values;  // name and text, in the order exe, params, launch_mode
  bool changed() const { return add_section || !values.empty(); }
};

// Judges "exe", "params" and "launch_mode" as the browser will read them
// (the last of each name in any letter case over every game section, a
// section name also in any letter case): the engine path must exist, the
// parameters must not be empty and the launch mode must be "custom".
GameRepair plan_game_repair(const cJSON* doc, const std::string& default_exe,
                            const std::function<bool(const std::string&)>& path_exists);

// Makes the changes in the document tree; false when a section or member
// cannot be added.
bool apply_game_repair(cJSON* doc, const GameRepair& repair);

// The document's text with the changes made in its game sections alone:
// every byte of the other sections, and of the game members that stay, is
// kept. The text is what the library accepted for doc (a byte-order mark
// and anything after the document are left out). None when the text does
// not match the document.
std::optional<std::string> rewrite_game_sections(std::string_view text, const cJSON* doc, const GameRepair& repair);

// Reads, checks and repairs the settings file, moving a damaged one aside
// with ".bak" appended and writing the file back only when it changed. A
// damaged file that could not be moved aside is left as it is, and so is
// every byte of a sound file outside what the repair changes.
bool repair_settings_file(Platform& platform, const std::string& settings_path, const std::string& default_exe);

}  // namespace launcher
