// Paths and folders as the launcher sees them: existence, sizes, folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace launcher {

// Size of the file or folder at path, 64 bits wide; -1 when its attributes
// cannot be read. A size of at least 0 is the test that a path exists.
std::int64_t file_size(Platform& platform, const std::string& path);

// Makes one folder level exist; true when it was made or something of
// that name is there already.
bool ensure_dir(Platform& platform, const std::string& path);

// The launcher's folder from its module file name, "." without one.
std::string base_folder(const std::optional<std::string>& module_path);

// Creates the folder of the settings file level by level.
bool make_settings_folder(Platform& platform, const std::string& settings_path);

}  // namespace launcher
