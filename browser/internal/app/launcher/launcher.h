// Starting the game: directly, after stopping the game tree that this run's
// previous direct launch started, or through a Skyport link. One launch runs
// at a time, on a background task; its outcome reaches the user through the
// callbacks the application sets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace launcher {

namespace detail {
struct LaunchState;
}

// How to start the game, copied from the settings at the moment of the
// request.
struct Options {
  std::string Mode;           // "skyport" for the Skyport mode; anything else starts the engine
  std::string SkyportMethod;  // "rungameid", "runspec", "run" or "connect"
  std::string Exe;            // path of the engine executable
  std::string Params;         // the user's parameter line for the engine
};

// The server to join.
struct Target {
  std::string Host;      // host name or address text, without port
  int Port = 0;          // 1..65535
  std::string Name;      // the server's title for status texts
  std::string Password;  // empty for none
};

// Resolves a host name to address texts, IPv4 preferred.
using LookupFunc = std::function<std::pair<std::vector<std::string>, i18n::Error>(const std::string& host)>;

class Launcher {
 public:
  Launcher();
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Set by the application before the first launch; each may be empty. All
  // are called on the launch task, never on the UI thread.
  std::function<void(const std::string&)> SetStatus;       // shows a status text
  std::function<void(const i18n::Error&)> ShowError;       // reports a failed Launch
  std::function<i18n::Error(const std::string&)> OpenURL;  // opens a link; empty: Skyport mode does nothing
  LookupFunc Lookup;                                       // empty: the system resolver, limited to 5 s

  // Starts one launch on a guarded background task and returns at once;
  // dropped without a word while another launch runs. onSuccess runs on the
  // task after a successful launch, ShowError after a failed one.
  void Launch(Options options, std::optional<Target> target, std::function<void()> onSuccess = nullptr);

  // The launch itself, blocking.
  i18n::Error Run(const Options& options, const std::optional<Target>& target);

  // Whether a Launch is running.
  bool Busy() const;

 private:
  std::shared_ptr<detail::LaunchState> state_;  // shared with running tasks
};

}  // namespace launcher
