// The start-up check against a real instance file in a temporary folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include <future>
#include <thread>

#include "internal/app/instance/instance.h"
#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"

namespace instance {
namespace {

using namespace std::chrono_literals;

// Plays several starts inside one test process, each with a fresh data folder. Because the starts
// share the process, a request handed to another instance arrives in the same Activations() queue,
// where the test picks it up. Most tests call checkSingleInstance() with a short pause and look at
// the outcome, the file and the log; the death tests use CheckSingleInstance(), which ends the
// process. Rival acts as the competing start in a race.
struct Folder {
  Folder() {
    store::SetBaseDir(dir.path());
    // The queue belongs to the process, so requests left by an earlier test are taken out first.
    while (Activations().TakeFor(0ms)) {
    }
  }
  std::string file() const { return store::Path("Instance.json"); }
  store::testing::TempDir dir;
};

TEST(Check, FirstStartBecomesTheInstanceAndASecondHandsOver) {
  Folder f;
  Outcome first = checkSingleInstance({}, 10ms);
  ASSERT_EQ(first.kind, Outcome::Kind::Instance);
  ASSERT_TRUE(first.release);
  auto info = store::LoadInstance();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Token.size(), 32u);
  EXPECT_EQ(store::testing::Mode(f.file()), 0600u) << "the token is for this user only";

  Request link{"127.0.0.1:27999", "pw", false, false};
  auto start = std::chrono::steady_clock::now();
  Outcome second = checkSingleInstance(link, 10ms);
  EXPECT_EQ(second.kind, Outcome::Kind::HandedOver);
  // The handover happens before any listener or pause of the second start, so it is quick.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  auto got = Activations().TakeFor(2s);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, link);

  first.release();
  EXPECT_FALSE(store::testing::Exists(f.file()));
  // A second release does nothing, and the next start still succeeds.
  first.release();
  // Released: the next start becomes the instance itself.
  Outcome third = checkSingleInstance({}, 10ms);
  EXPECT_EQ(third.kind, Outcome::Kind::Instance);
  third.release();
}

TEST(Check, ReleaseLeavesAFileThatNamesAnotherInstance) {
  Folder f;
  Outcome o = checkSingleInstance({}, 10ms);
  ASSERT_EQ(o.kind, Outcome::Kind::Instance);
  // SaveInstance() returns an error that is true on failure, so false here means that the file was
  // written.
  ASSERT_FALSE(store::SaveInstance(40000, std::string(32, 'c')));
  o.release();
  auto info = store::LoadInstance();
  ASSERT_TRUE(info);
  // Release removes the file only for its own token, so the one written above stays.
  EXPECT_EQ(info->Token, std::string(32, 'c'));
}

TEST(Check, StaleFileFromACrashIsTakenOver) {
  Folder f;
  std::string err;
  // Opened and closed only to get a port number on which nobody listens any more.
  auto dead = Listener::Open(&err);
  ASSERT_TRUE(dead);
  int port = dead->Port();
  dead->Close();
  ASSERT_FALSE(store::SaveInstance(port, std::string(32, 'd')));
  Outcome o = checkSingleInstance({"h:1", "", false, false}, 10ms);
  ASSERT_EQ(o.kind, Outcome::Kind::Instance);
  auto info = store::LoadInstance();
  ASSERT_TRUE(info);
  // The failed activation lets this start write its own token over the old one.
  EXPECT_NE(info->Token, std::string(32, 'd'));
  o.release();
}

TEST(Check, AnUnwritableInstanceFileIsLoggedAndThisStartStaysTheInstance) {
  Folder f;
  // A file where the data folder should be: nothing can be written in it.
  store::testing::Spit(f.dir.path() + "/vantordata", "not a folder");
  ::testing::internal::CaptureStderr();
  Outcome o = checkSingleInstance({"h:2", "", false, false}, 10ms);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.kind, Outcome::Kind::Instance);
  ASSERT_TRUE(o.release);
  EXPECT_NE(log.find("failed to start single-instance listener: "), std::string::npos) << log;
  // One line means that only the failed write was logged; nothing else went wrong.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  o.release();
  o.release();
}

// The other start of a race: a listener of its own that writes the file
// once this process has written it.
struct Rival {
  // The rival answers before it writes the file, as a real start does.
  Rival() {
    std::string err;
    listener = Listener::Open(&err);
    serveActivate(listener, token);
  }
  ~Rival() { listener->Close(); }
  void OverwriteWhenWritten(int port) {
    writer = std::async(std::launch::async, [this, port] {
      // Polls for at least a second in 2 ms steps, then gives up without writing.
      for (int i = 0; i < 500; ++i) {
        // Waiting for a foreign token makes sure that the rival writes second and so wins.
        if (auto info = store::LoadInstance(); info && info->Token != token) {
          store::SaveInstance(port, token);
          return;
        }
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  std::string token = newToken();
  std::shared_ptr<Listener> listener;
  // Declared last and so destroyed first: the future of std::async waits for its task, which still
  // uses the token.
  std::future<void> writer;
};

TEST(Check, StartRaceLostHandsTheRequestToTheOneThatWroteLast) {
  Folder f;
  Rival rival;
  rival.OverwriteWhenWritten(rival.listener->Port());
  Request link{"h:7", "", false, false};
  // The long pause leaves the polling writer time to overwrite the file before it is read again.
  Outcome o = checkSingleInstance(link, 300ms);
  EXPECT_EQ(o.kind, Outcome::Kind::HandedOver);
  auto got = Activations().TakeFor(2s);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, link);
  EXPECT_EQ(store::LoadInstance()->Token, rival.token) << "the winner's file stays";
}

TEST(Check, StartRaceLostToAnUnreachableWinnerIsLogged) {
  Folder f;
  Rival rival;
  int port = rival.listener->Port();
  // The port stays in the file but no longer answers, so all the tries fail.
  rival.listener->Close();
  rival.OverwriteWhenWritten(port);
  ::testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  Outcome o = checkSingleInstance({"h:7", "", false, false}, 300ms);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.kind, Outcome::Kind::HandedOver) << "the exit code stays 0";
  // The expected waits are the 300 ms pause and two of 100 ms between tries.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_NE(log.find("could not hand the request over to the running instance on port " + std::to_string(port)),
            std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// In a network namespace of its own whose one ephemeral port is taken, no
// listener on port 0 can be had.
bool NoFreePort() {
  // The new namespace has its own port range and sockets, so the steps below do not touch the
  // machine's network.
  if (::unshare(CLONE_NEWNET) != 0) return false;
  FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "w");
  if (!range) return false;
  // A range of one port, which the bind below then takes.
  std::fputs("40000 40000\n", range);
  if (std::fclose(range) != 0) return false;
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(40000);
  // The socket is left open on purpose, since closing it would free the port.
  return ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

TEST(CheckDeathTest, NoListenerEndsWithCodeOne) {
  Folder f;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  auto noPort = [] {
    // A code other than the expected 1, so a failed setup cannot pass for the tested exit.
    if (!NoFreePort()) ::_exit(42);
    CheckSingleInstance(Request{});
  };
  // The statement runs in a child process, so neither the new namespace nor the exit affects the
  // test program.
  EXPECT_EXIT(noPort(), ::testing::ExitedWithCode(1), "failed to start single-instance listener: .*in use");
}

TEST(CheckDeathTest, HandedOverEndsWithCodeZero) {
  Folder f;
  Outcome o = checkSingleInstance({}, 10ms);
  ASSERT_EQ(o.kind, Outcome::Kind::Instance);
  Request link{"h:3", "", false, false};
  // The instance made above is still listening, so this start hands over and ends with 0.
  EXPECT_EXIT(CheckSingleInstance(link), ::testing::ExitedWithCode(0), "");
  o.release();
}

}  // namespace
}  // namespace instance
