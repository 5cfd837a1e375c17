// Emptying instead of rotating: the browser appends to the same file.
#include "core/log_file.h"

#include "core/files.h"

namespace launcher {

bool open_log_file(Platform& platform, const std::string& log_path) {
  if (file_size(platform, log_path) > kLogLimit) platform.truncate_file(log_path);
  return platform.open_log(log_path);
}

}  // namespace launcher
