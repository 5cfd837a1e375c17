// Shared by the page tests: a data folder of their own, an application side
// with a dialog manager on a headless canvas, and waits with deadlines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "internal/app/tab/test_support.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/harness_test.h"
#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"

namespace pagetest {

using namespace std::chrono_literals;

// Ends a test only after the network tasks it started have wound down: an
// HTTP transfer still running while the process exits trips over the TLS
// library's exit handlers.
struct NetworkSettle {
  ~NetworkSettle() { std::this_thread::sleep_for(300ms); }
};

// The data folder below a fresh temporary folder for this test's process.
struct DataDir {
  DataDir() { store::SetBaseDir(tmp.path()); }
  std::string file(const std::string& name) const { return store::Path(name); }
  void write(const std::string& name, const std::string& text) const { store::testing::Spit(file(name), text); }
  std::string read(const std::string& name) const { return store::testing::Slurp(file(name)); }
  bool has(const std::string& name) const { return store::testing::Exists(file(name)); }
  store::testing::TempDir tmp;
};

// Every row of a table (not only the shown ones), and the first with that
// address.
inline tab::ServerList allRows(tab::Tab& t) {
  return t.rlock([&] { return t.allLocked(); });
}
inline std::vector<std::string> rowAddresses(tab::Tab& t) { return tab::testing::addresses(allRows(t)); }
inline tab::ServerPtr rowOf(tab::Tab& t, const std::string& addr) {
  for (const auto& r : allRows(t))
    if (r->Address() == addr) return r;
  return nullptr;
}

// A page's file once its saver is idle, decoded.
template <class T, class Page, class Decode>
T savedFile(Page& page, const DataDir& data, const std::string& name, Decode decode) {
  EXPECT_TRUE(page.Flush(std::chrono::steady_clock::now() + 5s));
  T out;
  EXPECT_FALSE(decode(data.read(name), out));
  return out;
}

// The table host of the tab tests with a dialog manager.
class Host : public tab::testing::FakeHost {
 public:
  ui::Dialogs* Dialogs() override { return dialogs; }
  ui::Dialogs* dialogs = nullptr;
};

// A headless UI thread (the test's own) with the main window's dialogs; the
// top dialog's keys are kept as the application would keep them.
struct Screen : ui::testing::Frames {
  Screen() : Frames(ImVec2(1000, 700)), dialogs(&canvas) {
    dialogs.SetKeys = [this](std::shared_ptr<const ui::DialogKeys> k) {
      std::lock_guard<std::mutex> l(mu);
      keys = std::move(k);
    };
  }
  std::shared_ptr<const ui::DialogKeys> topKeys() {
    std::lock_guard<std::mutex> l(mu);
    return keys;
  }
  // Runs frames until pred holds; false after the deadline.
  bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds deadline = 10s) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return pred();
      Frame();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  // The top overlay as a kit dialog, or null.
  ui::DialogWindow* top() { return dynamic_cast<ui::DialogWindow*>(canvas.TopOverlay().get()); }
  // Waits for a dialog, then gives its answer through the keys.
  std::string answer(bool confirm) {
    if (!pumpUntil([&] { return top() != nullptr && topKeys() != nullptr; })) {
      ADD_FAILURE() << "no dialog came";
      return "";
    }
    std::string message = top()->Message();
    auto k = topKeys();
    if (confirm) k->Confirm();
    else k->Cancel();
    settle();
    return message;
  }

  ui::Dialogs dialogs;
  std::mutex mu;
  std::shared_ptr<const ui::DialogKeys> keys;
};

}  // namespace pagetest
