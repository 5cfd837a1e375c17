// The auto-update loop: counts 2-s ticks and refreshes the page shown when
// its interval has passed, in the foreground and with no dialog open.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/utils/guard.h"

namespace app {
namespace {

// Refreshes the page shown at the configured interval, from one background loop that sleeps in
// poll. The loop waits on the stop signal, a settings-change notifier and a ticker that exists
// while at least one page auto-updates. Each tick raises cronTicks_, which scans and settings
// changes set back to 0, and a count at the threshold makes a refresh due. The ticker belongs to
// the loop, which destroys it on the way out.
class systemTicker final : public Ticker {
 public:
  explicit systemTicker(std::chrono::milliseconds period) {
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd_ < 0) return;
    itimerspec spec{};
    spec.it_interval.tv_sec = period.count() / 1000;
    spec.it_interval.tv_nsec = (period.count() % 1000) * 1000000;
    // The first tick comes after one full period; a zero first expiry would leave the timer
    // disarmed.
    spec.it_value = spec.it_interval;
    ::timerfd_settime(fd_, 0, &spec, nullptr);
  }
  ~systemTicker() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const override { return fd_; }
  void Drain() override {
    uint64_t n = 0;
    // The read clears all expirations at once, so ticks missed while the loop was busy count as
    // one.
    [[maybe_unused]] ssize_t got = ::read(fd_, &n, sizeof n);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<Ticker> NewSystemTicker(std::chrono::milliseconds period) {
  return std::make_unique<systemTicker>(period);
}

Notifier::Notifier() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
Notifier::~Notifier() {
  if (fd_ >= 0) ::close(fd_);
}
// The eventfd adds up its writes, so several notifications before the loop wakes merge into one.
void Notifier::Notify() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}
bool Notifier::Drain() {
  uint64_t n = 0;
  return ::read(fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && n > 0;
}

bool BrowserApp::autoUpdateEnabled(std::string_view name) const {
  const config::Config c = Config();
  if (name == config::TabRating && !c.RatingAutoUpdateAllowed()) return false;
  if (!pageByName(name).Base().Spec().CanAutoUpdate) return false;
  return c.Tab(name).AutoUpdate;
}

bool BrowserApp::autoUpdateNeeded() const {
  for (const std::string& name : PageNames())
    if (autoUpdateEnabled(name)) return true;
  return false;
}

int64_t BrowserApp::autoUpdateTicksThreshold() const {
  const int64_t seconds = config::AutoUpdateIntervalRange.OrDefault(Config().AutoUpdateIntervalSec);
  // Rounds down: 15 s at 2 s a tick gives 7 ticks.
  const int64_t ticks = seconds * 1000 / kTickPeriod.count();
  return ticks < 1 ? 1 : ticks;
}

void BrowserApp::autoUpdateTick() {
  const int64_t n = ++cronTicks_;
  // An open dialog leaves the count growing, so the first tick after it closes refreshes. In the
  // background the count is zeroed before the return, so a whole interval must pass again.
  if (n < autoUpdateTicksThreshold() || dialogs_->IsOpen()) return;
  cronTicks_.store(0);
  if (!isAppActive_.load()) return;
  const std::string name = CurrentTab();
  if (!autoUpdateEnabled(name)) return;
  page& p = pageByName(name);
  // Runs as its own task, so a long refresh does not keep the loop from seeing a stop or a
  // settings change.
  utils::SafeGo([&p] { p.Refresh(); });
}

void BrowserApp::startAutoUpdate() {
  std::unique_ptr<Ticker> ticker;
  auto startTicker = [&] {
    // A running ticker is kept, so a settings save does not shift its phase.
    if (!ticker) ticker = parts_.ticker(kTickPeriod);
  };
  auto stopTicker = [&] {
    if (!ticker) return;
    ticker.reset();
    cronTicks_.store(0);
  };
  if (autoUpdateNeeded()) startTicker();
  const int stopFd = stopChan_->Fd();
  for (;;) {
    pollfd p[3] = {
        {stopFd, POLLIN, 0}, {autoUpdateSettingsChanged_.Fd(), POLLIN, 0}, {ticker ? ticker->Fd() : -1, POLLIN, 0}};
    // poll ignores the -1 of an absent ticker. Without a stop descriptor it wakes every 200 ms to
    // check the flag instead.
    int rc = ::poll(p, 3, stopFd < 0 ? 200 : -1);
    if (rc < 0 && errno != EINTR) break;
    if (stopChan_->Raised()) break;
    // After a timeout or an interrupted call there are no events to read.
    if (rc <= 0) continue;
    if (p[1].revents & POLLIN) {
      autoUpdateSettingsChanged_.Drain();
      cronTicks_.store(0);
      if (autoUpdateNeeded()) startTicker();
      else stopTicker();
    } else if (ticker && (p[2].revents & POLLIN)) {
      ticker->Drain();
      autoUpdateTick();
    }
    if (parts_.autoUpdateStepped) parts_.autoUpdateStepped();
  }
  stopTicker();
}

}  // namespace app
