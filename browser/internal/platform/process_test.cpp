// Processes against real children: the fake engine and a plain system
// program, listed, timed, ended and reaped.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "internal/platform/fake_engine.h"
#include "internal/platform/platform.h"

namespace {

using ::testing::ElementsAreArray;
using namespace std::chrono_literals;
using platform::testing::FakeEngine;
using platform::testing::WaitUntil;

// The wall clock since the Unix epoch, the same base as the creation times it is compared with.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Collects a child's exit within the deadline; -1 when it did not end.
int reapWithin(platform::Pid pid, std::chrono::milliseconds deadline) {
  int status = 0;
  // WNOHANG keeps each try from blocking. A successful try also collects the exit, so a pid can be
  // reaped only once; a second call would find no such child and give -1.
  const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, deadline);
  return ended ? status : -1;
}

TEST(StartProcess, ArgumentsAndWorkingFolderReachTheProgramExactly) {
  FakeEngine engine;
  // Each argument would be changed by a shell or by joining them into one command line: the space
  // splits, the empty one vanishes, the quotes are stripped and the touch runs.
  const std::vector<std::string> args = {"-game",      "dunmark",    "a b",     "",
                                         "\"quoted\"", "$(touch x)", "ünïcödé", "+password"};
  auto [pid, err] = platform::StartProcess(engine.Exe(), args, engine.GameDir());
  ASSERT_EQ(err, nullptr) << i18n::Message(err);
  auto starts = engine.WaitStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].pid, pid);
  EXPECT_EQ(starts[0].ppid, ::getpid());
  EXPECT_EQ(starts[0].cwd, engine.GameDir());
  EXPECT_THAT(starts[0].args, ElementsAreArray(args));
  EXPECT_FALSE(std::filesystem::exists(engine.GameDir() + "/x"));
  ::kill(pid, SIGKILL);
  EXPECT_NE(reapWithin(pid, 5s), -1);
}

TEST(StartProcess, RelativeProgramIsFoundFromOurFolderNotTheChildsOne) {
  FakeEngine engine;
  ASSERT_EQ(::chdir(engine.Folder().c_str()), 0);
  // The child moves into "game" before it loads the program, where "game/engine" would mean
  // "game/game/engine". It is found only because StartProcess makes the path absolute first.
  auto [pid, err] = platform::StartProcess("game/engine", {"x"}, "game");
  ASSERT_EQ(err, nullptr) << i18n::Message(err);
  auto starts = engine.WaitStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].cwd, engine.GameDir());
  ::kill(pid, SIGKILL);
  reapWithin(pid, 5s);
}

TEST(StartProcess, FailuresAreReported) {
  FakeEngine engine;
  EXPECT_NE(platform::StartProcess(engine.Folder() + "/missing", {}, engine.GameDir()).second, nullptr);
  EXPECT_NE(platform::StartProcess(engine.Exe(), {}, engine.Folder() + "/no/such/folder").second, nullptr);
  EXPECT_NE(platform::StartProcess("", {}, "").second, nullptr);
  // None of the three calls got as far as running the engine.
  EXPECT_TRUE(engine.Starts().empty());
}

// The browser blocks its termination signals for its own signal thread;
// a program it starts must still end when asked.
TEST(StartProcess, ChildStartsWithDefaultSignalHandling) {
  // A blocked signal stays blocked across fork and exec, and an ignored one stays ignored, so
  // without a reset in the child the sleeper would inherit both settings.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, nullptr), 0);
  ::signal(SIGINT, SIG_IGN);
  auto [pid, err] = platform::StartProcess("/bin/sleep", {"30"}, "/");
  ASSERT_EQ(err, nullptr) << i18n::Message(err);
  ASSERT_TRUE(WaitUntil([&] { return platform::ProcessCreationTime(pid) != 0; }));
  ASSERT_EQ(platform::EndProcessTree(pid, false), nullptr);
  // Ten seconds is well short of the 30 s sleep, so the child cannot pass by simply finishing.
  const int status = reapWithin(pid, 10s);
  // Ends the sleeper by force before the assertion below can leave the test, since SIGKILL cannot
  // be blocked.
  if (status == -1) {
    ::kill(pid, SIGKILL);
    reapWithin(pid, 5s);
  }
  ASSERT_NE(status, -1) << "the child kept SIGTERM blocked";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ListProcesses, DescribesThisProcessAndAFreshChild) {
  FakeEngine engine;
  // Taken on both sides of the start to bracket the creation time. That time is rounded down to a
  // clock tick: at 100 ticks a second, tick 12345 gives 123450 ms after boot, so it may lie
  // slightly before this reading.
  const int64_t before = nowMs();
  auto [pid, err] = platform::StartProcess(engine.Exe(), {}, engine.GameDir());
  ASSERT_EQ(err, nullptr);
  const int64_t after = nowMs();
  engine.WaitStarts(1);

  auto [procs, listErr] = platform::ListProcesses();
  ASSERT_EQ(listErr, nullptr);
  const platform::ProcessInfo* self = nullptr;
  const platform::ProcessInfo* child = nullptr;
  for (const auto& p : procs) {
    if (p.pid == ::getpid()) self = &p;
    if (p.pid == pid) child = &p;
  }
  ASSERT_NE(self, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(self->ppid, ::getppid());
  EXPECT_TRUE(self->ownUser);
  // Both sides resolve the same link, one through readlink and one through canonical, and must
  // give identical text.
  EXPECT_EQ(self->exe, platform::ExecutableIdentity("/proc/self/exe"));
  EXPECT_EQ(child->ppid, ::getpid());
  EXPECT_EQ(child->exe, platform::ExecutableIdentity(engine.Exe()));
  EXPECT_FALSE(child->exe.empty());
  // Creation times are in wall-clock milliseconds, within the clock's tick.
  EXPECT_GE(child->created, before - 1000);
  EXPECT_LE(child->created, after + 1000);
  EXPECT_LE(self->created, child->created);
  EXPECT_LE(std::abs(platform::ProcessClockNow() - nowMs()), 1000);
  // The same process always gets the same number.
  EXPECT_EQ(platform::ProcessCreationTime(pid), child->created);
  // Each call reads /proc again; the answer holds because the start tick is fixed and the boot
  // time is taken once per process.
  EXPECT_EQ(platform::ProcessCreationTime(pid), child->created);
  ::kill(pid, SIGKILL);
  reapWithin(pid, 5s);
}

TEST(ProcessAlive, AnEndedChildIsGoneBeforeAndAfterItIsCollected) {
  auto [pid, err] = platform::StartProcess("/bin/sleep", {"30"}, "/");
  ASSERT_EQ(err, nullptr);
  EXPECT_TRUE(platform::ProcessAlive(pid));
  ::kill(pid, SIGKILL);
  // Not collected yet: a zombie, which no longer counts.
  EXPECT_TRUE(WaitUntil([&] { return !platform::ProcessAlive(pid); }));
  // A zombie keeps its stat file, so its creation time can still be read while ProcessAlive
  // already says no.
  EXPECT_NE(platform::ProcessCreationTime(pid), 0) << "still listed until collected";
  EXPECT_NE(reapWithin(pid, 5s), -1);
  EXPECT_FALSE(platform::ProcessAlive(pid));
  EXPECT_EQ(platform::ProcessCreationTime(pid), 0);
  EXPECT_FALSE(platform::ProcessAlive(0));
  EXPECT_FALSE(platform::ProcessAlive(-1));
}

// Only the root is a child of the test process, so only it can be reaped here. The descendants are
// followed through ProcessAlive, which counts zombies as gone, and the root stays a zombie until
// the test collects it.
class EndProcessTree : public ::testing::Test {
 protected:
  // Starts the engine with two children, each with a child of its own, and
  // waits until all five are up.
  std::vector<platform::testing::StartRecord> startTree() {
    // One root, two children and one grandchild under each make the five starts waited for.
    engine.Set("FAKE_ENGINE_CHILDREN", "2");
    engine.Set("FAKE_ENGINE_GRANDCHILD", "1");
    auto [pid, err] = platform::StartProcess(engine.Exe(), {}, engine.GameDir());
    EXPECT_EQ(err, nullptr);
    root = pid;
    return engine.WaitStarts(5);
  }
  bool allGone(const std::vector<platform::testing::StartRecord>& tree) {
    return WaitUntil([&] {
      for (const auto& r : tree)
        if (platform::ProcessAlive(r.pid)) return false;
      return true;
    });
  }
  FakeEngine engine;
  platform::Pid root = 0;
};

TEST_F(EndProcessTree, PoliteEndReachesEveryDescendant) {
  auto tree = startTree();
  ASSERT_EQ(tree.size(), 5u);
  ASSERT_EQ(platform::EndProcessTree(root, false), nullptr);
  EXPECT_TRUE(allGone(tree));
  // An engine killed outright could not record its end, so a recorded one shows that the process
  // handled the request itself.
  for (const auto& r : tree) EXPECT_TRUE(engine.EndMs(r.pid).has_value()) << r.role << " " << r.pid;
  const int status = reapWithin(root, 5s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(EndProcessTree, ForceEndsATreeThatIgnoresThePoliteRequest) {
  engine.Set("FAKE_ENGINE_IGNORE_TERM", "1");
  auto tree = startTree();
  ASSERT_EQ(tree.size(), 5u);
  // Success here means that the signal was sent to the root, not that anything ended.
  ASSERT_EQ(platform::EndProcessTree(root, false), nullptr);
  std::this_thread::sleep_for(300ms);
  for (const auto& r : tree) EXPECT_TRUE(platform::ProcessAlive(r.pid)) << r.role;
  ASSERT_EQ(platform::EndProcessTree(root, true), nullptr);
  EXPECT_TRUE(allGone(tree));
  const int status = reapWithin(root, 5s);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(EndProcessTree, SubtreeLeavesTheParentAlone) {
  auto tree = startTree();
  ASSERT_EQ(tree.size(), 5u);
  const platform::testing::StartRecord* child = nullptr;
  for (const auto& r : tree)
    if (r.role == "child") child = &r;
  ASSERT_NE(child, nullptr);
  // The tree is built downwards from the given pid by parent ids, so the root above it is never
  // signalled.
  ASSERT_EQ(platform::EndProcessTree(child->pid, false), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !platform::ProcessAlive(child->pid); }));
  EXPECT_TRUE(platform::ProcessAlive(root));
  EXPECT_FALSE(engine.EndMs(root).has_value());
}

TEST_F(EndProcessTree, AnIdThatNamesNothingFails) {
  auto [pid, err] = platform::StartProcess("/bin/true", {}, "/");
  ASSERT_EQ(err, nullptr);
  // The exit must be collected first: a zombie is still listed and can still be signalled, so
  // ending it would succeed.
  reapWithin(pid, 5s);
  EXPECT_NE(platform::EndProcessTree(pid, false), nullptr);
  // Zero is refused before any signal is sent; kill would take it to mean the caller's whole
  // process group.
  EXPECT_NE(platform::EndProcessTree(0, true), nullptr);
}

TEST(ExecutableIdentity, IsTheResolvedPathOrNothing) {
  platform::testing::TempDir dir;
  platform::testing::WriteFile(dir / "prog", "x", true);
  std::filesystem::create_symlink(dir / "prog", dir / "alias");
  EXPECT_EQ(platform::ExecutableIdentity(dir / "prog"), dir / "prog");
  // Every folder on the way must exist, even one that ".." leaves again, so the missing "sub"
  // makes the whole path resolve to nothing.
  EXPECT_EQ(platform::ExecutableIdentity(dir / "./sub/../alias"), "") << "no such folder";
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(platform::ExecutableIdentity(dir / "./sub/../alias"), dir / "prog");
  EXPECT_EQ(platform::ExecutableIdentity(dir / "missing"), "");
}

}  // namespace
