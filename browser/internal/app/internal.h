// Shared pieces of the application's files.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class BrowserApp;
class page;

// How long the pending saves may take at the way out: after shutdown began
// (the process is ended 5 s after it), after the loop ended, before a
// restart, and for a save the caller waits for.
inline constexpr std::chrono::milliseconds kForcedExitDelay{5000};
inline constexpr std::chrono::milliseconds kShutdownFlushBudget{4000};
inline constexpr std::chrono::milliseconds kExitFlushBudget{3000};
inline constexpr std::chrono::milliseconds kRestartFlushBudget{3000};
inline constexpr std::chrono::milliseconds kSyncSaveBudget{2000};
inline constexpr std::chrono::milliseconds kRestartExitDelay{1000};
// How long the end of the process waits for its output to be flushed.
inline constexpr std::chrono::milliseconds kExitFlushWait{500};
inline constexpr std::chrono::milliseconds kFlashDuration{2000};
inline constexpr std::chrono::milliseconds kTickPeriod{2000};

// The running executable with links resolved; none when it cannot be told.
std::optional<std::string> executablePath();

// Opens the settings dialog with the application as its host.
void showSettingsDialog(BrowserApp& a);

// The internet, favorites, history and rating pages over the application.
std::vector<std::shared_ptr<page>> realPages(BrowserApp& a);

}  // namespace app
