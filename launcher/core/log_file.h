// The browser's log beside the launcher, kept below a size limit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace launcher {

// A longer log is emptied before it is opened again.
inline constexpr std::int64_t kLogLimit = 262144;

// Empties an over-long log, then opens it for appending; false when it
// cannot be opened.
bool open_log_file(Platform& platform, const std::string& log_path);

}  // namespace launcher
