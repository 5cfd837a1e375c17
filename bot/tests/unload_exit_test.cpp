// Five hundred levels, each with a load and an unload of the built plug-in, in a process of its own that then ends:
// every unload really takes the library away, no thread of it stays, and the process's end does not crash.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server_test_world.h"

extern char** environ;

namespace bot::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildMark = "TREVIN_UNLOAD_EXIT_CHILD";
constexpr int kCycles = 500;

size_t Threads() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(path) != std::string::npos;
}

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}}};

// One server's life: the plug-in loaded, a level without a graph (so its start asks the graph database and
// begins an analysis on the workers), the level's end and the unload.
void OneLevel(bool hosted, std::string* plugin) {
  auto w = std::make_unique<ServerTestWorld>();
  w->engine.OnTrap([](int slot) { ADD_FAILURE() << "engine slot " << slot << " was called"; });
  w->Lay({});
  *plugin = w->PluginPath();
  if (hosted) {
    FakePluginHost::Options options;
    options.game_library = w->GameLibraryPath();
    ASSERT_TRUE(w->StartHosted(options));
  } else {
    ASSERT_TRUE(w->StartStandalone());
  }
  w->level.Start("de_cycle", kSpawns);
  w->level.Frames(3, 0.02f);
  w->level.End();
}

// The cycles, run in the child.
void Cycles(bool hosted) {
  const size_t threads = Threads();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    std::string plugin;
    OneLevel(hosted, &plugin);
    if (::testing::Test::HasFatalFailure()) return;
    // An unload the loader put off would leave the library and its exit work for the process's end.
    ASSERT_FALSE(Mapped(plugin)) << "the unload left the library mapped";
    ASSERT_EQ(Threads(), threads) << "a thread of the plug-in outlived its unload";
  }
}

// One level whose look-ups outlive their limit: the unload comes while the abandoned look-up's thread still runs
// and holds the library, which the loader then takes away only at the process's end.
void UnloadDuringAStuckLookup() {
  const size_t threads = Threads();
  std::string plugin;
  OneLevel(false, &plugin);
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (Threads() != threads && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Threads(), threads) << "the abandoned look-up never ended";
}

// The same test binary again with a filter naming this test alone (and the extra environment); its exit status
// and output.
int RunInChild(const std::string& test, std::string* output, const std::vector<std::string>& extra = {}) {
  char path[] = "/tmp/trevin-unload-exit-XXXXXX";
  const int out = mkstemp(path);
  if (out < 0) return -1;
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + test;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildMark) + "=1");
  for (const std::string& e : extra) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& have) { return have.rfind(name, 0) == 0; });
    env.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  int status = -1;
  if (started == 0) {
    // Far above what the cycles take on a loaded machine; a hang is ended and reported.
    const auto end = std::chrono::steady_clock::now() + 600s;
    bool ended = false;
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      *output = "(killed after 600 s)\n";
    }
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  *output += text.str();
  unlink(path);
  return status;
}

class UnloadExitInOwnProcess : public ::testing::TestWithParam<bool> {};

TEST_P(UnloadExitInOwnProcess, FiveHundredLevelsThenTheProcessEndsCleanly) {
  if (std::getenv(kChildMark) != nullptr) {
    Cycles(GetParam());
    return;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string output;
  const int status = RunInChild(std::string(info->test_suite_name()) + "." + info->name(), &output);
  ASSERT_TRUE(WIFEXITED(status)) << "the process ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                 << ":\n"
                                 << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST(UnloadExitInOwnProcess, AnUnloadWhileALookupIsStuckStillEndsCleanly) {
  if (std::getenv(kChildMark) != nullptr) {
    UnloadDuringAStuckLookup();
    return;
  }
  // Past the three seconds a download's look-up may take. The sanitizer runtime accepts a library before it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  std::string output;
  const int status =
      RunInChild("UnloadExitInOwnProcess.AnUnloadWhileALookupIsStuckStillEndsCleanly", &output,
                 {std::string("LD_PRELOAD=") + TREVIN_SLOW_LOOKUP, "TREVIN_SLOW_LOOKUP_MS=3500",
                  std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                      "verify_asan_link_order=0"});
  ASSERT_TRUE(WIFEXITED(status)) << "the process ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                 << ":\n"
                                 << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Modes, UnloadExitInOwnProcess, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Hosted" : "Standalone"; });

}  // namespace
}  // namespace bot::test
