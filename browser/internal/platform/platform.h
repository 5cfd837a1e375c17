// The few operating-system and window services the browser needs, behind one
// narrow interface: the console, the desktop's URI opener, processes, and the
// native window under the GUI kit. Linux is the implementation built here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

struct GLFWwindow;

namespace platform {

// ---- console ----------------------------------------------------------

// Sends the process's output to the console it was started from when it has
// none; where output is always inherited this does nothing.
void AttachConsole();

// ---- opening links ----------------------------------------------------

// How long OpenURI waits for the opener to report failure before it counts
// the link as handed over.
inline constexpr std::chrono::milliseconds kOpenerWait{3000};

// Opens a URI with the desktop's opener (no shell in between; the URI is one
// argument). An opener that cannot be started, or that exits with a failure
// within kOpenerWait, gives an error.
i18n::Error OpenURI(std::string_view uri);

// OpenURI with the opener program named: a path, or a name looked up in PATH.
i18n::Error OpenURIWith(const std::string& opener, std::string_view uri, std::chrono::milliseconds wait = kOpenerWait);

// ---- processes --------------------------------------------------------

using Pid = int32_t;

// One process as the process list gives it.
struct ProcessInfo {
  Pid pid = 0;
  Pid ppid = 0;
  int64_t created = 0;   // creation time, ms since the Unix epoch; 0 unknown
  std::string exe;       // executable path; empty when it cannot be read
  bool ownUser = false;  // runs as the user of this process
};

// Every process, in the system's order. An error when the list itself
// cannot be read.
std::pair<std::vector<ProcessInfo>, i18n::Error> ListProcesses();

// The creation time of pid in ms since the Unix epoch, on the same clock as
// ProcessInfo::created; 0 when it cannot be read. Stable for one process.
int64_t ProcessCreationTime(Pid pid);

// Now, in ms since the Unix epoch on the clock of creation times. It keeps
// step with them when the wall clock is set while the browser runs.
int64_t ProcessClockNow();

// Whether pid names a process that has not yet ended (an ended process whose
// exit nobody has collected counts as gone).
bool ProcessAlive(Pid pid);

// The form in which ListProcesses writes the executable at path, so the two
// can be compared exactly; empty when path names nothing.
std::string ExecutableIdentity(const std::string& path);

// Ends pid and every process below it that runs as this user: politely
// (the process may clean up), or by force. An error when pid could not be
// signalled (for instance because it no longer exists).
i18n::Error EndProcessTree(Pid pid, bool force);

// Starts exe with the given arguments (each reaches the program as one
// argument; the program's own name is exe as written) in the working folder
// workDir. A relative exe is taken from this process's working folder. The
// child starts with default signal handling and nothing blocked.
std::pair<Pid, i18n::Error> StartProcess(const std::string& exe, const std::vector<std::string>& args,
                                         const std::string& workDir);

// Waits for a child started by StartProcess to end and collects its exit;
// returns the raw exit status, -1 when pid is not a child of this process.
int WaitProcess(Pid pid);

// ---- the native window ------------------------------------------------

// The native window behind the GUI kit, as its owner hands it over.
using Window = GLFWwindow*;

// Looks for the window on a guarded background task: up to 50 tries of
// find, 100 ms apart; onFound gets the first non-null answer (on that task).
// After 50 misses it gives up without calling onFound. Returns at once.
void InitWindowCapture(std::function<Window()> find, std::function<void(Window)> onFound);

// Brings the window to the front and gives it the input focus, restoring it
// when minimised. Null does nothing. UI thread only.
void ForceForeground(Window window);

// Whether the window is maximised, and whether that is known (false for
// null). UI thread only.
struct Maximized {
  bool maximized = false;
  bool known = false;
};
Maximized IsMaximized(Window window);

// ---- the kit's language -----------------------------------------------

// Receives the kit's strings for one locale code.
using KitStringsSink =
    std::function<void(const std::string& locale, const std::map<std::string, std::string>& strings)>;

// Sets the kit to lang after normalising it (the system language when it
// normalises to nothing): hands apply that language's kit strings. Returns
// the locale code chosen.
std::string SyncToolkitLang(std::string_view lang, const KitStringsSink& apply);

}  // namespace platform
