// Entry of the server browser: brings it up in a fixed order and ends when
// its window's loop has ended or another running instance took the request.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "internal/a2s/limits.h"
#include "internal/app/app.h"
#include "internal/app/instance/instance.h"
#include "internal/app/startup.h"
#include "internal/app/ui/kitstrings.h"
#include "internal/config/settings_file.h"
#include "internal/config/store/store.h"
#include "internal/i18n/i18n.h"
#include "internal/link/link.h"
#include "internal/platform/platform.h"
#include "internal/theme/theme.h"
#include "internal/utils/guard.h"
#include "internal/utils/web/web.h"

namespace {

// Set once this process is the instance; the failure guard gives the
// registration up too, so no later start finds a dead instance.
instance::Release registration;

int run(int argc, char** argv) {
  i18n::LoadUserTranslations(store::UserTranslationsDir());
  theme::LoadBuiltinThemes();
  theme::LoadUserThemes(store::UserThemesDir());
  i18n::SetLanguage(config::SavedLanguage());
  platform::AttachConsole();

  std::vector<std::string> args(argv + 1, argv + argc);
  auto [link, rest] = serverlink::Find(args);
  const app::CommandLine cl = app::ParseCommandLine(rest);
  const std::string program = argc > 0 ? argv[0] : "VTR";
  if (cl.help) {
    std::fputs(app::Usage(program).c_str(), stderr);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "%s\n%s", cl.error.c_str(), app::Usage(program).c_str());
    return 2;
  }
  const instance::Request start = app::StartRequestFromLink(link);

  auto cfg = std::make_unique<config::Config>(config::LoadConfig(cl.enableAuto));
  i18n::SetLanguage(cfg->Language);
  i18n::LogUserLoadProblems();
  theme::LogLoadProblems();
  platform::SyncToolkitLang(cfg->Language, [](const std::string&, const std::map<std::string, std::string>& strings) {
    ui::SetKitStrings(strings);
  });

  const instance::Release release = registration = instance::CheckSingleInstance(start);
  // Now that this is the one instance, whatever interrupted saves left is
  // no save of a running browser.
  store::SweepStaleTemporaries();
  web::InitOSInfo();
  // A scan holds one socket per server in flight.
  a2s::RaiseOpenFileLimit();

  // The application lives as long as the process.
  auto* browser = new std::shared_ptr<app::BrowserApp>(app::NewBrowserApp(std::move(cfg)));
  (*browser)->StartRequest = start;
  (*browser)->OnRestartCleanUp = release;
  (*browser)->OnShutdown = release;
  (*browser)->Args = args;
  (*browser)->Run();
  release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that only the termination watcher gets them.
  app::BlockTerminationSignals();
  try {
    app::ExitProcess(run(argc, argv));
  } catch (...) {
    utils::Recover();
    if (registration) utils::Safe(registration);
    app::ExitProcess(2);
  }
}
