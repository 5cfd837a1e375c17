// A Linux platform configuration whose every folder lies in a test's
// temporary folder, so no test reaches the real home folder.
#pragma once

#include <string>
#include <vector>

#include "platform/linux_platform.h"
#include "testing/temp_dir.h"

namespace launcher::testing {

// The launcher "runs" from root/app; the desktop's folders sit beside it.
inline LinuxPlatformConfig platform_config(const TempDir& root, std::vector<std::string> args = {}) {
  LinuxPlatformConfig c;
  c.module_path = root / "app/Dunmark";
  c.arguments = std::move(args);
  c.config_home = root / "config";
  c.data_home = root / "data";
  c.data_dirs = {root / "sysdata"};
  c.search_path = root / "bin";
  return c;
}

}  // namespace launcher::testing
