// The single-instance check at start-up, and the race between two starts.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "internal/app/instance/instance.h"
#include "internal/config/store/store.h"
#include "internal/i18n/i18n.h"

namespace instance {
namespace {

// Decides whether this start becomes the running instance or passes its request to one that
// already runs. It first tries the instance named in the file, then opens its own listener, writes
// its port and token, waits, and reads the file again; whoever wrote last wins. The loser hands
// over, and CheckSingleInstance() turns the outcome into a release function or the end of the
// process.
constexpr int kRaceTries = 3;
constexpr std::chrono::milliseconds kRaceRetryPause{100};

Release makeRelease(std::shared_ptr<Listener> listener, std::string token) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [listener = std::move(listener), token = std::move(token), done] {
    // Only the first call acts. The flag is shared, so copies of the function count as one.
    if (done->exchange(true)) return;
    listener->Close();
    store::RemoveInstance(token);
  };
}

}  // namespace

Outcome checkSingleInstance(const Request& start, std::chrono::milliseconds pause) {
  // A file left by a crash makes the activation fail, and the start goes on as if there were none.
  if (std::optional<store::InstanceInfo> running = store::LoadInstance();
      running && activateExisting(static_cast<int>(running->Port), running->Token, start))
    return {Outcome::Kind::HandedOver, nullptr};

  std::string why;
  std::shared_ptr<Listener> listener = Listener::Open(&why);
  if (!listener) {
    i18n::Logf("log_listener_start_failed", i18n::NewError(why));
    return {Outcome::Kind::ListenerFailed, nullptr};
  }
  std::string token = newToken();
  if (token.empty()) {
    listener->Close();
    i18n::Logf("log_listener_start_failed", i18n::NewError("no random token"));
    return {Outcome::Kind::ListenerFailed, nullptr};
  }
  // Answering begins before the file is written, so a start that reads the file finds a listener
  // ready.
  serveActivate(listener, token);
  Release release = makeRelease(listener, token);

  if (i18n::Error err = store::SaveInstance(listener->Port(), token)) {
    // Still the instance, though later starts cannot find it.
    i18n::Logf("log_listener_start_failed", err);
    return {Outcome::Kind::Instance, std::move(release)};
  }
  std::this_thread::sleep_for(pause);
  std::optional<store::InstanceInfo> now = store::LoadInstance();
  // A file that has vanished counts as no rival.
  if (!now || now->Token == token) return {Outcome::Kind::Instance, std::move(release)};

  // Another start wrote after this one: it stays, this one hands over.
  listener->Close();
  for (int i = 0; i < kRaceTries; ++i) {
    if (activateExisting(static_cast<int>(now->Port), now->Token, start)) return {Outcome::Kind::HandedOver, nullptr};
    // No pause after the last try, so three tries wait 200 ms in all.
    if (i + 1 < kRaceTries) std::this_thread::sleep_for(kRaceRetryPause);
  }
  i18n::Logf("log_activation_failed", now->Port);
  return {Outcome::Kind::HandedOver, nullptr};
}

Release CheckSingleInstance(const Request& start) {
  Outcome o = checkSingleInstance(start);
  if (o.kind == Outcome::Kind::Instance) return std::move(o.release);
  // _exit() does not flush stdio buffers, so log text would be lost without this.
  std::fflush(nullptr);
  // Background tasks may still run; no static destruction under them.
  ::_exit(o.kind == Outcome::Kind::HandedOver ? 0 : 1);
}

}  // namespace instance
