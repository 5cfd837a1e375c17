// One run of the launcher, from its folder to the started browser.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace launcher {

// The two lines the launcher writes to the log; the path follows each prefix.
inline constexpr std::string_view kBrowserMissingText = "VTR не найден: ";
inline constexpr std::string_view kStartFailedText = "Ошибка запуска ";

// Repairs the settings, opens the log, registers the link scheme and starts
// the browser; returns the exit code, 0 when the browser was started.
int WinMain(Platform& platform);

}  // namespace launcher
