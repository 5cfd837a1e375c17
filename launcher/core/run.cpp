// The launcher's steps in their fixed order; the first failure ends the run.
#include "core/run.h"

#include <string>

#include "core/files.h"
#include "core/log_file.h"
#include "core/scheme.h"
#include "core/settings_repair.h"
#include "platform/names.h"

namespace launcher {

// Prepares the folder beside the launcher, then hands over to the browser and returns 0 only when
// the platform reports it as started. The settings steps come before the log is open, so their
// failure gives 1 without a line in the log. Later failures, a missing browser or a refused start,
// are written there. Registration returns nothing and cannot stop the run.
int WinMain(Platform& platform) {
  const std::string base = base_folder(platform.module_path());
  const std::string sep(1, kSeparator);
  const std::string settings_path = base + sep + "vantordata" + sep + "Settings.json";
  const std::string default_exe = base + sep + "game" + sep + engine_exe();
  // Taken before anything is created: only a first start enables the
  // browser's automatic loading.
  const bool settings_existed = file_size(platform, settings_path) >= 0;

  if (!make_settings_folder(platform, settings_path)) return 1;
  if (!repair_settings_file(platform, settings_path, default_exe)) return 1;
  if (!open_log_file(platform, base + sep + "VTR.log")) return 1;

  const std::string browser = base + sep + browser_exe();
  register_scheme_if_needed(platform, browser);
  // The registration above makes this same check itself, so a missing browser leaves the scheme
  // untouched before the run ends here.
  if (file_size(platform, browser) < 0) {
    platform.log_write(std::string(kBrowserMissingText) + browser + "\n");
    return 1;
  }

  StartRequest request;
  request.program = browser;
  request.enable_auto = !settings_existed;
  request.arguments = platform.arguments().value_or(std::vector<std::string>{});
  request.folder = base;
  const StartResult started = platform.start_process(request);
  if (started.started) return 0;
  platform.log_write(std::string(kStartFailedText) + browser + " (код: " + std::to_string(started.error) + ")\n");
  return 1;
}

}  // namespace launcher
