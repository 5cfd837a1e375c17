// The launcher's building blocks, open to its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/platform/platform.h"

namespace launcher {

// Skyport's application id of the game.
inline constexpr std::string_view kSkyportAppID = "10";
// The language value used when the translated one is not plain lower-case
// letters.
inline constexpr std::string_view kDefaultGameLanguage = "english";
// Processes created up to this long before a launch still count as its own.
inline constexpr std::chrono::milliseconds kRootTimeTolerance{1000};
// Each wait for stopped processes to vanish, and its polling step.
inline constexpr std::chrono::milliseconds kStopWait{5000};
inline constexpr std::chrono::milliseconds kStopPoll{100};

// ---- arguments ----

// The user's parameter line split into arguments: white space separates,
// double quotes and apostrophes group, a backslash escapes only the closing
// quote inside a quote.
std::vector<std::string> tokenizeLaunchArgs(std::string_view text);

// The engine's arguments before the server part: the tokens of params, then
// "-language" and the language unless params names "-language" anywhere.
// A language value that is not lower-case letters only gives "english".
std::vector<std::string> engineArgs(std::string_view params, std::string_view language);

// ---- Skyport links ----

// The text percent-encoded as one URL path segment.
std::string escapePathSegment(std::string_view text);

// "+connect", sep, addr, and when the password is not empty sep, "+password",
// sep, password.
std::string gameArgs(std::string_view sep, std::string_view addr, std::string_view password);

// The Skyport link of a method for an address (empty: none) and password.
std::string SkyportURL(std::string_view method, std::string_view addr, std::string_view password);

// ---- stopping the previous game ----

// One process looked at while stopping the previous game.
struct candidate {
  platform::Pid pid = 0;
  platform::Pid ppid = 0;
  int64_t created = 0;   // ms since the Unix epoch
  bool sameExe = false;  // runs the executable about to be started
};

// The ids of the previous game's tree among procs: processes of this user
// created since startMs minus the tolerance that are the root itself, run
// exeIdentity, or descend from one of those. A process that reuses the root's
// id under another creation time is left alone, and so are its children.
std::vector<platform::Pid> gameProcessIDs(const std::vector<platform::ProcessInfo>& procs,
                                          const std::string& exeIdentity, platform::Pid root, int64_t rootTime,
                                          int64_t startMs);

// The ids that still name a running process, in order.
std::vector<platform::Pid> alivePIDs(const std::vector<platform::Pid>& ids);

// Waits until none of ids is alive; false when limit passes first.
bool waitGone(const std::vector<platform::Pid>& ids, std::chrono::milliseconds limit);

// Ends the processes politely, then by force, each step with a bounded wait.
i18n::Error terminate(const std::vector<platform::Pid>& ids, const std::string& exe);

}  // namespace launcher
