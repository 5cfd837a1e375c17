// What the application is built from: the real pieces, or the fakes a test
// puts in the seams it needs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/app/launcher/launcher.h"
#include "internal/app/page.h"
#include "internal/app/ticker.h"
#include "internal/i18n/i18n.h"

namespace ui {
class Canvas;
}  // namespace ui

namespace app {

class BrowserApp;

// What the application is built from. NewBrowserApp uses the real ones;
// tests put fakes in the seams they need.
struct Parts {
  // A canvas without a window (tests); null: a real window is opened.
  ui::Canvas* canvas = nullptr;
  // Creates the four pages, in order: internet, favorites, history, rating.
  std::function<std::vector<std::shared_ptr<page>>(BrowserApp&)> pages;
  // Runs fn after d on a task of its own.
  std::function<void(std::chrono::milliseconds d, std::function<void()> fn)> after;
  // Ends the process.
  std::function<void(int code)> exit;
  TickerFactory ticker;
  // Opens the settings dialog with the application as its host.
  std::function<void(BrowserApp&)> showSettings;
  // Told after the auto-update loop has handled each wake-up (tests).
  std::function<void()> autoUpdateStepped;
  // Starts a new process of the executable with the arguments.
  std::function<i18n::Error(const std::string& exe, const std::vector<std::string>& args)> spawn;
  // The running executable.
  std::function<std::optional<std::string>()> executable;
  // Starts the game (the launcher's Launch).
  std::function<void(launcher::Options, std::optional<launcher::Target>, std::function<void()> onSuccess)> launch;
};

}  // namespace app
