// One launch: the direct start of the engine or a Skyport link.
#include "internal/app/launcher/launcher.h"

#include <unicode/uchar.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "internal/a2s/udp.h"
#include "internal/app/launcher/internal.h"
#include "internal/app/launcher/lookup.h"
#include "internal/link/link.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

namespace launcher {

namespace detail {

// Shared with the launch tasks, which may outlive the Launcher.
struct LaunchState {
  std::atomic<bool> busy{false};
  std::mutex mu;          // over the three fields below
  platform::Pid cmd = 0;  // the last direct launch's process; 0 before the first
  int64_t started = 0;    // taken just before it was started, on the process clock (ms)
  int64_t created = 0;    // its creation time in ms since the Unix epoch; 0 unknown
};

}  // namespace detail

namespace {

using detail::LaunchState;

// The callbacks as they were when a launch began.
struct Hooks {
  std::function<void(const std::string&)> setStatus;
  std::function<i18n::Error(const std::string&)> openURL;
  LookupFunc lookup;

  void status(const std::string& text) const {
    if (setStatus) setStatus(text);
  }
};

// The address the game is to connect to: the first address of the host with
// the port.
std::pair<std::string, i18n::Error> targetAddress(const Hooks& hooks, const Target& target) {
  auto [ips, err] = hooks.lookup ? hooks.lookup(target.Host) : systemLookup(target.Host);
  if (err || ips.empty()) return {{}, i18n::Errorf("info_domain_error", target.Host)};
  return {a2s::JoinHostPort(ips.front(), target.Port), nullptr};
}

bool holdsSpaceOrPercent(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const utils::Rune r = utils::DecodeRune(text, i);
    i += static_cast<size_t>(r.size);
    if (r.cp == '%') return true;
    if (!(r.cp == utils::kReplacementChar && r.size == 1) && u_isUWhiteSpace(static_cast<UChar32>(r.cp))) return true;
  }
  return false;
}

i18n::Error launchSkyport(const Hooks& hooks, const std::string& method, const std::optional<Target>& target) {
  std::string addr, password;
  if (target) {
    auto [a, err] = targetAddress(hooks, *target);
    if (err) return err;
    addr = std::move(a);
    password = target->Password;
  }
  if (!hooks.openURL) return nullptr;
  // These two forms carry the password between space-separated launch
  // options, where a space or an escape would split it.
  if ((method == "run" || method == "rungameid") && holdsSpaceOrPercent(password))
    return i18n::Errorf("err_skyport_password");
  if (i18n::Error err = hooks.openURL(SkyportURL(method, addr, password))) return err;
  hooks.status(target ? i18n::Sprintf("status_launch", target->Name) : i18n::L("status_game_launched"));
  return nullptr;
}

// Stops the game tree of the previous direct launch, if there was one.
i18n::Error stopPrevious(LaunchState& st, const std::string& exe) {
  platform::Pid pid;
  int64_t started, created;
  {
    std::lock_guard lock(st.mu);
    pid = st.cmd;
    started = st.started;
    created = st.created;
  }
  if (pid == 0) return nullptr;
  auto [procs, err] = platform::ListProcesses();
  if (err) return nullptr;  // nothing can be told apart, so nothing is stopped
  return terminate(gameProcessIDs(procs, platform::ExecutableIdentity(exe), pid, created, started), exe);
}

i18n::Error launch(LaunchState& st, const Hooks& hooks, const std::string& exe, const std::string& params,
                   const std::optional<Target>& target) {
  if (utils::TrimSpace(exe).empty()) return i18n::Errorf("info_game_path_empty");
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::status(exe, ec))) return i18n::Errorf("info_file_not_found", exe);

  if (i18n::Error err = stopPrevious(st, exe)) i18n::Logf("log_game_stop_failed", err);

  std::vector<std::string> args = engineArgs(params, i18n::L("game_language"));
  if (target) {
    auto [addr, err] = targetAddress(hooks, *target);
    if (err) return err;
    args.emplace_back("+connect");
    args.push_back(std::move(addr));
    if (!target->Password.empty()) {
      args.emplace_back("+password");
      args.push_back(target->Password);
    }
    hooks.status(i18n::Sprintf("status_launch", target->Name));
  } else {
    hooks.status(i18n::L("status_game_launched"));
  }

  std::string workDir = std::filesystem::path(exe).parent_path().string();
  if (workDir.empty()) workDir = ".";
  const int64_t started = platform::ProcessClockNow();
  auto [pid, err] = platform::StartProcess(exe, args, workDir);
  if (err) return err;
  const int64_t created = platform::ProcessCreationTime(pid);
  {
    std::lock_guard lock(st.mu);
    st.cmd = pid;
    st.started = started;
    st.created = created;
  }
  // Collects the exit, so the ended game leaves no zombie behind.
  utils::SafeGo([child = pid] { platform::WaitProcess(child); });
  return nullptr;
}

i18n::Error run(LaunchState& st, const Hooks& hooks, const Options& options, const std::optional<Target>& target) {
  if (target) {
    // Whatever road the password came by, it must stay one argument.
    if (!serverlink::safePassword(target->Password)) return i18n::Errorf("err_password_unsafe");
    if (target->Port < 1 || target->Port > 65535) return i18n::Errorf("info_invalid_address");
  }
  if (options.Mode == "skyport") return launchSkyport(hooks, options.SkyportMethod, target);
  return launch(st, hooks, options.Exe, options.Params, target);
}

}  // namespace

Launcher::Launcher() : state_(std::make_shared<detail::LaunchState>()) {}
Launcher::~Launcher() = default;

bool Launcher::Busy() const { return state_->busy.load(); }

i18n::Error Launcher::Run(const Options& options, const std::optional<Target>& target) {
  return run(*state_, Hooks{SetStatus, OpenURL, Lookup}, options, target);
}

void Launcher::Launch(Options options, std::optional<Target> target, std::function<void()> onSuccess) {
  bool idle = false;
  if (!state_->busy.compare_exchange_strong(idle, true)) return;
  auto task = [st = state_, hooks = Hooks{SetStatus, OpenURL, Lookup}, showError = ShowError,
               options = std::move(options), target = std::move(target), onSuccess = std::move(onSuccess)] {
    // Cleared on every way out, a failure included.
    struct Release {
      std::atomic<bool>& busy;
      ~Release() { busy.store(false); }
    } release{st->busy};
    if (i18n::Error err = run(*st, hooks, options, target)) {
      if (showError) showError(err);
    } else if (onSuccess) {
      onSuccess();
    }
  };
  if (!utils::SafeGo(std::move(task))) state_->busy.store(false);
}

}  // namespace launcher
